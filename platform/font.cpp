#include "platform/font.h"

#include <QApplication>
#include <QFontMetrics>

#include "platform/native_widget.h"

namespace plat {

namespace detail {

QFont ToQFont(const FontSpec& spec) {
    QFont font(ToQString(spec.face));
    font.setPixelSize(std::max(1, spec.pixelHeight));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(spec.weight <= 0 ? 400 : spec.weight, 100, 900)));
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setStrikeOut(spec.strikeOut);
    return font;
}

}  // namespace detail

Size TextExtent(const FontSpec& font, const WideText& text) {
    const QFontMetrics metrics(detail::ToQFont(font));
    return Size{metrics.horizontalAdvance(detail::ToQString(text)), metrics.height()};
}

FontSpec DefaultGuiFont() {
    const QFont font = QApplication::font();
    FontSpec spec;
    spec.face = detail::FromQString(font.family());
    spec.pixelHeight = font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
    spec.weight = static_cast<int>(font.weight());
    spec.italic = font.italic();
    return spec;
}

}  // namespace plat
