/*
 * Draws a themed heading label on a back-buffered surface. It paints a coloured bar at the left,
 * optional lines over and under the text row, the text cut short before any visible child window
 * that overlaps the row, and an optional guide line down the rest of the control. Setters store
 * their value and call Redraw, which draws nothing until OnShown has set ready and the window
 * exists. OnCreated applies the font and tooltip stored before creation. The row height is the
 * measured text height plus a fifth of it.
 */
#include "widgets/heading_label.h"

#include <algorithm>

#include "platform/child_placement.h"
#include "util/line_filter.h"
#include "widgets/font_description.h"
#include "widgets/text_measure.h"

namespace {

// A disabled label's text, as a disabled combo box's.
constexpr plat::ColourRef DisabledText = 0x808080;

}  // namespace

rg_KorvaneBiaoQian3::rg_KorvaneBiaoQian3()
    : Generated(468, 306, FrameLayout{FaceId, VisibleId, 0, plat::DrawingSurface::Mode::BackBuffered}) {}

rg_KorvaneBiaoQian3::~rg_KorvaneBiaoQian3() {
    Destroy();
}

// Events are detached and both slots unbound before the frame itself is torn down; the destructor
// runs this too.
void rg_KorvaneBiaoQian3::Destroy() {
    detachEvents();
    Clicked.unbind();
    MouseMoved.unbind();
    ControlFrame::Destroy();
}

void rg_KorvaneBiaoQian3::SetText(const WideText& newText) {
    text = newText;
    // Only once a window exists is the text reduced to its first non-empty line.
    if (WindowExists()) text = TakeFirstNonEmptyLine(text, true);
    Redraw();
}

void rg_KorvaneBiaoQian3::SetFont(const WideText& description) {
    fontDescription = description;
    if (WindowExists()) {
        // An empty description keeps the current font, but the height is still measured again.
        if (!fontDescription.empty()) face().setFont(FontSpecFromDescription(fontDescription));
        measureTextHeight();
    }
    Redraw();
}

void rg_KorvaneBiaoQian3::SetThemeColour(int32_t colour) {
    themeColour = colour;
    Redraw();
}

void rg_KorvaneBiaoQian3::SetBackColour(int32_t colour) {
    face().setBackground(static_cast<plat::ColourRef>(colour));
    Redraw();
}

void rg_KorvaneBiaoQian3::SetTip(const WideText& tip) {
    tooltipText = tip;
    // Without a surface window the tip is only stored; OnCreated applies it later.
    if (surface().window().exists()) surface().window().setToolTip(tip);
}

void rg_KorvaneBiaoQian3::HideLines() {
    lineMode = LineNone;
    Redraw();
}

void rg_KorvaneBiaoQian3::ShowGuideLine() {
    guideMode = 0;
    Redraw();
}

void rg_KorvaneBiaoQian3::Redraw() {
    // ready is set by OnShown, so before the first show the setters only store their values.
    if (!ready || !WindowExists()) return;
    ControlFrame::Redraw();
}

void rg_KorvaneBiaoQian3::measureTextHeight() {
    textHeight = MeasureTextHeight(face(), TextMeasureSample, fontDescription);
}

void rg_KorvaneBiaoQian3::OnCreated() {
    // The default font goes first and a stored description overrides it, so an empty description
    // leaves the default font.
    face().setFont(FontSpecFromDescription(DefaultFontDescription));
    if (!fontDescription.empty()) face().setFont(FontSpecFromDescription(fontDescription));
    measureTextHeight();
    if (!tooltipText.empty()) surface().window().setToolTip(tooltipText);
    // Owners place buttons on the label, and move them after it was drawn.
    plat::WatchChildPlacement(window());
}

void rg_KorvaneBiaoQian3::onChildPlaced(const plat::Window& w, const plat::Window& child) {
    // A child placed on the label can shorten its text; owners place many in a row.
    if (w == window() && child != face().window() && child != surface().window()) RedrawBeforeNextPaint();
}

