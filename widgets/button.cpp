/*
 * Draws and drives a button that can also serve as a check box, a radio button or a plain picture.
 * Its visual state (normal, hover, pressed, disabled) picks the colour and icon sets. Paint lays
 * out an icon or check mark followed by single-line or multi-line text. Mouse notices arrive
 * through OnSurfaceMouse: a press toggles the checked flag, fires Clicking, which may veto it by
 * returning 1, and then Clicked, while a 50 ms timer polls the cursor to notice when it leaves.
 * Icons are rendered from SVG sources at the icon size or the line height, and a missing hover
 * icon is derived from the normal one on first use.
 */
#include "widgets/button.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/application.h"
#include "platform/outside_world.h"
#include "platform/resources.h"
#include "util/file_basics.h"
#include "util/system_hooks.h"
#include "widgets/check_box.h"
#include "widgets/colour_helpers.h"
#include "widgets/font_description.h"
#include "widgets/icon_pack.h"
#include "widgets/radio_marks.h"
#include "widgets/text_measure.h"
#include "widgets/window_helpers.h"

namespace {

// Poll interval of the timer started on the first move of a visit; an interval of 0 means no visit
// is in progress.
constexpr int LeavePollMs = 50;
// A left release counts as a double click's second click only within this many milliseconds of the
// last press.
constexpr int64_t SecondClickWindowMs = 500;
// Frame colours of the square check mark when hovered and otherwise; the hover colour also fills a
// checked mark.
constexpr plat::ColourRef MarkHoverColour = 0x6666FF;
constexpr plat::ColourRef MarkColour = 0xAD9EB1;
// A disabled button's border and check mark: the grey of its disabled text.
constexpr int32_t DisabledGrey = 0xC0C0C0;

// Reinterprets the stored 32-bit colour bit for bit, without reordering any channel.
plat::ColourRef colourRef(int32_t colour) {
    return static_cast<plat::ColourRef>(colour);
}

// Compares size first, then every pixel; two empty bitmaps compare equal because the loops never
// run.
bool sameBitmap(const plat::Bitmap& a, const plat::Bitmap& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return false;
    return true;
}

// COLORREF order: blue is the most significant channel.
uint32_t colourRefOrder(uint32_t argb) {
    // Swaps the low byte with bits 16-23 and drops the top byte: 0x00112233 becomes 0x00332211.
    return ((argb & 0xFF) << 16) | (argb & 0xFF00) | ((argb >> 16) & 0xFF);
}

// Adds `amount` to each of the three low channels, clamped to 0..255, and keeps the top byte; with
// amount 40, a channel of 240 becomes 255 and a channel of 16 becomes 56.
plat::Bitmap brighter(const plat::Bitmap& normal, int32_t amount) {
    amount = std::clamp(amount, -255, 255);
    plat::Bitmap out = normal;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const uint32_t p = out.pixel(x, y);
            uint32_t result = p & 0xFF000000u;
            for (const int shift : {0, 8, 16}) {
                const int channel = std::clamp(static_cast<int>((p >> shift) & 0xFF) + amount, 0, 255);
                result |= static_cast<uint32_t>(channel) << shift;
            }
            out.setPixel(x, y, result);
        }
    return out;
}

// Every inner pixel from its 3x3 neighbourhood; the outermost rows and columns keep their values.
template <class Combine>
plat::Bitmap filtered(const plat::Bitmap& normal, Combine combine) {
    // Reads only from `normal` and writes into the copy, so each result uses unfiltered
    // neighbours; a bitmap under 3 pixels wide or high comes back unchanged.
    plat::Bitmap out = normal;
    std::array<uint32_t, 9> around{};
    for (int y = 1; y + 1 < normal.height(); ++y)
        for (int x = 1; x + 1 < normal.width(); ++x) {
            size_t i = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) around[i++] = normal.pixel(x + dx, y + dy);
            out.setPixel(x, y, combine(around));
        }
    return out;
}

