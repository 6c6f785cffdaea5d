/*
 * Describes one control for the UI dump as ordered key/value pairs whose values are already JSON
 * text: strings go through JsonString, numbers and booleans are bare text, and arrays and the
 * combo box's "listRows" object are built by hand. DescribeControlForDump tries the control types
 * one after another with dynamic_cast, and only the first match adds fields. A control of none of
 * these types gives an empty list. Each helper appends its keys in a fixed order, so every dump
 * lists a control's keys in the same order.
 */
#include "app/main_window_snapshot.h"

#include "editor/web_page_editor.h"
#include "platform/dialog_log.h"
#include "platform/ui_dump.h"
#include "widgets/button.h"
#include "widgets/combo_box.h"
#include "widgets/font_description.h"
#include "widgets/heading_label.h"
#include "widgets/plain_controls.h"

namespace {

using plat::JsonString;
using Fields = std::vector<std::pair<std::string, std::string>>;

// Plain decimal text with no quotes, a valid JSON number; narrower integer members widen to
// int64_t on the way in.
std::string Number(int64_t value) {
    return std::to_string(value);
}

// The bare JSON literals, never quoted.
std::string Flag(bool value) {
    return value ? "true" : "false";
}

// A JSON array of the four colours in the order normal, hover, pressed, disabled, for example "[1,
// 2, 3, 4]".
std::string States(const StateColours& colours) {
    return "[" + Number(colours.normal) + ", " + Number(colours.hover) + ", " + Number(colours.pressed) +
           ", " + Number(colours.disabled) + "]";
}

// An empty description falls back to DefaultFontDescription, so the dump shows the font in use.
// "fontFamily" is the face parsed from that description as the platform resolves it.
void AddFont(Fields& fields, const WideText& description) {
    const WideText font = description.empty() ? DefaultFontDescription : description;
    fields.emplace_back("font", JsonString(font));
    fields.emplace_back("fontFamily",
                        JsonString(plat::ResolvedFontFamily(FontSpecFromDescription(font).face)));
}

// For controls that hold a parsed font spec rather than a description, so no "font" key is
// written.
void AddFontSpec(Fields& fields, const plat::FontSpec& font) {
    fields.emplace_back("fontFamily", JsonString(plat::ResolvedFontFamily(font.face)));
    fields.emplace_back("fontPixels", Number(font.pixelHeight));
    fields.emplace_back("italic", Flag(font.italic));
    fields.emplace_back("underline", Flag(font.underline));
}

// The integer switches become booleans by comparing with 0. "tabStop" inverts notFocusable, and
// "hasIcon" looks only at the normal state's SVG source.
void DescribeButton(Fields& fields, const rg_KorvaneAnNiu1& b) {
    fields.emplace_back("caption", JsonString(b.GetText()));
    fields.emplace_back("tip", JsonString(b.GetTip()));
    AddFont(fields, b.font);
    fields.emplace_back("checked", Flag(b.checked != 0));
    fields.emplace_back("textColours", States(b.textColours));
    fields.emplace_back("backColours", States(b.backColours));
    fields.emplace_back("borderColours", States(b.borderColours));
    fields.emplace_back("iconSize", "[" + Number(b.iconWidth) + ", " + Number(b.iconHeight) + "]");
    fields.emplace_back("hasIcon", Flag(!b.svgSources.normal.empty()));
    fields.emplace_back("padding", Number(b.leftPadding));
    fields.emplace_back("iconGap", Number(b.iconGap));
    fields.emplace_back("tabStop", Flag(b.notFocusable == 0));
    fields.emplace_back("radioStyle", Flag(b.radioStyle != 0));
    fields.emplace_back("hoverDelay", Number(b.hoverDelay));
    fields.emplace_back("integerTag", Number(b.integerTag));
}

// "mode", "backColour" and "borderColour" are written as raw numbers; "items" is a JSON array of
// each item's text.
void DescribeCombo(Fields& fields, const rg_KorvaneZuGeKuang1& c) {
    fields.emplace_back("caption", JsonString(c.Caption));
    fields.emplace_back("tip", JsonString(c.TipText));
    AddFont(fields, c.fontText);
    std::string items = "[";
    // The separator goes only before the second and later items, so an empty list gives "[]".
    for (int i = 0; i < c.items.count(); ++i) items += (i ? ", " : "") + JsonString(c.items.at(i)->Text);
    fields.emplace_back("items", items + "]");
    fields.emplace_back("selectedIndex", Number(c.GetSelectedIndex()));
    fields.emplace_back("mode", Number(c.Mode));
    fields.emplace_back("dropDownButtonHidden", Flag(c.NoButton != 0));
    fields.emplace_back("iconSlots", Number(c.icons.count()));
    fields.emplace_back("itemColour", Flag(c.ItemColourEnabled != 0));
    fields.emplace_back("backColour", Number(c.BackColour));
    fields.emplace_back("borderColour", Number(c.BorderColour));
    fields.emplace_back("tabStop", Flag(c.NoTabStop == 0));
    fields.emplace_back("listOpen", Flag(c.ListOpen != 0));
    if (c.ListOpen) {
        // Where the rows lie in the open list, as the pointer finds them: the first row shown, how
        // many show whole, the top of the first in the control and each row's height.
        const int32_t top = (c.opensUpward ? 0 : c.FaceHeight) + c.PaddingPixels() / 2;
        // Written only while the list is open, so a closed list has no "listRows" key.
        fields.emplace_back("listRows", "{\"first\": " + Number(c.FirstVisibleRow) + ", \"count\": " +
                                            Number(c.VisibleRowCount()) + ", \"top\": " + Number(top) +
                                            ", \"height\": " + Number(c.RowHeight()) + "}");
    }
}

// A heading's theme colour and both modes are dumped as raw numbers.
void DescribeHeading(Fields& fields, const rg_KorvaneBiaoQian3& h) {
    fields.emplace_back("caption", JsonString(h.GetText()));
    fields.emplace_back("tip", JsonString(h.tooltipText));
    AddFont(fields, h.fontDescription);
    fields.emplace_back("themeColour", Number(h.themeColour));
    fields.emplace_back("lineMode", Number(h.lineMode));
    fields.emplace_back("guideMode", Number(h.guideMode));
}

}  // namespace

