/*
 * Shows a tip box: a bordered child window holding a clickable title and a text surface, placed
 * beside the mouse or at a given point inside the part of the parent that the work area shows.
 * ShowAt creates the windows on first use, wraps the text by measuring it, cuts lines that do not
 * fit and ends the last one with a mark. It then sizes the title, the text surface and the box,
 * draws the lines and starts both timers. The box hides on a left release on it, a title click,
 * loss of attention, a left press seen by the mouse timer, or a 0 from StayOpenQuery when the
 * close timer fires.
 */
#include "widgets/tip_box.h"

#include <algorithm>

#include "platform/application.h"
#include "platform/forms.h"
#include "platform/outside_world.h"
#include "util/containers.h"
#include "util/text_helpers.h"
#include "widgets/font_description.h"
#include "widgets/text_measure.h"
#include "widgets/window_helpers.h"

namespace {

// Pixels between lines in both measuring and drawing; unlike the frame sizes, it does not scale
// with DPI.
constexpr int32_t LineGap = 2;
// Where the text starts inside the text surface, in pixels at every scale.
constexpr int32_t TextInset = 5;

int px(double design) {
    return plat::DesignToPixels(design);
}

// Ends the last line shown when the text is longer than the room.
const WideText CutMark = u"……";

// The parent's client area as far as the work area shows it, in the parent's client pixels; the
// whole client area when the parent is off the work area.
plat::Rect VisibleRoom(const plat::Window& parent) {
    const plat::Rect client = parent.clientRect();
    // The work area's edges are taken relative to the parent's screen rectangle and clipped to 0
    // and to the client size. Example: a parent at screen left -100 with the work area starting at
    // 0 gives room.left = 100.
    const plat::Rect onScreen = GetWindowRectangle(parent, 0, 0);
    const plat::Rect area = plat::WorkArea();
    const plat::Rect room{std::max(0, area.left - onScreen.left), std::max(0, area.top - onScreen.top),
                          std::min(client.width(), area.right - onScreen.left),
                          std::min(client.height(), area.bottom - onScreen.top)};
    if (area.width() <= 0 || area.height() <= 0 || room.width() <= 0 || room.height() <= 0)
        return {0, 0, client.width(), client.height()};
    return room;
}

}  // namespace

rg_KorvaneDiShiKuang::rg_KorvaneDiShiKuang() {
    title.text = DefaultTitle;
    title.lineMode = rg_KorvaneBiaoQian3::LineNone;
    title.themeColour = 0xFF8800;
    title.SetBackColour(static_cast<int32_t>(BackColour));
    // Title clicks are bound once here, through a receiver from events_, to hide the box.
    title.BindClicked(&rg_KorvaneDiShiKuang::onTitleClicked, events_.get(this));
    text_.setBackground(0xFFFFFF);
    text_.setFont(FontSpecFromDescription(DefaultFontDescription));
    text_.setTextColour(TextColour);
}

rg_KorvaneDiShiKuang::rg_KorvaneDiShiKuang(const rg_KorvaneDiShiKuang& other) : rg_KorvaneDiShiKuang() {
    // Delegates to the default constructor for the settings and the title binding, then takes the
    // other's allMembers().
    allMembers() = other.allMembers();
}

rg_KorvaneDiShiKuang& rg_KorvaneDiShiKuang::operator=(const rg_KorvaneDiShiKuang& other) {
    if (this != &other) allMembers() = other.allMembers();
    return *this;
}

rg_KorvaneDiShiKuang::~rg_KorvaneDiShiKuang() {
    Destroy();
}

void rg_KorvaneDiShiKuang::Destroy() {
    // Receiver, query binding and window listeners are dropped first, so no handler runs while the
    // attention watch, the timers and the windows are torn down.
    events_.detach();
    StayOpenQuery.unbind();
    for (plat::Window* w : {&window_, &text_.window()}) {
        if (w->exists()) w->setListener(nullptr);
    }
    attentionWatch_.reset();
    closeTimer_.setInterval(0);
    mouseTimer_.setInterval(0);
    title.Destroy();
    if (window_.exists()) window_.destroy();
    window_ = {};
}