// Sorts the nine pixels by their colourRefOrder key and returns the middle one whole, so no
// channels are mixed.
uint32_t median(std::array<uint32_t, 9> pixels) {
    std::sort(pixels.begin(), pixels.end(),
              [](uint32_t a, uint32_t b) { return colourRefOrder(a) < colourRefOrder(b); });
    return pixels[4];
}

// Averages each of the four bytes on its own, truncating; a sum of 100 gives 11. Nine bytes sum to
// at most 2295, so nothing overflows.
uint32_t mean(const std::array<uint32_t, 9>& pixels) {
    uint32_t result = 0;
    for (const int shift : {0, 8, 16, 24}) {
        uint32_t sum = 0;
        for (const uint32_t p : pixels) sum += (p >> shift) & 0xFF;
        result |= (sum / 9) << shift;
    }
    return result;
}

}  // namespace

// A nonzero brightness overrides `derivation`. Derivation 1 to 3 rotates by 90, 180 or 270
// degrees, 4 applies the median filter and 5 the mean filter. Any other value, or an empty normal
// icon, gives an empty bitmap.
plat::Bitmap DeriveHoverIcon(const plat::Bitmap& normal, int32_t brightness, int32_t derivation) {
    if (normal.empty()) return {};
    if (brightness != 0) return brighter(normal, brightness);
    switch (derivation) {
        case 1:
        case 2:
        case 3:
            return normal.rotated(90 * derivation);
        case 4:
            return filtered(normal, median);
        case 5:
            return filtered(normal, mean);
        default:
            return {};
    }
}

// ---- member types ----

namespace {

// The member of a four-state set for a visual state; any other value is the normal state.
template <class Set>
auto& memberForState(Set& set, int state) {
    // Shared by both at() functions, so an unknown state such as -1 addresses the normal member.
    switch (state) {
        case StateHover:
            return set.hover;
        case StatePressed:
            return set.pressed;
        case StateDisabled:
            return set.disabled;
        default:
            return set.normal;
    }
}

}  // namespace

ByteBuffer& StateSvgSources::at(int state) {
    return memberForState(*this, state);
}

plat::Bitmap& StateBitmaps::at(int state) {
    return memberForState(*this, state);
}

// False for another type; otherwise all four bitmaps must match pixel for pixel.
bool StateBitmaps::equals(const ObjectBase& other) const {
    const auto* o = dynamic_cast<const StateBitmaps*>(&other);
    return o && sameBitmap(normal, o->normal) && sameBitmap(hover, o->hover) &&
           sameBitmap(pressed, o->pressed) && sameBitmap(disabled, o->disabled);
}
std::unique_ptr<ObjectBase> StateBitmaps::clone() const {
    return std::make_unique<StateBitmaps>(*this);
}
// Leaves this object untouched and reports false when `other` is not a StateBitmaps.
bool StateBitmaps::assignFrom(const ObjectBase& other) {
    const auto* o = dynamic_cast<const StateBitmaps*>(&other);
    if (!o) return false;
    *this = *o;
    return true;
}
void StateBitmaps::resetToDefault() {
    *this = StateBitmaps{};
}
// Lists each size in order, e.g. "StateBitmaps{16x16, 0x0, 0x0, 0x0}"; every member except the
// first is preceded by a separator.
std::string StateBitmaps::debugText() const {
    std::string out = "StateBitmaps{";
    for (const plat::Bitmap* b : {&normal, &hover, &pressed, &disabled}) {
        if (b != &normal) out += ", ";
        out += std::to_string(b->width()) + "x" + std::to_string(b->height());
    }
    return out + "}";
}
// Writes four byte blocks in the fixed order normal, hover, pressed, disabled: an empty block for
// an empty bitmap, PNG data otherwise.
void StateBitmaps::save(ObjectStream& stream) const {
    for (const plat::Bitmap* b : {&normal, &hover, &pressed, &disabled})
        stream.writeBytes(b->empty() ? ByteBuffer{} : b->encode(plat::Bitmap::Format::Png));
}
// Reads the four blocks in the order save wrote them.
void StateBitmaps::load(ObjectStream& stream) {
    for (plat::Bitmap* b : {&normal, &hover, &pressed, &disabled})
        *b = plat::Bitmap::decode(stream.readBytes());
}

