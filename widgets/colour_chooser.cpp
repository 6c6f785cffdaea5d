/*
 * A popup colour chooser that sits next to an anchor window and blocks in Open until the popup is
 * gone, returning the colour picked. The form holds a grid of hue/luminance cells at one
 * saturation, edit fields for decimal, hex, RGB and hue/saturation/luminance, clickable captions
 * that paste or copy those values, a current-colour label, a saturation slider and a one-shot
 * notice timer. Every edit, hover and slider move goes through ShowColour, which rewrites all
 * fields from one colour; its updating flag stops the fields' own change notices from feeding
 * back. The grid is painted on the off-screen gridBack_ and copied to the visible grid_, and
 * full-grid images are cached per outer window size in a shared cache. A choice (grid click,
 * current-colour click, Return) stores chosenColour and destroys the windows; deactivation, Esc or
 * closing destroy them without one.
 */
#include "widgets/colour_chooser.h"

#include <algorithm>
#include <vector>

#include "platform/application.h"
#include "platform/forms.h"
#include "platform/outside_world.h"
#include "platform/system_helpers.h"
#include "util/system_hooks.h"
#include "util/text_helpers.h"
#include "widgets/colour_helpers.h"
#include "widgets/font_description.h"
#include "widgets/spectrum_cache.h"
#include "widgets/window_helpers.h"

using Chooser = rg_KorvaneYanSeXuanZeChuangKouLei;

namespace {

// 240 / 29 in double precision: the grid's hue and luminance step per cell.
constexpr double CellStep = 240.0 / 29;
const WideText FieldFont = u"微软雅黑, 11, 0, 0, 0, 0, 0";
const WideText CurrentColourFont = u"微软雅黑, 9, 0, 0, 0, 0, 0";

// Every child position and size and the design size of the form are given in design pixels and go
// through this conversion.
int px(double design) {
    return plat::DesignToPixels(design);
}

plat::ColourRef buttonFace() {
    return plat::SystemColour(plat::ColourButtonFace);
}

// Exchanges the lowest and third bytes and keeps the middle one, dropping bits above 23; 0x123456
// becomes 0x563412. It converts between the colour value (red in the low byte) and the decimal
// field's red-high order.
int32_t swapRedBlue(int32_t colour) {
    return ((colour >> 16) & 0xFF) | (colour & 0xFF00) | ((colour & 0xFF) << 16);
}

// The three-entry hue, saturation, luminance shape that CellTriple returns and onSliderPosition
// checks for.
IntArray triple(int32_t a, int32_t b, int32_t c) {
    IntArray t;
    t.add(a);
    t.add(b);
    t.add(c);
    return t;
}

// One child window's id, design-pixel rectangle, caption text and tooltip, found by specOf.
struct ChildSpec {
    int id;
    int x, y, width, height;
    const char16_t* text;
    const char16_t* tip;
};

// In design pixels, by id (the order the windows are made in).
constexpr ChildSpec Fields[] = {
    {Chooser::RedFieldId, 234, 5, 32, 26, u"", u"R，红色分量，值范围 0-255。手动输入后回车即可完成设置"},
    {Chooser::HexFieldId, 73, 5, 90, 26, u"", u"颜色的十六进制。手动输入后回车即可完成设置"},
    {Chooser::DecimalFieldId, 73, 37, 90, 26, u"", u"颜色的十进制。手动输入后回车即可完成设置"},
    {Chooser::BlueFieldId, 337, 5, 32, 26, u"", u"B，蓝色分量，值范围 0-255。手动输入后回车即可完成设置"},
    {Chooser::GreenFieldId, 286, 5, 32, 26, u"", u"G，绿色分量，值范围 0-255。手动输入后回车即可完成设置"},
    {Chooser::HueFieldId, 234, 37, 32, 26, u"", u"E，色调，值范围 0-240。手动输入后回车即可完成设置"},
    {Chooser::LuminanceFieldId, 337, 37, 32, 26, u"", u"L，亮度，值范围 0-240。手动输入后回车即可完成设置"},
    {Chooser::SaturationFieldId, 286, 37, 32, 26, u"",
     u"S，饱和度，值范围 0-240。手动输入后回车即可完成设置"},
};
constexpr ChildSpec Labels[] = {
    {Chooser::DecimalCaptionId, 6, 37, 70, 26, u"10进制：", u"点击粘贴10进制颜色值，右击则复制。"},
    {Chooser::RgbCaptionId, 186, 5, 51, 26, u"RGB：", u"点击粘贴 RGB(128,128,128)，右击则复制。"},
    {Chooser::CurrentColourId, 407, 37, 382, 26, u"当前颜色", u"点击完成设置"},
    {Chooser::EslCaptionId, 186, 37, 51, 26, u"ESL：", u"点击粘贴ESL (128,240,120)，右击则复制。"},
    {Chooser::HexCaptionId, 6, 5, 70, 26, u"16进制：", u"点击粘贴16进制颜色值，右击则复制。"},
};

// Linear search over both tables; null for an id in neither, and makeField and makeLabel
// dereference the result, so each id they are given must be listed.
const ChildSpec* specOf(int id) {
    for (const ChildSpec& s : Fields)
        if (s.id == id) return &s;
    for (const ChildSpec& s : Labels)
        if (s.id == id) return &s;
    return nullptr;
}

}  // namespace

