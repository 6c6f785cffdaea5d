/*
 * Converts font descriptions between text and fields. Parse reads seven trimmed comma fields into
 * the members, and Format writes them back with ", " separators and each flag as 0 or 1.
 * FontSpecFromDescription builds a drawing font from the same field layout but ignores the angle.
 */
#include "widgets/font_description.h"

#include <cmath>
#include <cstdlib>

#include "platform/application.h"
#include "util/text_helpers.h"

namespace {

// The comma-separated fields, each trimmed, exactly `count` of them.
TextArray fieldsOf(const WideText& text, int count) {
    TextArray pieces;
    SplitText(text, pieces, u",", true, false);
    // Pads missing fields with empty texts and drops any beyond count; "Arial, 12" gives face and
    // size plus five empty fields.
    pieces.resize(count);
    return pieces;
}

}  // namespace

void rg_KorvaneZiTiLei1::Parse(const WideText& text) {
    const TextArray f = fieldsOf(text, 7);
    face = f[0];
    size = f[1].toInt();
    bold = ParseFlagText(f[2]);
    italic = ParseFlagText(f[3]);
    underline = ParseFlagText(f[4]);
    strikeOut = ParseFlagText(f[5]);
    angle = f[6].toInt();
}

WideText rg_KorvaneZiTiLei1::Format() const {
    // Any nonzero flag prints as "1", so Format followed by Parse turns flags into 0 or 1.
    const auto flag = [](int32_t v) { return WideText(v ? u"1" : u"0"); };
    return face + u", " + WideText::number(size) + u", " + flag(bold) + u", " + flag(italic) + u", " +
           flag(underline) + u", " + flag(strikeOut) + u", " + WideText::number(angle);
}

int32_t ParseFlagText(const WideText& text) {
    const WideText t = text.trimmed();
    return (t == u"真" || t.compare(u"true", true) == 0 || t == u"1") ? 1 : 0;
}

plat::FontSpec FontSpecFromDescription(const WideText& description) {
    plat::FontSpec font = plat::DefaultGuiFont();
    TextArray fields;
    SplitText(description, fields, u",", true, false);
    if (fields.count() > 7) fields.resize(7);
    if (fields.count() >= 1 && !fields[0].isEmpty()) font.face = fields[0].left(31);
    if (fields.count() >= 2) {
        const double verticalDpi = 96.0 * plat::DpiScale();
        // For example, size 11 at DpiScale 1.0 gives 11 x 96 / 72 = 14.67, rounded to 15 pixels;
        // at 1.5 it gives 22.
        const int pixels = static_cast<int>(std::lround(std::abs(fields[1].toInt()) * verticalDpi / 72.0));
        if (pixels != 0) font.pixelHeight = pixels;
    }
    // Unlike ParseFlagText, only "1" counts here: "true" or "真" gives weight 400.
    if (fields.count() >= 3) font.weight = fields[2] == u"1" ? 700 : 400;
    if (fields.count() >= 4) font.italic = fields[3] == u"1";
    if (fields.count() >= 5) font.underline = fields[4] == u"1";
    if (fields.count() >= 6) font.strikeOut = fields[5] == u"1";
    return font;
}