// Equal only when both links point to the same group object.
bool RadioGroupLink::equals(const ObjectBase& other) const {
    const auto* o = dynamic_cast<const RadioGroupLink*>(&other);
    return o && o->group == group;
}
std::unique_ptr<ObjectBase> RadioGroupLink::clone() const {
    return std::make_unique<RadioGroupLink>(*this);
}
bool RadioGroupLink::assignFrom(const ObjectBase& other) {
    const auto* o = dynamic_cast<const RadioGroupLink*>(&other);
    if (!o) return false;
    group = o->group;
    return true;
}
void RadioGroupLink::resetToDefault() {
    group = nullptr;
}
std::string RadioGroupLink::debugText() const {
    return group ? "group" : "none";
}
// The stream holds only a zero for the link, and load reads and discards it, so a loaded link
// keeps whatever group it already had.
void RadioGroupLink::save(ObjectStream& stream) const {
    stream.writeInt32(0);
}
void RadioGroupLink::load(ObjectStream& stream) {
    (void)stream.readInt32();
}

// ---- the button ----

rg_KorvaneAnNiu1::rg_KorvaneAnNiu1() : Generated(500, 350) {}

rg_KorvaneAnNiu1::~rg_KorvaneAnNiu1() {
    detachEvents();
}

bool rg_KorvaneAnNiu1::assignFrom(const ObjectBase& other) {
    const auto* source = dynamic_cast<const rg_KorvaneAnNiu1*>(&other);
    if (!source) return false;
    CopyFrom(*source);
    return true;
}

// Copying onto itself is a no-op. The tags and text are copied alongside the members, and the
// window's text is updated only when the window exists; nothing is redrawn.
void rg_KorvaneAnNiu1::CopyFrom(const rg_KorvaneAnNiu1& other) {
    if (&other == this) return;
    allMembers() = other.allMembers();
    integerTag = other.integerTag;
    textTag = other.textTag;
    text_ = other.text_;
    if (face().window().exists()) face().window().setText(text_);
}

// Every event is unbound and the icons and SVG sources are cleared before the frame itself is
// destroyed.
void rg_KorvaneAnNiu1::Destroy() {
    MouseMoved.unbind();
    Clicked.unbind();
    DoubleClicked.unbind();
    RightClicked.unbind();
    Clicking.unbind();
    Hovered.unbind();
    MouseLeft.unbind();
    KeyDown.unbind();
    stateBitmaps.resetToDefault();
    svgSources.resetToDefault();
    ControlFrame::Destroy();
}

// The key used for every text measurement: the set font description, or the default one when none
// is set.
WideText rg_KorvaneAnNiu1::fontKey() const {
    return font.isEmpty() ? DefaultFontDescription : font;
}

void rg_KorvaneAnNiu1::SetText(const WideText& text) {
    text_ = text;
    if (face().window().exists()) face().window().setText(text);
    // Any newline switches Paint to measuring and drawing the text line by line.
    multiLine = text.contains(u"\n") ? 1 : 0;
    Redraw();
}

void rg_KorvaneAnNiu1::applyFont(const WideText& description) {
    // An empty description keeps the current font, but lineHeight is measured again either way.
    if (!description.isEmpty()) {
        face().setFont(FontSpecFromDescription(description));
        font = description;
    }
    lineHeight = MeasureTextHeight(face(), TextMeasureSample, fontKey());
}

void rg_KorvaneAnNiu1::SetFont(const WideText& description) {
    // Before the window exists the description is only stored; OnCreated applies it.
    if (!WindowExists()) {
        font = description;
        return;
    }
    applyFont(description);
    // Icons without a size of their own follow the line height.
    if (iconWidth == 0 || iconHeight == 0) RenderIcons(1);
    Redraw();
}