// onSliderPosition maps a position to saturation 241 - position, so position 1 is saturation 240
// and position 241 is 0.
Chooser::rg_KorvaneYanSeXuanZeChuangKouLei() {
    saturationSlider.Step = 10;
    saturationSlider.Maximum = 241;
    saturationSlider.Position = 1;
    // Gaps and covered cells show the button face, as the form around the grid does.
    for (rg_painter* s : {&gridBack_, &grid_, &third_}) s->setBackground(buttonFace());
}

// Delegates to the default constructor so the slider settings and backgrounds exist before the
// members are overwritten from other.
Chooser::rg_KorvaneYanSeXuanZeChuangKouLei(const rg_KorvaneYanSeXuanZeChuangKouLei& other)
    : rg_KorvaneYanSeXuanZeChuangKouLei() {
    allMembers() = other.allMembers();
}

Chooser& Chooser::operator=(const rg_KorvaneYanSeXuanZeChuangKouLei& other) {
    if (this != &other) allMembers() = other.allMembers();
    return *this;
}

// Destroy detaches the events and clears the listeners before the object's storage goes.
Chooser::~rg_KorvaneYanSeXuanZeChuangKouLei() {
    Destroy();
}

// Events are detached first so a slider notice raised while the windows are torn down cannot reach
// this object.
void Chooser::Destroy() {
    events_.detach();
    saturationSlider.PositionChanged.unbind();
    destroyWindow();
}

void Chooser::destroyWindow() {
    // Interval 0 stops the notice timer so onTimer cannot run for a destroyed label.
    noticeTimer_.setInterval(0);
    saturationSlider.Destroy();
    // Emptied first: hiding the form deactivates it, which comes back here. Its destroyed notice
    // still reaches this object (it keeps the cache clean).
    plat::Window form = form_;
    form_ = {};
    // Collected before destroy so each child's listener can still be cleared after the form is
    // gone.
    std::vector<plat::Window> windows = form.children();
    windows.push_back(form);
    form.destroy();
    // Qt deletes the widgets later; nothing may reach this object, which can go first.
    for (plat::Window& w : windows) w.setListener(nullptr);
}

// Maps an edit id to its box; null for any other id.
plat::EditBox* Chooser::field(int id) {
    switch (id) {
        case RedFieldId:
            return &red_;
        case HexFieldId:
            return &hex_;
        case DecimalFieldId:
            return &decimal_;
        case BlueFieldId:
            return &blue_;
        case GreenFieldId:
            return &green_;
        case HueFieldId:
            return &hue_;
        case LuminanceFieldId:
            return &luminance_;
        case SaturationFieldId:
            return &saturationField_;
        default:
            return nullptr;
    }
}

// Maps a caption id to its label window; an empty window for any other id.
plat::Window Chooser::label(int id) const {
    switch (id) {
        case DecimalCaptionId:
            return decimalCaption_;
        case RgbCaptionId:
            return rgbCaption_;
        case CurrentColourId:
            return current_;
        case EslCaptionId:
            return eslCaption_;
        case HexCaptionId:
            return hexCaption_;
        default:
            return {};
    }
}

// ---- opening -------------------------------------------------------------------------------

int32_t Chooser::Open(const plat::Window& anchor, int32_t colour) {
    // Pumps messages every 10 ms until the form is gone. chosenColour is written only by choose,
    // so a close through Esc, deactivation or closing returns whatever it held before.
    ShowNextTo(anchor, colour);
    while (form_.exists()) {
        ProcessPendingMessages();
        SleepMs(10);
    }
    return chosenColour;
}