// Starts at the face width and takes the left edge of each visible foreign child that overlaps the
// row vertically and reaches right of textLeft. With width 300, rowHeight 20 and textLeft 10, a
// 60x20 button at (200, 2) qualifies (2 < 20, 22 > 0, 260 > 10), so right is 200 and the text gets
// 190 pixels.
int32_t rg_KorvaneBiaoQian3::textRoomRight(int32_t textLeft, int32_t rowHeight) {
    int32_t right = face().size().width;
    for (const plat::Window& child : window().children()) {
        if (child == face().window() || child == surface().window() || !child.isVisible()) continue;
        const plat::Point at = child.posInParent();
        const plat::Rect r = child.windowRect();
        if (at.y >= rowHeight || at.y + r.height() <= 0 || at.x + r.width() <= textLeft) continue;
        right = std::min(right, at.x);
    }
    return right;
}

void rg_KorvaneBiaoQian3::OnShown(bool /*first*/) {
    // Once set, ready stays 1 for the life of the label.
    if (!ready) ready = 1;
}

void rg_KorvaneBiaoQian3::Paint(rg_painter& face) {
    if (!ready) return;
    face.clear();
    const plat::Size size = face.size();
    const int32_t h = textHeight;
    // With textHeight 20, fifth is 4 and rowHeight 24. The bar is 4 wide when barWidth is not
    // positive and not -1; -1 draws no bar and gives a width of 0.
    const int32_t fifth = static_cast<int32_t>(0.2 * h);
    const int32_t rowHeight = h + fifth;
    const int32_t bar = barWidth > 0 ? barWidth : (barWidth == -1 ? 0 : fifth);
    const auto theme = static_cast<plat::ColourRef>(themeColour);

    face.setPen(theme);
    face.setBrush(theme);
    if (barWidth != -1) face.rectangle(0, 0, bar, rowHeight);
    if (lineMode == LineUnder || lineMode == LineBoth) face.line(0, rowHeight, size.width, rowHeight);
    if (lineMode == LineOver || lineMode == LineBoth) {
        // The text starts at bar + fifth, so this end lies at the right edge of the unelided text;
        // otherwise the line spans the whole width.
        const int32_t end =
            overLineToText ? MeasureTextWidth(face, text, fontDescription) + fifth + bar : size.width;
        face.line(0, 0, end, 0);
    }

    // Disabled, its text is grey; its lines keep the theme.
    if (DrawnState() == StateDisabled)
        face.setTextColour(DisabledText);
    else
        face.setTextColour(textColour == ColourDefault ? theme : static_cast<plat::ColourRef>(textColour));
    const int32_t textLeft = bar + fifth;
    const WideText shown = plat::ElideText(face.font(), text, textRoomRight(textLeft, rowHeight) - textLeft);
    // The text is centred vertically in the row: (24 - 20) x 0.5 puts it 2 pixels down.
    face.textOut(textLeft, static_cast<int32_t>((rowHeight - h) * 0.5), shown);

    // A negative guideMode draws no guide. Mode 0 draws a dotted line at the bar's centre,
    // starting 0.3 of a row below the row (31 for rowHeight 24). Any positive mode draws a solid
    // line at the right edge.
    if (guideMode >= 0) {
        const auto guide =
            static_cast<plat::ColourRef>(guideColour == ColourDefault ? themeColour : guideColour);
        if (guideMode == 0) {
            face.setPen(guide, 1, plat::PenStyle::Dotted);
            const int32_t x = bar / 2;
            face.line(x, rowHeight + static_cast<int32_t>(0.3 * rowHeight), x, size.height);
        } else {
            face.setPen(guide);
            face.line(size.width - 1, rowHeight, size.width - 1, size.height);
        }
    }
}

// Left down and left double both fire Clicked with surface coordinates, and Move passes the key
// flags too; any other action returns false.
bool rg_KorvaneBiaoQian3::OnSurfaceMouse(const plat::MouseEvent& event) {
    switch (event.action) {
        case plat::MouseAction::LeftDown:
        case plat::MouseAction::LeftDouble:
            Clicked.fire(this, event.position.x, event.position.y);
            return true;
        case plat::MouseAction::Move:
            MouseMoved.fire(this, event.position.x, event.position.y, event.keyFlags);
            return true;
        default:
            return false;
    }
}