void rg_KorvaneAnNiu1::SetTip(const WideText& text) {
    // The tip is stored even without a window.
    if (WindowExists()) surface().window().setToolTip(text);
    tip = text;
}

void rg_KorvaneAnNiu1::SetChecked(int32_t flag) {
    // Setting the same value again skips the redraw.
    if (checked == flag) return;
    checked = flag;
    Redraw();
}

void rg_KorvaneAnNiu1::SetRadioStyle() {
    setAndRedraw(radioStyle, 1);
}

void rg_KorvaneAnNiu1::DisableTabStop() {
    if (surface().window().exists()) surface().window().setStyleBit(plat::style::TabStop, false);
    // Also keeps OnCreated from setting the tab-stop bit later.
    notFocusable = 1;
}

void rg_KorvaneAnNiu1::ClearIconGap() {
    setAndRedraw(iconGap, 0);
}

void rg_KorvaneAnNiu1::SetLeftPadding(int32_t designPixels) {
    setAndRedraw(leftPadding, designPixels);
}

void rg_KorvaneAnNiu1::setAndRedraw(int32_t& member, int32_t value) {
    member = value;
    Redraw();
}

void rg_KorvaneAnNiu1::SetTextColour(int32_t colour) {
    setAndRedraw(textColours.normal, colour);
}
void rg_KorvaneAnNiu1::SetBackColour(int32_t colour) {
    setAndRedraw(backColours.normal, colour);
}
void rg_KorvaneAnNiu1::SetHoverBackColour(int32_t colour) {
    setAndRedraw(backColours.hover, colour);
}
void rg_KorvaneAnNiu1::SetPressedBackColour(int32_t colour) {
    setAndRedraw(backColours.pressed, colour);
}
void rg_KorvaneAnNiu1::SetDisabledBackColour(int32_t colour) {
    setAndRedraw(backColours.disabled, colour);
}
void rg_KorvaneAnNiu1::SetBorderColour(int32_t colour) {
    setAndRedraw(borderColours.normal, colour);
}
void rg_KorvaneAnNiu1::SetHoverBorderColour(int32_t colour) {
    setAndRedraw(borderColours.hover, colour);
}
void rg_KorvaneAnNiu1::SetPressedBorderColour(int32_t colour) {
    setAndRedraw(borderColours.pressed, colour);
}
void rg_KorvaneAnNiu1::SetDisabledBorderColour(int32_t colour) {
    setAndRedraw(borderColours.disabled, colour);
}

void rg_KorvaneAnNiu1::ApplyThemeColours(int32_t base, int32_t light) {
    const IntArray hsl = ColourToHsl(base);
    // Without a light colour, it takes the base colour's hue and saturation at lightness 229; the
    // progress fill uses lightness 180.
    if (light == -1) light = HslToColour(hsl[0], hsl[1], 229);
    progressColour = HslToColour(hsl[0], hsl[1], 180);
    backColours.normal = light;
    // The hover background turns white only on a button without text.
    backColours.hover = text_.isEmpty() ? 0xFFFFFF : light;
    borderColours.normal = base;
    borderColours.hover = base;
    textColours.normal = base;
    if (checkMode) backColours.pressed = 0xFFFFFF;
    // Disabled, the theme's tint goes: its light colour as a grey, a grey border (and grey text).
    backColours.disabled = HslToColour(0, 0, ColourToHsl(light)[2]);
    borderColours.disabled = DisabledGrey;
}

void rg_KorvaneAnNiu1::ApplyTheme(int32_t base) {
    ApplyThemeColours(base, -1);
    Redraw();
}

// A fixed light colour is passed, so nothing is derived from the base.
void rg_KorvaneAnNiu1::ApplyDefaultTheme() {
    ApplyThemeColours(0x008000, 0xEAFFEA);
    Redraw();
}