// A chooser on the stack for one blocking choice, destroyed on return.
int32_t OpenColourChooser(const plat::Window& anchor, int32_t colour) {
    Chooser chooser;
    return chooser.Open(anchor, colour);
}

void Chooser::ShowNextTo(const plat::Window& anchor, int32_t colour) {
    // Showing again while open rebuilds the form from a reset state and drops a notice's kept
    // text.
    if (form_.exists()) {
        destroyWindow();
        resetToDefault();
        keptText_.clear();
    }
    createWindow();
    if (!form_.exists()) return;

    const plat::Rect at = GetWindowRectangle(anchor, 1, 0);
    const plat::Rect own = form_.windowRect();
    // The screen without the desktop's panels: the chooser has no frame to drag it back by.
    const plat::Rect screen = plat::WorkArea(anchor.exists() ? anchor : form_);
    const int width = own.width();
    const int height = own.height();
    // Opens on the side with more room: anchor top 900 and bottom 920 on a screen 0 to 1080 has
    // 900 above and 160 below, so a 500-high form gets top 400. Horizontally it lines its right
    // edge up with the anchor's right when there is more room to the left.
    int top = at.top - screen.top > screen.bottom - at.bottom ? at.top - height : at.bottom;
    int left = at.right - screen.left > screen.right - at.left ? at.right - width : at.left;
    // Clamped into the work area; a form taller than the area ends at screen.bottom - height,
    // since min is applied last.
    top = std::min(std::max(top, screen.top), screen.bottom - height);
    left = std::min(std::max(left, screen.left), screen.right - width);

    // shownTriple is what the slider changes later; the fields themselves get their triple inside
    // ShowColour.
    shownTriple = ColourToHsl(colour);
    form_.moveSize(left, top, plat::KeepSize, plat::KeepSize);
    // An empty triple, because with a real colour ShowColour derives the triple from it.
    ShowColour(IntArray(), colour, SourceNone);
    UpdateStatusText();
    form_.show(true);
    // Shown like a Windows popup: active, so that activating another window closes it.
    form_.bringToFront();
}

void Chooser::createWindow() {
    // No larger than the work area: the layout gives the grid what room there is.
    const plat::Rect fitted =
        plat::PlaceFormClient(px(DesignWidth), px(DesignHeight), plat::WorkArea(), plat::FrameMargins{});
    // The form and, through buildChildren, every child report to this object as listener.
    form_ = plat::Window::createForm(fitted.width(), fitted.height(), this);
    if (!form_.exists()) return;
    // Esc closes it without a choice, as a click elsewhere does.
    plat::SetCloseOnEsc(form_, true);
    // Bound through events_, which Destroy detaches.
    saturationSlider.PositionChanged.bind(&Chooser::onSliderPosition, events_.get(this));
    buildChildren();
    // The created notice.
    shownTriple = triple(0, 0, 0);
    hoveredTriple = triple(0, 0, 0);
    // Lays out and draws the grid at the size the form was given.
    const plat::Rect client = form_.clientRect();
    layout(client.width(), client.height());
}