// The casts run in a fixed order: button, combo box, heading, web page editor, then plain control.
// A type that matched two of them would be described only by the earlier one.
Fields DescribeControlForDump(const ObjectBase& control) {
    Fields fields;
    if (const auto* button = dynamic_cast<const rg_KorvaneAnNiu1*>(&control)) {
        DescribeButton(fields, *button);
    } else if (const auto* combo = dynamic_cast<const rg_KorvaneZuGeKuang1*>(&control)) {
        DescribeCombo(fields, *combo);
    } else if (const auto* heading = dynamic_cast<const rg_KorvaneBiaoQian3*>(&control)) {
        DescribeHeading(fields, *heading);
    } else if (const auto* editor = dynamic_cast<const rg_KorvaneWangYeBianJiQiLei*>(&control)) {
        fields.emplace_back("ready", Flag(editor->ReadyFlag != 0));
        // A negative ReadyAtMs gives JSON null instead of a time.
        fields.emplace_back("readyMsSinceStart",
                            editor->ReadyAtMs() >= 0 ? Number(editor->ReadyAtMs()) : std::string("null"));
        // What a close would save if the page could not answer.
        fields.emplace_back("pageArticle",
                            editor->PageArticle() ? JsonString(*editor->PageArticle()) : std::string("null"));
    } else if (const auto* plain = dynamic_cast<const PlainControl*>(&control)) {
        // These fields are common to every plain control; the label and shape extras below are
        // appended to them.
        fields.emplace_back("tip", JsonString(plain->GetTip()));
        fields.emplace_back("backColour", Number(plain->GetBackColour()));
        // The label and shape checks are independent, so a control of both kinds gets both sets of
        // fields.
        if (const auto* label = dynamic_cast<const TextLabel*>(plain)) {
            AddFontSpec(fields, label->GetFont());
            fields.emplace_back("textColour", Number(label->GetTextColour()));
        }
        if (const auto* shape = dynamic_cast<const ShapeBox*>(plain))
            fields.emplace_back("lineColour", Number(shape->GetLineColour()));
        // Always last for a plain control, after any label or shape fields.
        fields.emplace_back("integerTag", Number(plain->integerTag));
    }
    return fields;
}