void rg_KorvaneAnNiu1::SetIconSize(int32_t pixels) {
    iconWidth = pixels;
    // The width is always set, but the height only when still 0: SetIconSize(24) on a fresh button
    // gives 24x24, while a height already set stays.
    if (iconHeight == 0) iconHeight = pixels;
    // Without a window the size is only stored; OnCreated renders the icons with it.
    if (!WindowExists()) return;
    RenderIcons(1);
    Redraw();
}

void rg_KorvaneAnNiu1::SetIconResource(int32_t resourceId) {
    svgSources.normal = plat::ResourceBytes(u"RCDATA", resourceId);
    // Renders immediately and redraws, since noRedraw is 0.
    RenderSvgIcon(svgSources.normal, stateBitmaps.normal, 0);
}

void rg_KorvaneAnNiu1::SetImageResource(int32_t resourceId) {
    // The resource is decoded as a finished bitmap, so no icon size applies to it.
    stateBitmaps.normal = plat::Bitmap::decode(plat::ResourceBytes(u"RCDATA", resourceId));
    Redraw();
}

void rg_KorvaneAnNiu1::RenderSvgIcon(const ByteBuffer& svg, plat::Bitmap& stateBitmap, int32_t noRedraw) {
    // Cleared even when no window exists, so later drawing uses key 0.
    transparentKey = 0;
    if (WindowExists()) {
        ByteBuffer source = svg;
        const bool sized = iconWidth != 0 && iconHeight != 0;
        // A set icon size is in design pixels; the line height is in pixels already.
        stateBitmap = sized ? RenderIconBitmap(source, iconWidth, iconHeight, iconBackground, 0)
                            : RenderIconBitmap(source, lineHeight, lineHeight, iconBackground, 1);
    }
    // Redraws even when nothing was rendered for lack of a window, unless noRedraw is set.
    if (!noRedraw) Redraw();
}

void rg_KorvaneAnNiu1::RenderIcons(int32_t noRedraw) {
    for (int state = StateNormal; state <= StateDisabled; ++state)
        if (!svgSources.at(state).empty()) RenderSvgIcon(svgSources.at(state), stateBitmaps.at(state), 1);
    if (!noRedraw) Redraw();
}

void rg_KorvaneAnNiu1::Redraw() {
    // Nothing is drawn until OnShown marks the first showing, or while redrawing is turned off.
    if (!shown || !redrawEnabled) return;
    ControlFrame::Redraw();
}

const plat::Bitmap& rg_KorvaneAnNiu1::hoverIcon() {
    // The derived icon is cached in the hover slot, so it is computed only once while that slot
    // stays filled.
    if (stateBitmaps.hover.empty() && !stateBitmaps.normal.empty())
        stateBitmaps.hover = DeriveHoverIcon(stateBitmaps.normal, hoverBrightness, hoverDerivation);
    return stateBitmaps.hover;
}