void Chooser::buildChildren() {
    plat::InitToolTips(0x008000, px(3));
    const plat::FontSpec fieldFont = FontSpecFromDescription(FieldFont);
    const auto makeField = [&](plat::EditBox& box, int id) {
        const ChildSpec& s = *specOf(id);
        box.create(form_, px(s.x), px(s.y), px(s.width), px(s.height), id,
                   plat::style::Visible | plat::style::TabStop | plat::style::ThinBorder |
                       plat::edit_style::AutoHorizontalScroll,
                   this);
        box.setFont(fieldFont);
        box.window().setToolTip(s.tip);
    };
    const auto makeLabel = [&](plat::Window& label, int id) {
        const ChildSpec& s = *specOf(id);
        const bool current = id == CurrentColourId;
        label = plat::Window::createChild(
            plat::WindowKind::Label, form_, px(s.x), px(s.y), px(s.width), px(s.height), id,
            plat::style::Visible | (current ? plat::style::ThinBorder : 0), this);
        label.setFont(current ? FontSpecFromDescription(CurrentColourFont) : fieldFont);
        label.setText(s.text);
        label.setToolTip(s.tip);
        if (!current) label.setCursorShape(plat::CursorShape::Hand);
    };
    // Windows are made in the id order of the tables; gridBack_ and third_ have no Visible style,
    // gridBack_ being the surface whose picture is copied onto grid_.
    makeField(red_, RedFieldId);
    gridBack_.create(form_, px(205), px(147), px(557), px(358), GridBackId, 0, this,
                     plat::DrawingSurface::Mode::Persistent);
    makeField(hex_, HexFieldId);
    makeField(decimal_, DecimalFieldId);
    makeLabel(decimalCaption_, DecimalCaptionId);
    makeLabel(rgbCaption_, RgbCaptionId);
    makeField(blue_, BlueFieldId);
    makeField(green_, GreenFieldId);
    grid_.create(form_, px(6), px(68), px(570), px(358), GridId, plat::style::Visible, this,
                 plat::DrawingSurface::Mode::Persistent);
    makeField(hue_, HueFieldId);
    makeField(luminance_, LuminanceFieldId);
    makeField(saturationField_, SaturationFieldId);
    makeLabel(current_, CurrentColourId);
    makeLabel(eslCaption_, EslCaptionId);
    makeLabel(hexCaption_, HexCaptionId);
    saturationSlider.Create(form_, px(407), px(8), px(382), px(19), SliderId);
    noticeTimer_.create(form_, NoticeTimerId, this);
    third_.create(form_, px(237), px(122), px(557), px(358), ThirdSurfaceId, 0, this);
    // The captions reach a few pixels under the fields beside them; the fields lie above them, so
    // each field shows its whole border.
    for (plat::EditBox* field :
         {&red_, &hex_, &decimal_, &blue_, &green_, &hue_, &luminance_, &saturationField_})
        field->window().raiseNoActivate();
}

// ---- layout and grid -----------------------------------------------------------------------

void Chooser::layout(int width, int height) {
    // A zero or negative client size is ignored.
    if (width <= 0 || height <= 0) return;
    // At least 2 pixels, one more per 200 pixels of width: 570 gives 2, 800 gives 4.
    cellGap = std::max(2, width / 200);
    const plat::Point grid = grid_.window().posInParent();
    // The grid keeps its left offset as margin on the right and also at the bottom.
    const int gridWidth = std::max(0, width - 2 * grid.x);
    const int gridHeight = std::max(0, height - grid.y - grid.x);
    gridBack_.window().moveSize(plat::KeepPosition, plat::KeepPosition, gridWidth, gridHeight);
    grid_.window().moveSize(plat::KeepPosition, plat::KeepPosition, gridWidth, gridHeight);
    // With cell width (W - N*g)/N, the last cell's right edge is W - g/2, so the label and slider
    // end flush with the last column.
    const int labelWidth = std::max(0, grid.x + gridWidth - cellGap / 2 - current_.posInParent().x);
    current_.moveSize(plat::KeepPosition, plat::KeepPosition, labelWidth, plat::KeepSize);
    saturationSlider.window().moveSize(plat::KeepPosition, plat::KeepPosition, labelWidth, plat::KeepSize);
    third_.window().moveSize(0, 0, width, height);
    third_.setPen(OutlinePen);
    third_.setNullBrush();
    third_.rectangle(0, 0, width, height);
    const plat::Rect outer = form_.windowRect();
    // The outer size keys the grid cache, so any later opening at the same size reuses the stored
    // picture.
    windowSize_ = plat::Size{outer.width(), outer.height()};
    DrawGrid(-1, 0);
}

// Packs the stored outer width and height into the cache key.
int32_t Chooser::gridKey() const {
    return MakeLong(windowSize_.width, windowSize_.height);
}

IntArray Chooser::CellTriple(int32_t row, int32_t column, int32_t saturation) {
    // Luminance climbs with row + column and folds back above 240: row 20, column 15 gives 289,
    // folded to 191; hue is row 20 * 240 / 29, truncated to 165.
    int32_t luminance = static_cast<int32_t>((row + column) * CellStep);
    if (luminance > 240) luminance = 480 - luminance;
    return triple(static_cast<int32_t>(row * CellStep), saturation, luminance);
}

plat::Rect Chooser::CellRect(int32_t row, int32_t column) const {
    const plat::Size size = gridBack_.size();
    const int32_t g = cellGap;
    // Each of the GridCells cells gets an equal share of what remains after one gap g per cell;
    // the gap is split half before the first cell and half after the last.
    const double cw = static_cast<double>(size.width - GridCells * g) / GridCells;
    const double ch = static_cast<double>(size.height - GridCells * g) / GridCells;
    const int32_t left = g * column + static_cast<int32_t>(column * cw) + g / 2;
    const int32_t top = g * row + static_cast<int32_t>(row * ch) + g / 2;
    return plat::Rect{left, top, left + static_cast<int32_t>(cw), top + static_cast<int32_t>(ch)};
}