void rg_KorvaneDiShiKuang::createWindows(const plat::Window& parentWindow) {
    // The 100 x 100 size does not last, because ShowAt always resizes the box before showing it.
    window_ = plat::Window::createChild(plat::WindowKind::Container, parentWindow, 0, 0, 100, 100, BoxId,
                                        plat::style::ThinBorder, this);
    // If the box's window fails, nothing else is made and ShowAt returns.
    if (!window_.exists()) return;
    window_.setBackgroundColour(BackColour);
    // ShowAt reads these positions back to build the frame and changes only the sizes.
    title.Create(window_, px(5), px(3), px(549), px(27), TitleId);
    text_.create(window_, px(5), px(33), px(544), px(128), TextId,
                 plat::style::Visible | plat::style::ThinBorder, this);
    closeTimer_.create(window_, CloseTimerId, this);
    mouseTimer_.create(window_, MouseTimerId, this);
    // As the mouse timer's press: that timer stops, the box hides.
    attentionWatch_ = std::make_unique<plat::AttentionLossWatch>([this] {
        // Does nothing unless the box's window exists and is visible.
        if (!window_.exists() || !window_.isVisible()) return;
        mouseTimer_.setInterval(0);
        Hide();
    });
}

// Removes and returns the first piece of `line` for `width`. A line that fits is taken whole.
// Otherwise a bisection over prefix lengths ends either on the last tested length or one past it,
// so the piece can be one character wider than `width`. Each call removes at least one character
// from a non-empty line, and a one-character line is always taken whole.
WideText rg_KorvaneDiShiKuang::WrapFirstPiece(WideText& line, int32_t width) {
    WideText font = DefaultFontDescription;
    auto widthOf = [&](const WideText& piece) { return MeasureTextWidth(text_, piece, font); };
    WideText piece;
    if (widthOf(line) <= width) {
        piece = line;
    } else {
        const int32_t count = static_cast<int32_t>(line.size());
        int32_t upper = count - 1;
        int32_t start = 0;
        int32_t offset = 0;
        bool tooWide = true;
        int32_t candidate = -1;  // characters of the last candidate
        int32_t rememberedStart = 0;
        int32_t rememberedOffset = 0;
        // Example with ten 10-pixel characters and width 35: the bisection tests 5 (too wide), 2,
        // 3 and 4 (too wide), then stops with a 4-character, 40-pixel piece.
        for (;;) {
            if (tooWide) {
                upper -= offset;
                offset = (upper - start + 1) / 2;
                if (offset < 1) break;
                candidate = start + offset;
                rememberedStart = start;
                rememberedOffset = offset;
                tooWide = widthOf(line.substr(0, candidate)) > width;
            } else {
                start += offset;
                offset = (upper - start + 1) / 2;
                if (offset < 1) {
                    // Ending after a fitting test takes that prefix plus one character, capped at
                    // the line's length.
                    candidate = std::min(rememberedStart + rememberedOffset + 1, count);
                    break;
                }
                candidate = start + offset;
                rememberedStart = start;
                rememberedOffset = offset;
                const int32_t w = widthOf(line.substr(0, candidate));
                // An exact fit ends the search on that prefix.
                if (w == width) break;
                tooWide = w > width;
            }
        }
        piece = candidate < 0 ? line : line.substr(0, candidate);
    }
    line.erase(0, piece.size());
    return piece;
}

TextArray rg_KorvaneDiShiKuang::WrapLines(const TextArray& sourceLines, int32_t width) {
    TextArray lines;
    for (WideText line : sourceLines) {
        // Empty source lines stay as empty lines; every other line becomes one or more pieces.
        if (line.empty()) {
            lines.add(WideText());
            continue;
        }
        while (!line.empty()) lines.add(WrapFirstPiece(line, width));
    }
    return lines;
}