void rg_KorvaneAnNiu1::Paint(rg_painter& face) {
    if (!shown || !redrawEnabled) return;
    const plat::Size size = face.size();
    const int32_t width = size.width, height = size.height;
    int32_t drawn = DrawnState();
    // A checked button in check mode draws as pressed where it would be normal or hovered; the
    // disabled look still wins.
    if (checkMode && checked && (drawn == StateNormal || drawn == StateHover)) drawn = StatePressed;

    face.setBackground(colourRef(ResolveBackColour(backColours, drawn, parentColour)));
    face.clear();
    const int32_t textColour =
        ResolveTextColour(textColours, progress > 0 ? StateNormal : drawn, parentColour);

    // The icon for the drawn state; a missing one falls back to the normal icon.
    const bool markMode = checkMode && (checkStyle == 1 || checkStyle == 2);
    // In mark mode the icon stays empty, so its layout width is 0 unless a draw width is set.
    plat::Bitmap icon;
    if (!markMode) {
        int32_t iconState = drawn;
        // With checkedPicksIcon, a checked button shows the pressed icon and an unchecked one the
        // normal icon, whatever the pointer does.
        if (checkMode && checkedPicksIcon) iconState = checked ? StatePressed : StateNormal;
        icon = iconState == StateHover ? hoverIcon() : stateBitmaps.at(iconState);
        if (icon.empty()) icon = stateBitmaps.normal;
        // Without a disabled icon of its own, the normal one greyed.
        if (drawn == StateDisabled && stateBitmaps.disabled.empty())
            icon = DeriveDisabledIcon(icon, static_cast<uint32_t>(transparentKey));
    }
    const int32_t iconLayoutWidth = iconDrawWidth != 0 ? iconDrawWidth : icon.width();

    // A picture button draws only its background and the stretched icon: no border, no progress
    // fill, no text.
    if (pictureMode) {
        face.stretchBitmap(icon, colourRef(transparentKey));
        return;
    }

    face.setPen(colourRef(ResolveBorderColour(borderColours, textColours, drawn, parentColour)));
    face.setNullBrush();
    face.rectangle(0, 0, width, height);

    // A fill of progress percent of the inner width: a width of 102 at 50 puts the right edge at
    // 51.
    if (progress > 0)
        face.fillRect(1, 1, 1 + progress * (width - 2) / 100, height - 1, colourRef(progressColour));

    WideText key = fontKey();
    TextArray lines;
    IntArray lineWidths, lineHeights;
    int32_t textWidth = 0, textHeight = 0;
    if (multiLine) {
        textWidth =
            MeasureTextLines(face, key, lines, lineWidths, lineHeights, textHeight, ScaleByDpi(1), text_);
    } else {
        textWidth = MeasureTextWidth(face, text_, key);
        textHeight = MeasureTextHeight(face, text_, key);
    }

    // The space reserved before the text. Style 1 uses a square of the height minus the scaled
    // gap; style 2 uses the text height, or the line height when there is no text.
    int32_t side = iconLayoutWidth;
    if (checkMode && checkStyle == 1) side = height - ScaleByDpi(iconGap);
    if (checkMode && checkStyle == 2) side = textHeight != 0 ? textHeight : lineHeight;

    int32_t x = 0;
    if (side != 0) {
        const int32_t padding = ScaleByDpi(leftPadding);
        if (centred) {
            const int32_t gap = textWidth != 0 ? ScaleByDpi(iconGap) : 0;
            // Centres the block of mark or icon, gap and text, but never further left than the
            // padding: a width of 200 with text 80, side 16 and gap 4 gives x = 50.
            x = std::max((width - gap - textWidth - side) / 2, padding);
        } else {
            x = padding;
        }
        if (markMode) {
            DrawCheckMark(x, (height - side) / 2, side, checked, visualState == StateHover);
        } else {
            const int32_t drawHeight = iconDrawHeight != 0 ? iconDrawHeight : icon.height();
            face.drawBitmap(icon, x, (height - drawHeight) / 2,
                            iconDrawWidth != 0 ? iconDrawWidth : icon.width(), drawHeight,
                            colourRef(transparentKey));
        }
    }

    // Without text, drawing ends after the icon.
    if (textWidth == 0) return;
    int32_t left = 0;
    if (side != 0)
        left = x + side + ScaleByDpi(iconGap);
    else if (centred)
        left = std::max((width - textWidth) / 2, ScaleByDpi(leftPadding));
    else
        left = ScaleByDpi(leftPadding);
    int32_t top = (height - textHeight) / 2;
    face.setTextColour(colourRef(textColour));
    if (!multiLine) {
        face.textOut(left, top, text_);
        return;
    }
    // Lines are separated by at least one pixel.
    const int32_t lineStep = std::max(1, ScaleByDpi(1));
    for (int i = 0; i < lines.count(); ++i) {
        // With centreLines, each line is shifted by half its shortfall against the widest line.
        face.textOut(left + (centreLines ? (textWidth - lineWidths[i]) / 2 : 0), top, lines[i]);
        top += lineHeights[i] + lineStep;
    }
}