// covering: the cell lost its highlight; its enlarged rectangle is painted over first.
void Chooser::drawCell(int32_t row, int32_t column, bool covering) {
    const plat::Rect r = CellRect(row, column);
    const int32_t half = cellGap / 2;
    // A cell losing its highlight is erased at its enlarged size in button face, or the enlarged
    // border would stay in the gaps.
    if (covering) {
        gridBack_.setPen(buttonFace());
        gridBack_.setBrush(buttonFace());
        gridBack_.rectangle(r.left - half, r.top - half, r.right + half, r.bottom + half);
    }
    const IntArray t = CellTriple(row, column, saturation);
    int32_t e = 0;
    // Only the hovered cell is drawn enlarged by half a gap, and drawing it is what refreshes
    // hoveredTriple and, unless pinned, shownTriple and every field.
    if (row == hoveredRow && column == hoveredColumn) {
        hoveredTriple = t;
        if (!pinned) {
            shownTriple = t;
            ShowColour(shownTriple, FromTriple, SourceNone);
        }
        e = half;
    }
    gridBack_.setPen(CellPen);
    gridBack_.setBrush(static_cast<plat::ColourRef>(HslToColour(t[0], t[1], t[2])));
    gridBack_.rectangle(r.left - e, r.top - e, r.right + e, r.bottom + e);
}

void Chooser::DrawGrid(int32_t x, int32_t y) {
    // Once a colour has been chosen the grid is no longer drawn; x == -1 asks for a full redraw
    // instead of a hit test.
    if (chosenColour != -1) return;
    SpectrumGridMap& cache = SpectrumBitmapCache();
    const int32_t key = gridKey();
    const bool hovering = hoveredRow >= 0 && hoveredColumn >= 0;
    if (x == -1) {
        const auto cached = cache.find(key);
        if (cached != cache.end()) {
            gridBack_.drawCaptured(cached->second);
        } else {
            gridBack_.clear();
            // Every cell plainly first: the cache keeps no highlight that a later opening would
            // show without a hover.
            for (int32_t row = 0; row < GridCells; ++row)
                for (int32_t column = 0; column < GridCells; ++column) {
                    const IntArray t = CellTriple(row, column, saturation);
                    const plat::Rect r = CellRect(row, column);
                    gridBack_.setPen(CellPen);
                    gridBack_.setBrush(static_cast<plat::ColourRef>(HslToColour(t[0], t[1], t[2])));
                    gridBack_.rectangle(r.left, r.top, r.right, r.bottom);
                }
            // Stored at the current saturation; onDestroyed erases it again unless that is full
            // saturation.
            cache[key] = gridBack_.capture();
        }
        // The highlight goes on top of the plain picture and is never in the cache.
        if (hovering) drawCell(hoveredRow, hoveredColumn, false);
        gridBack_.copyTo(grid_);
        return;
    }

    // Ctrl held freezes the hovered cell.
    if (plat::Outside().asyncKeyDown(plat::vk::Control)) return;
    int32_t foundRow = -1;
    int32_t foundColumn = -1;
    const plat::Size size = gridBack_.size();
    const double cw = static_cast<double>(size.width - GridCells * cellGap) / GridCells;
    const double ch = static_cast<double>(size.height - GridCells * cellGap) / GridCells;
    // Stops at the first match; points in the gaps hit no cell and give -1, -1, which removes the
    // highlight.
    for (int32_t row = 0; row < GridCells && foundRow < 0; ++row) {
        for (int32_t column = 0; column < GridCells; ++column) {
            const plat::Rect r = CellRect(row, column);
            if (r.left < x && x <= r.left + cw && r.top <= y && y <= r.top + ch) {
                foundRow = row;
                foundColumn = column;
                break;
            }
        }
    }
    hoveredRow = foundRow;
    hoveredColumn = foundColumn;
    // Moving inside the same cell repaints nothing. hoveredRow still moves while pinned; only the
    // fields stay.
    if (foundRow == highlightedRow && foundColumn == highlightedColumn) return;
    const int32_t previousRow = highlightedRow;
    const int32_t previousColumn = highlightedColumn;
    highlightedRow = foundRow;
    highlightedColumn = foundColumn;
    // The old cell is covered before the new one is drawn enlarged, then the whole back surface is
    // copied to the visible grid.
    if (previousRow >= 0 && previousColumn >= 0) drawCell(previousRow, previousColumn, true);
    if (foundRow >= 0 && foundColumn >= 0) drawCell(foundRow, foundColumn, false);
    gridBack_.copyTo(grid_);
}