void rg_KorvaneDiShiKuang::ShowAt(const plat::Window& parentWindow, const WideText& text,
                                  const WideText& titleText, int32_t x, int32_t y) {
    // Without a parent nothing happens, and the timers are not stopped either.
    if (!parentWindow.exists()) return;
    if (!window_.exists()) {
        createWindows(parentWindow);
        if (!window_.exists()) return;
        parent.window = parentWindow;
    } else if (!(parent.window == parentWindow)) {
        window_.setParent(parentWindow);
        parent.window = parentWindow;
    }
    // Both timers stop first, so a tip shown again starts its timing afresh.
    closeTimer_.setInterval(0);
    mouseTimer_.setInterval(0);

    const WideText shownTitle = titleText.empty() ? DefaultTitle : titleText;
    // The title text is replaced only when it differs from what is shown.
    if (shownTitle != title.GetText()) title.SetText(shownTitle);

    TextArray sourceLines;
    SplitText(text, sourceLines, u"\r\n");
    const double f = plat::DpiScale();
    const plat::Rect room = VisibleRoom(parentWindow);
    const int32_t edge = static_cast<int32_t>(5 * f);
    const int32_t gap = static_cast<int32_t>(2 * f);
    const plat::Point titlePos = title.window().posInParent();
    const plat::Point textPos = text_.window().posInParent();
    // What the box adds around its widest line and below its text.
    const int32_t frameWidth = 2 * edge + (textPos.x - titlePos.x) + titlePos.x + gap + titlePos.x;
    const int32_t frameHeight = textPos.y + 2 * edge + gap + titlePos.x;

    // The parent's width is already in pixels; only the max width scales. A line ends a character
    // past the wrap width, so a box that would still not fit wraps again, narrower by its excess.
    int32_t wrapWidth = std::min(room.width() - frameWidth, static_cast<int32_t>(maxWidth * f));
    TextArray lines;
    WideText font = DefaultFontDescription;
    IntArray widths;
    IntArray heights;
    int32_t total = 0;
    int32_t widest = 0;
    for (;;) {
        // At least 1 pixel, so every pass still splits each line into pieces.
        lines = WrapLines(sourceLines, std::max(wrapWidth, 1));
        widths.clear();
        heights.clear();
        // The arrays are cleared on each pass because MeasureTextLines appends to them; the empty
        // split text makes it measure the wrapped `lines`.
        widest = MeasureTextLines(text_, font, lines, widths, heights, total, LineGap, WideText());
        const int32_t excess = widest + frameWidth - room.width();
        if (excess <= 0 || wrapWidth <= 1) break;
        // Example: room 400, frame 22 and a widest line of 390 give an excess of 12, so the next
        // pass wraps 12 pixels narrower. The loop stops once the box fits or the wrap width
        // reaches 1.
        wrapWidth -= excess;
    }
    // Lines below the room are left out; the last one shown says so.
    if (total + frameHeight > room.height() && lines.count() > 1) {
        int32_t kept = 0;
        int32_t height = 0;
        // The first line is always kept; each further line is kept while the running height, gaps
        // and frame stay within the room.
        while (kept < lines.count() &&
               (kept == 0 || height + LineGap + heights[kept] + frameHeight <= room.height())) {
            height += (kept > 0 ? LineGap : 0) + heights[kept];
            ++kept;
        }
        if (kept < lines.count()) {
            lines.resize(kept);
            WideText& last = lines[kept - 1];
            // Characters come off the last kept line until it fits, with the mark, within the
            // wider of the widest line and the wrap width; an emptied line just gets the mark.
            while (!last.empty() &&
                   MeasureTextWidth(text_, last + CutMark, font) > std::max(widest, wrapWidth)) {
                last.pop_back();
                // Never half a surrogate pair.
                if (!last.empty() && last.back() >= 0xD800 && last.back() < 0xDC00) last.pop_back();
            }
            last += CutMark;
            widths.clear();
            heights.clear();
            // Measured again so that the sizes below count the mark and leave out the dropped
            // lines.
            widest = MeasureTextLines(text_, font, lines, widths, heights, total, LineGap, WideText());
        }
    }
    shownText_ = JoinTexts(lines, u"\r\n", true);

    // The title spans the text surface's width plus the text's indent from the title.
    const int32_t titleWidth = widest + 2 * edge + (textPos.x - titlePos.x);
    title.window().moveSize(plat::KeepPosition, plat::KeepPosition, titleWidth, plat::KeepSize);
    const int32_t textHeight = total + 2 * edge;
    text_.window().moveSize(plat::KeepPosition, plat::KeepPosition, widest + 2 * edge, textHeight);
    const int32_t boxWidth = titlePos.x + titleWidth + gap + titlePos.x;
    const int32_t boxHeight = textPos.y + textHeight + gap + titlePos.x;

    const int32_t mouseGap = static_cast<int32_t>(10 * f);
    // Beside the mouse: to the right (below) unless that overflows and the other side overflows less.
    auto place = [&](int32_t value, int32_t cursor, int32_t size, int32_t end) {
        if (value == AtMouse) {
            if (cursor + size + mouseGap <= end) return cursor + mouseGap;
            const int32_t overflowBefore = size - cursor;
            const int32_t overflowAfter = cursor + size + mouseGap - end;
            return overflowBefore >= overflowAfter ? cursor + mouseGap : cursor - size;
        }
        return value < 0 ? -value - size : value;
    };
    // The cursor is read only for AtMouse; otherwise the 0 passed is ignored.
    x = place(x, x == AtMouse ? GetCursorXInForm(parentWindow) : 0, boxWidth, room.right);
    y = place(y, y == AtMouse ? GetCursorYInForm(parentWindow) : 0, boxHeight, room.bottom);
    // Inside the part of the parent that the work area shows.
    if (x + boxWidth > room.right) x = room.right - boxWidth;
    if (x < room.left) x = room.left;
    if (y + boxHeight > room.bottom) y = room.bottom - boxHeight;
    if (y < room.top) y = room.top;
    window_.moveSize(x, y, boxWidth, boxHeight);

    text_.clear();
    // Lines are drawn at the fixed inset, each one its measured height plus LineGap below the
    // last.
    int32_t lineTop = TextInset;
    for (int i = 0; i < lines.count(); ++i) {
        text_.textOut(TextInset, lineTop, lines[i]);
        lineTop += heights[i] + LineGap;
    }

    window_.raiseNoActivate();
    window_.show(true);

    // The reading time grows with the joined text's length; if it is 0 the close timer stays
    // stopped, while the mouse timer always starts at FirstMouseCheckMs.
    const auto readingMs = static_cast<int32_t>(shownText_.size()) * ReadingMsPerChar;
    if (readingMs > 0) closeTimer_.setInterval(readingMs);
    mouseTimer_.setInterval(FirstMouseCheckMs);
}