void rg_KorvaneAnNiu1::DrawCheckMark(int32_t x, int32_t y, int32_t side, int32_t checkedFlag,
                                     int32_t hoverFlag) {
    // Disabled suppresses the hover look. Radio style draws a ready-made mark bitmap; otherwise a
    // white square is framed and, when checked, an inner square is filled.
    if (side < 1) return;
    rg_painter& f = face();
    const bool disabled = DrawnState() == StateDisabled;
    if (disabled) hoverFlag = 0;
    if (radioStyle) {
        const RadioMarkLook look = checkedFlag ? (hoverFlag ? RadioCheckedHover : RadioChecked)
                                               : (hoverFlag ? RadioUncheckedHover : RadioUnchecked);
        const plat::Bitmap mark = RadioMark(side, look);
        f.drawBitmap(disabled ? DeriveDisabledIcon(mark, 0) : mark, x, y);
        return;
    }
    f.setPen(disabled ? colourRef(DisabledGrey) : hoverFlag ? MarkHoverColour : MarkColour);
    f.setBrush(0xFFFFFF);
    f.rectangle(x, y, x + side, y + side);
    if (!checkedFlag) return;
    // Twice the factor, truncated once: at 1.5 that is 3, not 2 x trunc(1.5).
    const int32_t inset = ScaleByDpi(2);
    // The inner square's outline uses the background colour.
    f.setPen(f.background());
    f.setBrush(disabled ? colourRef(DisabledGrey) : MarkHoverColour);
    f.rectangle(x + inset, y + inset, x + side - inset, y + side - inset);
}

// ---- notices and input ----

void rg_KorvaneAnNiu1::OnCreated() {
    // The default font is set first, so an empty stored font leaves it in place; applyFont then
    // measures lineHeight, which unsized icons need before RenderIcons.
    face().setFont(FontSpecFromDescription(DefaultFontDescription));
    face().window().setText(text_);
    applyFont(font);
    RenderIcons(1);
    if (!notFocusable) surface().window().setStyleBit(plat::style::TabStop, true);
}

void rg_KorvaneAnNiu1::OnShown(bool first) {
    // Only the first showing counts; until then Redraw and Paint draw nothing.
    if (first) shown = 1;
}

void rg_KorvaneAnNiu1::markPressed() {
    // The time and screen position of the press are recorded for the double-click check and the
    // visit rule. Setting hoverTimer to -1 cancels any pending Hovered notice.
    pressTime = GetTickCountMs();
    pressed = 1;
    pressedThisVisit_ = true;
    hoverTimer = -1;
    const plat::Point cursor = plat::Outside().cursorPos();
    pressScreenX_ = cursor.x;
    pressScreenY_ = cursor.y;
    if (visualState != StateDisabled) visualState = StatePressed;
}

void rg_KorvaneAnNiu1::markReleased() {
    pressed = 0;
    if (visualState != StateDisabled) visualState = StateHover;
    Redraw();
}

void rg_KorvaneAnNiu1::acceptPress() {
    markPressed();
    // A disabled button is neither toggled nor asked through Clicking. It is only redrawn, and
    // returns before the radio group and Clicked.
    if (visualState != StateDisabled) {
        // Every press toggles the flag; only check mode shows it.
        checked = checked ? 0 : 1;
        if (Clicking.fire(this) == 1) {
            checked = checked ? 0 : 1;
            if (visualState != StateDisabled) visualState = StateNormal;
            Redraw();
            return;
        }
    }
    Redraw();
    if (visualState == StateDisabled) return;
    // The radio group hears about the press before Clicked fires.
    if (radioStyle && radioGroup.group) radioGroup.group->MemberPressed(this);
    Clicked.fire(this);
}