// ---- the fields ----------------------------------------------------------------------------

void Chooser::ShowColour(IntArray t, int32_t colour, int32_t source) {
    // setText on each field raises a text-changed notice that reaches OnFieldTextChanged; the flag
    // makes those and any nested ShowColour return at once.
    if (updating) return;
    updating = 1;
    int32_t k = colour;
    // FromTriple means t gives the colour; otherwise the colour gives t, with -1 shown as white
    // and ButtonFace as the system colour.
    if (k == FromTriple) {
        k = HslToColour(t.get(0), t.get(1), t.get(2));
    } else {
        if (k == -1)
            k = 0xFFFFFF;
        else if (k == ButtonFace)
            k = static_cast<int32_t>(buttonFace());
        t = ColourToHsl(k);
    }
    // Red is the low byte. The decimal field shows red-high order: red 0x12, green 0x34, blue 0x56
    // is k = 0x563412 and decimal 1193046 (0x123456).
    const int32_t red = k & 0xFF;
    const int32_t green = (k >> 8) & 0xFF;
    const int32_t blue = (k >> 16) & 0xFF;
    // The field group being typed in is not rewritten, so the user's partial text and caret stay.
    if (source != SourceDecimal) decimal_.setText(WideText::number(red * 65536 + green * 256 + blue));
    if (source != SourceHex) hex_.setText(FormatHtmlColour(k));
    if (source != SourceRgb) {
        red_.setText(WideText::number(red));
        green_.setText(WideText::number(green));
        blue_.setText(WideText::number(blue));
    }
    if (source != SourceHsl) {
        hue_.setText(WideText::number(t.get(0)));
        saturationField_.setText(WideText::number(t.get(1)));
        luminance_.setText(WideText::number(t.get(2)));
    }
    const IntArray contrast = ColourToHsl(swapRedBlue(k));
    // The high byte is masked off the label colours; the text colour comes from ContrastingColour
    // on the HSL of the red/blue-swapped value.
    current_.setBackgroundColour(static_cast<plat::ColourRef>(k) & 0xFFFFFF);
    current_.setTextColour(
        static_cast<plat::ColourRef>(ContrastingColour(contrast[0], contrast[1], contrast[2])) & 0xFFFFFF);
    current_.invalidate();
    updating = 0;
}

int32_t Chooser::decimalFieldColour() const {
    // Turns the red-high decimal text back into a colour with red in the low byte; this is the
    // value choose returns.
    return swapRedBlue(decimal_.text().toInt());
}

void Chooser::OnFieldTextChanged(const plat::Window& field) {
    // ShowColour is writing the fields.
    if (updating) return;
    const int id = field.id();
    if (id == HueFieldId || id == SaturationFieldId || id == LuminanceFieldId) {
        ShowColour(triple(hue_.text().toInt(), saturationField_.text().toInt(), luminance_.text().toInt()),
                   FromTriple, SourceHsl);
    } else if (id == RedFieldId || id == GreenFieldId || id == BlueFieldId) {
        // Each component is cut to one byte, so a typed 300 counts as 44.
        const int32_t k = (red_.text().toInt() & 0xFF) | (green_.text().toInt() & 0xFF) << 8 |
                          (blue_.text().toInt() & 0xFF) << 16;
        ShowColour(IntArray(), k, SourceRgb);
    } else if (id == DecimalFieldId) {
        ShowColour(IntArray(), decimalFieldColour(), SourceDecimal);
    } else if (id == HexFieldId) {
        ShowColour(IntArray(), ParseHtmlColour(hex_.text()), SourceHex);
    }
}

// Shows the pin hint and, only when saturation is not FullSaturation, the saturation value.
void Chooser::UpdateStatusText() {
    WideText text = u"当前颜色 ";
    text += pinned ? u"(已钉.同色右击解钉.不同色右击再钉)" : u"(右击下面色格可钉住数值不动)";
    if (saturation != FullSaturation) text += u" 饱和度" + WideText::number(saturation);
    current_.setText(text);
}