void rg_KorvaneDiShiKuang::ShowAboveControl(const plat::Window& form, const WideText& text,
                                            const WideText& titleText, const plat::Window& control) {
    const plat::Rect rect = GetWindowRectangle(control, 1, 0);
    const plat::Rect formRect = GetWindowRectangle(form, 1, 0);
    // Subtracting the form's border from the left difference gives x in the form's client
    // coordinates.
    const int32_t x = rect.left - formRect.left - GetBorderWidth(form);
    // Negative for a control below the form's top: ShowAt then puts the box's bottom just above it.
    const int32_t y =
        GetCaptionHeight(form) + formRect.top - rect.top + static_cast<int32_t>(2 * plat::DpiScale());
    // Example: form top 100, control top 300, caption 30, scale 1: y = 30 + 100 - 300 + 2 = -168,
    // so the box's bottom lands at 168, 2 pixels above the control.
    ShowAt(form, text, titleText, x, y);
}

void rg_KorvaneDiShiKuang::Hide() {
    if (window_.exists()) window_.show(false);
}

int32_t rg_KorvaneDiShiKuang::onTitleClicked(ObjectBase* /*sender*/, int32_t /*extra*/, int32_t /*x*/,
                                             int32_t /*y*/) {
    Hide();
    return 0;
}

bool rg_KorvaneDiShiKuang::onMouse(const plat::Window& window, const plat::MouseEvent& event) {
    // Only a left release on the box or its text surface hides it; events of other windows return
    // false.
    if (event.action != plat::MouseAction::LeftUp) return false;
    if (!(window == window_) && !(window == text_.window())) return false;
    Hide();
    return true;
}

// Each timer stops only itself: after one hid the box the other runs on until its own rule
// stops it, and ShowAt stops both first.
void rg_KorvaneDiShiKuang::onTimer(const plat::Window& window, int /*timerId*/) {
    if (window == mouseTimer_.window()) {
        plat::OutsideWorld& outside = plat::Outside();
        (void)outside.asyncKeyDown(plat::vk::LeftButton);
        // The mouse timer hides the box when the left button is down as it fires.
        if (outside.asyncKeyDown(plat::vk::LeftButton)) {
            mouseTimer_.setInterval(0);
            Hide();
        } else if (mouseTimer_.interval() != MouseCheckMs) {
            mouseTimer_.setInterval(MouseCheckMs);
        }
        return;
    }
    if (window == closeTimer_.window()) {
        // An answer of 0 hides the box; any other answer keeps it open and asks again every
        // StayOpenMs.
        if (StayOpenQuery.fire(this) == 0) {
            closeTimer_.setInterval(0);
            Hide();
        } else if (closeTimer_.interval() != StayOpenMs) {
            closeTimer_.setInterval(StayOpenMs);
        }
    }
}