void rg_KorvaneAnNiu1::onMouseMove(const plat::MouseEvent& event) {
    const int32_t x = event.position.x, y = event.position.y;
    // The first move of a visit records the client and screen origins, which OnTimerTick uses to
    // map the cursor back into the face.
    if (timer().interval() == 0) {
        originX = x;
        originY = y;
        const plat::Point cursor = plat::Outside().cursorPos();
        originScreenX = cursor.x;
        originScreenY = cursor.y;
        timer().setInterval(LeavePollMs);
        // A new visit, unless the pointer still rests where it pressed the button.
        if (cursor.x != pressScreenX_ || cursor.y != pressScreenY_) pressedThisVisit_ = false;
    }
    mouseInside = 1;
    // On entering, Hovered fires at once when there is no delay, or the delay is armed with
    // hoverTimer 0. After a press in this visit it stays off.
    if (visualState == StateNormal) {
        visualState = StateHover;
        Redraw();
        if (pressedThisVisit_)
            hoverTimer = -1;
        else if (hoverDelay < 1)
            Hovered.fire(this);
        else
            hoverTimer = 0;
    } else if (hoverDelay > 0 && hoverTimer != -1 && !pressedThisVisit_) {
        // Packs x and y into 16 bits each, e.g. (10, 20) becomes 0x0014000A. Any change restarts
        // the wait, so Hovered fires only after the pointer has rested longer than hoverDelay.
        const int32_t packed = static_cast<int32_t>((static_cast<uint32_t>(y) & 0xFFFF) << 16 |
                                                    (static_cast<uint32_t>(x) & 0xFFFF));
        const int64_t now = GetTickCountMs();
        if (hoverTimer == 0 || packed != lastMousePosition) {
            lastMousePosition = packed;
            hoverTimer = now;
        } else if (now - hoverTimer > hoverDelay) {
            hoverTimer = -1;
            Hovered.fire(this);
        }
    }
    MouseMoved.fire(this, x, y, static_cast<int32_t>(event.keyFlags));
}

bool rg_KorvaneAnNiu1::OnSurfaceMouse(const plat::MouseEvent& event) {
    switch (event.action) {
        case plat::MouseAction::LeftDown:
            acceptPress();
            break;
        case plat::MouseAction::LeftUp:
            // The second press of a double click comes as a double-click notice: its release clicks.
            if (pressed == 0 && GetTickCountMs() - pressTime < SecondClickWindowMs && focused) acceptPress();
            markReleased();
            break;
        case plat::MouseAction::LeftDouble:
            if (visualState != StateDisabled) DoubleClicked.fire(this);
            break;
        // A right press only shows the pressed look; RightClicked fires on release unless the
        // button is disabled.
        case plat::MouseAction::RightDown:
            markPressed();
            Redraw();
            break;
        case plat::MouseAction::RightUp:
            markReleased();
            if (visualState != StateDisabled) RightClicked.fire(this);
            break;
        case plat::MouseAction::Move:
            onMouseMove(event);
            break;
        // Other actions are reported as unhandled.
        default:
            return false;
    }
    return true;
}

bool rg_KorvaneAnNiu1::OnSurfaceKey(const plat::KeyEvent& event) {
    if (event.down) KeyDown.fire(this, event.virtualKey, static_cast<int32_t>(event.keyFlags));
    // The key is reported as unhandled, so default handling still runs.
    return false;
}

void rg_KorvaneAnNiu1::OnSurfaceFocus(bool gained) {
    focused = gained ? 1 : 0;
}

void rg_KorvaneAnNiu1::OnTimerTick() {
    const plat::Point cursor = plat::Outside().cursorPos();
    // Maps the screen cursor into client coordinates through the origin taken on entry: an origin
    // of (5, 5) recorded at screen (105, 205), with the cursor now at (300, 205), gives x = 200.
    const int32_t x = originX + cursor.x - originScreenX;
    const int32_t y = originY + cursor.y - originScreenY;
    const plat::Size size = face().size();
    // The edges count as inside; polling continues.
    if (x >= 0 && x <= size.width && y >= 0 && y <= size.height) return;
    timer().setInterval(0);
    pressedThisVisit_ = false;
    // A disabled button stops polling but keeps mouseInside set and fires no MouseLeft.
    if (visualState == StateDisabled) return;
    mouseInside = 0;
    visualState = StateNormal;
    Redraw();
    hoverTimer = -1;
    MouseLeft.fire(this);
}