void Chooser::ShowNotice(const WideText& text) {
    // The label text is kept so onTimer can restore it after NoticeMs.
    keptText_ = current_.text();
    current_.setText(text);
    noticeTimer_.setInterval(NoticeMs);
}

// Builds the text from the fields' current contents; any window other than the four captions
// copies nothing.
void Chooser::CopyToClipboard(const plat::Window& caption) {
    WideText text;
    if (caption == rgbCaption_) {
        text = u"RGB (" + red_.text() + u"," + green_.text() + u"," + blue_.text() + u")";
    } else if (caption == eslCaption_) {
        text = u"ESL (" + hue_.text() + u"," + saturationField_.text() + u"," + luminance_.text() + u")";
    } else if (caption == hexCaption_) {
        text = hex_.text();
    } else if (caption == decimalCaption_) {
        text = decimal_.text();
    } else {
        return;
    }
    SetClipboardText(text);
    ShowNotice(CopiedNotice);
}

void Chooser::PasteFromClipboard(const plat::Window& caption) {
    const WideText clip = GetClipboardText();
    // Decimal and hex are written straight into the field, whose change notice then recomputes the
    // rest.
    if (caption == decimalCaption_) {
        decimal_.setText(clip);
        return;
    }
    if (caption == hexCaption_) {
        hex_.setText(clip);
        return;
    }
    const bool rgb = caption == rgbCaption_;
    if (!rgb && !(caption == eslCaption_)) return;
    int32_t position = 0;
    TextArray pieces;
    // "RGB(12, 34, 56)" gives the pieces 12, 34 and 56; text without parentheses falls back to
    // splitting the whole clip at commas.
    SplitTextAtAnyChar(TextBetween(clip, u"(", u")", position), pieces, u",", true, true);
    if (pieces.empty()) SplitTextAtAnyChar(clip, pieces, u",", true, true);
    // Anything but exactly three pieces leaves the fields alone and shows the matching notice.
    if (pieces.count() != 3) {
        ShowNotice(rgb ? BadRgbNotice : BadEslNotice);
        return;
    }
    plat::EditBox& first = rgb ? red_ : hue_;
    plat::EditBox& second = rgb ? green_ : saturationField_;
    plat::EditBox& third = rgb ? blue_ : luminance_;
    // Only the last write recomputes the other fields, once.
    updating = 1;
    first.setText(WideText::number(pieces[0].toInt()));
    second.setText(WideText::number(pieces[1].toInt()));
    updating = 0;
    // The third write runs OnFieldTextChanged once, with all three fields already holding the new
    // numbers.
    third.setText(WideText::number(pieces[2].toInt()));
}

void Chooser::CopyColourConstant(const plat::Window& field) {
    WideText text;
    // The decimal field copies the colour value with red low; the hex field copies the swapped
    // parsed colour with the leading # replaced by 0x.
    if (field == decimal_.window()) {
        text = WideText::number(decimalFieldColour());
    } else if (field == hex_.window()) {
        text = FormatHtmlColour(swapRedBlue(ParseHtmlColour(hex_.text())));
        text.replaceText(u"#", u"0x", 1);
    } else {
        return;
    }
    SetClipboardText(text);
    // The notice shows the clipboard as read back.
    ShowNotice(ConstantCopiedNotice + GetClipboardText());
}

// ---- choosing, pinning and the slider ------------------------------------------------------

void Chooser::choose(int32_t colour) {
    // Destroying the form ends Open's loop, and the set chosenColour stops further grid drawing.
    chosenColour = colour;
    destroyWindow();
}

void Chooser::pinAt(plat::Point position) {
    // Needs a highlighted cell. While pinned, right-clicking a cell of another colour repins to it
    // instead of unpinning.
    if (highlightedRow < 0 || highlightedColumn < 0) return;
    if (pinned && shownTriple != hoveredTriple) {
        shownTriple = hoveredTriple;
        ShowColour(shownTriple, FromTriple, SourceNone);
        return;
    }
    pinned = pinned ? 0 : 1;
    UpdateStatusText();
    if (!pinned) {
        // The fields follow the hovered cell again.
        highlightedRow = highlightedColumn = -1;
        DrawGrid(position.x, position.y);
    }
}

int32_t Chooser::onSliderPosition(ObjectBase* /*sender*/, int32_t /*extra*/, int32_t position) {
    // Nothing happens until a triple exists; createWindow and ShowNextTo set one.
    if (shownTriple.count() != 3) return 0;
    // Position 101 gives saturation 140; the cached picture for this size is dropped and rebuilt
    // at that saturation.
    saturation = 241 - position;
    shownTriple[1] = saturation;
    ShowColour(shownTriple, FromTriple, SourceNone);
    UpdateStatusText();
    SpectrumBitmapCache().erase(gridKey());
    DrawGrid(-1, 0);
    return 0;
}

// ---- window notices ------------------------------------------------------------------------

void Chooser::onResized(const plat::Window& window, int width, int height) {
    if (window == form_) layout(width, height);
}

void Chooser::onDeactivated(const plat::Window& window) {
    // Clicking elsewhere closes the chooser without a choice.
    if (window == form_) destroyWindow();
}

bool Chooser::onClosing(const plat::Window& window) {
    if (window == form_) destroyWindow();
    // Closing is allowed; the windows are already destroyed here.
    return true;
}

void Chooser::onDestroyed(const plat::Window& window) {
    // The only form among the windows this object listens to.
    if (window.kind() != plat::WindowKind::Form) return;
    // The cache serves later openings only grids of full saturation.
    if (saturation != FullSaturation) SpectrumBitmapCache().erase(gridKey());
}

bool Chooser::onMouse(const plat::Window& window, const plat::MouseEvent& event) {
    // All grid mouse events are taken here.
    if (window == grid_.window()) {
        gridMouse(event);
        return true;
    }
    const bool caption =
        window == decimalCaption_ || window == rgbCaption_ || window == eslCaption_ || window == hexCaption_;
    if (caption || window == current_) {
        switch (event.action) {
            case plat::MouseAction::LeftDown:
                PasteFromClipboard(window);
                return true;
            case plat::MouseAction::LeftUp:
                // Left down on the current-colour label reaches PasteFromClipboard, which ignores
                // it; left up chooses the decimal field's colour.
                if (window == current_) choose(decimalFieldColour());
                return true;
            case plat::MouseAction::RightUp:
                CopyToClipboard(window);
                return true;
            default:
                return false;
        }
    }
    if (event.action == plat::MouseAction::LeftDouble &&
        (window == decimal_.window() || window == hex_.window()))
        CopyColourConstant(window);
    // The box still selects the word it was double-clicked on.
    return false;
}

void Chooser::gridMouse(const plat::MouseEvent& event) {
    switch (event.action) {
        case plat::MouseAction::Move:
            DrawGrid(event.position.x, event.position.y);
            break;
        case plat::MouseAction::LeftUp:
            // Also while pinned: the hovered cell is what the user clicked.
            if (hoveredRow >= 0 && hoveredColumn >= 0)
                choose(HslToColour(hoveredTriple.get(0), hoveredTriple.get(1), hoveredTriple.get(2)));
            break;
        case plat::MouseAction::RightUp:
            pinAt(event.position);
            break;
        default:
            break;
    }
}

bool Chooser::onKey(const plat::Window& window, const plat::KeyEvent& event) {
    // Return in any edit box chooses; ShowColour keeps the decimal field in step with whichever
    // field was edited.
    if (!event.down || event.virtualKey != plat::vk::Return || window.kind() != plat::WindowKind::Edit)
        return false;
    choose(decimalFieldColour());
    return true;
}

// The six component fields take digits only, like a number edit box; pasted text is not checked.
bool Chooser::onChar(const plat::Window& window, char16_t unit, uint32_t /*keyFlags*/) {
    const int id = window.id();
    const bool component = id == RedFieldId || id == GreenFieldId || id == BlueFieldId || id == HueFieldId ||
                           id == SaturationFieldId || id == LuminanceFieldId;
    if (!component || window.kind() != plat::WindowKind::Edit) return false;
    // Returning true swallows the character, so only printable non-digits are blocked and
    // Backspace still works; hex and decimal are not filtered.
    const bool control = unit < 0x20 || unit == 0x7F;
    return !control && !(unit >= u'0' && unit <= u'9');
}

void Chooser::onTextChanged(const plat::Window& window) {
    OnFieldTextChanged(window);
}

void Chooser::onTimer(const plat::Window& window, int /*timerId*/) {
    if (!(window == noticeTimer_.window())) return;
    // Interval 0 makes the notice one-shot; the label is restored only while the form exists.
    noticeTimer_.setInterval(0);
    if (form_.exists()) current_.setText(keptText_);
}
