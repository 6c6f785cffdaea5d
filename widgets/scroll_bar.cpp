/*
 * Draws and runs a custom scroll bar whose Position goes from 1 to Maximum, with an end box at
 * each side and a thumb between them. Setters and input change Position and call Refresh, which
 * queues (hot part, pressed) requests and drains them through drawNow. drawNow paints the face,
 * copies it to the surface, clamps Position, fires PositionChanged and stores thumbStart,
 * thumbLength and pixelsPerStep. The mouse and timer handlers hit-test with those stored values,
 * which come from the last drawn frame. A left press on the thumb or an end box starts the timer,
 * which polls the left button to drag the thumb and to notice the release.
 */
#include "widgets/scroll_bar.h"

#include <cmath>
#include <mutex>

#include "platform/outside_world.h"
#include "util/system_hooks.h"
#include "widgets/window_helpers.h"

namespace {

constexpr plat::ColourRef BarBackground = 0xECECEC;
constexpr plat::ColourRef BoxFill = 0xEEF5FF;
constexpr plat::ColourRef PartPen = 0xB99D7F;
constexpr plat::ColourRef HotPen = 0x8050FF;
constexpr plat::ColourRef DisabledPen = 0xC0C0C0;
// The thumb's corner ellipse, in pixels at every scale.
constexpr int ThumbCorner = 5;

// Half away from zero; values within 1e-6 of zero stay 0 and 1e-6 tips a fraction just below one
// half over it.
int32_t roundHalfAway(double value) {
    // Example: 7.5 becomes 8 and -7.5 becomes -8. 7.4999995 also becomes 8 because of the 1e-6
    // tip.
    if (std::fabs(value) < 1e-6) return 0;
    const double magnitude = std::fabs(value);
    const double whole = std::floor(magnitude);
    const int32_t rounded = static_cast<int32_t>(whole) + (magnitude - whole + 1e-6 >= 0.5 ? 1 : 0);
    return value < 0 ? -rounded : rounded;
}

// (int)r when r is whole, else (int)(r + 1): between -1 and 0 this gives 0.
int32_t ceilOf(double r) {
    const int32_t truncated = static_cast<int32_t>(r);
    return r == static_cast<double>(truncated) ? truncated : static_cast<int32_t>(r + 1);
}

ByteBuffer requestBytes(int32_t hotPart, int32_t pressed) {
    // The buffer holds the hot part and then the pressed flag, four bytes each. drainQueue reads
    // them back with int32At at offsets 0 and 4, and a buffer too short gives 0.
    ByteBuffer bytes;
    bytes.appendInt32(hotPart);
    bytes.appendInt32(pressed);
    return bytes;
}

int32_t int32At(const ByteBuffer& bytes, int offset) {
    int32_t value = 0;
    if (bytes.length() >= offset + 4) std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

}  // namespace

rg_KorvaneGunDongTiao1::rg_KorvaneGunDongTiao1()
    : Generated(500, 350, FrameLayout{FaceId, SurfaceId, TimerId, plat::DrawingSurface::Mode::Persistent}) {}

rg_KorvaneGunDongTiao1::~rg_KorvaneGunDongTiao1() {
    // Handlers are dropped and queued requests cleared, so nothing more is fired or drawn for this
    // object.
    detachEvents();
    PositionChanged.unbind();
    MouseDown.unbind();
    MouseUp.unbind();
    ThumbReleased.unbind();
    refreshQueue.clear();
}

void rg_KorvaneGunDongTiao1::SetPosition(int32_t position) {
    {
        std::lock_guard g(PositionLock);
        Position = position;
    }
    // Position is not clamped here. drawNow clamps it to 1 to Maximum, and PositionChanged then
    // reports the clamped value.
    Refresh(PartNone, 0, 0);
}

void rg_KorvaneGunDongTiao1::SetTotal(int32_t units) {
    if (units == Total) return;
    Total = units;
    Refresh(PartNone, 0, 0);
}

void rg_KorvaneGunDongTiao1::SetMaximum(int32_t maximum) {
    if (maximum == Maximum) return;
    Maximum = maximum;
    Refresh(PartNone, 0, 0);
}

void rg_KorvaneGunDongTiao1::MeasureTrack() {
    const plat::Window& back = face().window();
    if (!back.exists()) {
        length = thickness = 0;
        return;
    }
    const plat::Rect rect = back.windowRect();
    length = Vertical ? rect.height() : rect.width();
    thickness = Vertical ? rect.width() : rect.height();
}

void rg_KorvaneGunDongTiao1::Refresh(int32_t hotPart, int32_t pressed, int32_t immediate) {
    if (RedrawEnabled == 0) return;
    if (immediate != 0) {
        drawNow(hotPart, pressed);
        return;
    }
    // Handlers of other windows may run here.
    ProcessPendingMessages();
    refreshQueue.add(requestBytes(hotPart, pressed));
    if (!queueBusy) drainQueue();
}

// Requests added while one is drawn (by handlers running inside the drawing) are drawn by this
// loop; equal requests are drawn once.
void rg_KorvaneGunDongTiao1::drainQueue() {
    while (!refreshQueue.empty()) {
        std::lock_guard g(queueLock);
        if (queueBusy) return;
        queueBusy = 1;
        const ByteBuffer request = refreshQueue.front();
        // Example: with the queue (0,0), (2,1), (0,0), the later (0,0) is removed before drawing.
        // The front is drawn and then removed, and the next pass draws (2,1).
        for (int i = static_cast<int>(refreshQueue.size()) - 1; i >= 1; --i) {
            if (refreshQueue[i] == request) refreshQueue.removeAt(i);
        }
        drawNow(int32At(request, 0), int32At(request, 4));
        if (!refreshQueue.empty()) refreshQueue.removeAt(0);
        queueBusy = 0;
    }
}

// Takes coordinates along and across the bar and swaps them for a vertical bar, so one drawing
// routine serves both orientations.
void rg_KorvaneGunDongTiao1::barRect(rg_painter& face, int along1, int across1, int along2,
                                     int across2) const {
    if (Vertical)
        face.rectangle(across1, along1, across2, along2);
    else
        face.rectangle(along1, across1, along2, across2);
}

void rg_KorvaneGunDongTiao1::barLine(rg_painter& face, int along, int across1, int across2) const {
    if (Vertical)
        face.line(across1, along, across2, along);
    else
        face.line(along, across1, along, across2);
}

void rg_KorvaneGunDongTiao1::drawNow(int32_t hotPart, int32_t pressed) {
    rg_painter& back = face();
    // Disabled, no part is hot and every line is grey.
    const bool disabled = DrawnState() == StateDisabled;
    if (disabled) hotPart = PartNone;
    const plat::ColourRef partPen = disabled ? DisabledPen : PartPen;
    const int32_t L = length;
    const int32_t T = thickness;
    back.setBackground(BarBackground);
    back.clear();
    back.setBrush(BoxFill);

    for (int32_t box = PartFirstBox; box <= PartSecondBox; ++box) {
        const int32_t at = box == PartFirstBox ? 0 : L - T;
        const bool hot = box == hotPart;
        back.setPen(hot ? HotPen : partPen);
        barRect(back, at, 0, at + T, T);
        auto inset = [&](int32_t d) { barRect(back, at + d, d, at + T - d, T - d); };
        // Example with T = 17: a pressed hot box gets insets 2, 4 and 6 (17 / 2.66 is 6.39), and
        // any other box gets one inset of 3.
        if (hot && pressed) {
            inset(T / 8);
            inset(T / 4);
            inset(static_cast<int32_t>(T / 2.66));
        } else {
            inset(static_cast<int32_t>(T / 5.33));
        }
    }

    // The track is the length between the two end boxes, less one pixel beside each.
    const int32_t track = L - (2 * T + 2);
    if (Total > Maximum) {
        // Example: L = 200 and T = 17 give a track of 164. With Total 100 and Maximum 20, the
        // thumb is 164 / 100 * 80 = 131, and pixelsPerStep is (164 - 131) / 19, about 1.737.
        thumbLength = static_cast<int32_t>(static_cast<double>(track) / Total * (Total - Maximum));
    } else {
        thumbLength = track - Maximum * ScaleByDpi(UnitSize);
    }
    if (thumbLength < T) thumbLength = T;
    // Below two positions or with no room to move the thumb stands still at the start.
    pixelsPerStep = (Maximum < 2 || track <= thumbLength)
                        ? 0.0
                        : static_cast<double>(track - thumbLength) / (Maximum - 1);
    if (Position < 1) Position = 1;
    if (Position > Maximum) Position = Maximum;

    // Continuing the example, Position 10 puts the thumb at 18 + roundHalfAway(9 * 1.737 = 15.63)
    // = 34.
    thumbStart = T + 1 + roundHalfAway((Position - 1) * pixelsPerStep);
    const plat::ColourRef thumbPen = hotPart == PartThumb ? HotPen : partPen;
    back.setPen(thumbPen);
    if (Vertical)
        back.roundRect(0, thumbStart, T, thumbStart + thumbLength, ThumbCorner, ThumbCorner);
    else
        back.roundRect(thumbStart, 0, thumbStart + thumbLength, T, ThumbCorner, ThumbCorner);

    const int32_t centre = thumbStart + thumbLength / 2;
    if (thumbLength > 10) {
        for (const int32_t offset : {-4, -2, 0, 2, 4}) barLine(back, centre + offset, 0, T);
    } else {
        barLine(back, centre - 1, 0, T);
        barLine(back, centre, 0, T);
    }

    back.copyTo(surface());

    // PositionChanged fires once for each change seen at draw time, including changes made by
    // clamping.
    if (Position != reportedPosition) {
        reportedPosition = Position;
        PositionChanged.fire(this, Position);
    }
}

// The frame's own redraw only shows the last frame again: the bar draws through Refresh.
void rg_KorvaneGunDongTiao1::Paint(rg_painter& /*face*/) {}

void rg_KorvaneGunDongTiao1::OnEnabledChanged() {
    // The bar is drawn immediately, but only after MeasureTrack has given a non-zero size.
    if (!WindowExists() || length <= 0 || thickness <= 0) return;
    Refresh(PartNone, 0, 1);
}

void rg_KorvaneGunDongTiao1::OnCreated() {
    face().window().setToolTip(TipText);
    surface().window().setToolTip(TipText);
}

void rg_KorvaneGunDongTiao1::OnResized(int /*width*/, int /*height*/) {
    // drawNow's thumb geometry depends on length and thickness, so they are measured before the
    // redraw is queued.
    MeasureTrack();
    Refresh(PartNone, 0, 0);
}

int32_t rg_KorvaneGunDongTiao1::cursorAlongBar() const {
    const plat::Point cursor = plat::Outside().cursorPos();
    // The coordinates are screen coordinates. Callers use only differences from pressCoordinate,
    // so the origin cancels out.
    return Vertical ? cursor.y : cursor.x;
}

bool rg_KorvaneGunDongTiao1::OnSurfaceMouse(const plat::MouseEvent& event) {
    switch (event.action) {
        case plat::MouseAction::LeftDown:
        case plat::MouseAction::LeftDouble:  // a quick second click steps again
            leftDown(event);
            return true;
        case plat::MouseAction::LeftUp:
            // A left release only fires MouseUp. The drag and the pressed look end when the timer
            // sees the button up.
            MouseUp.fire(this, event.position.x, event.position.y, event.keyFlags);
            return true;
        case plat::MouseAction::RightDown:
        case plat::MouseAction::RightDouble:
            rightDown(event);
            return true;
        case plat::MouseAction::RightUp:
            pressedPart = PartNone;
            Refresh(PartNone, 0, 0);
            return true;
        default:
            return false;
    }
}

void rg_KorvaneGunDongTiao1::leftDown(const plat::MouseEvent& event) {
    const int32_t c = Vertical ? event.position.y : event.position.x;
    const int32_t T = thickness;
    bool startPoll = false;
    // c is in surface coordinates. Example with T = 17 and length 200: c = 10 hits the first box
    // and moves Position back by Step.
    if (c < T || c > length - T) {
        pressedPart = c < T ? PartFirstBox : PartSecondBox;
        Position += pressedPart == PartFirstBox ? -Step : Step;
        Refresh(pressedPart, 1, 0);
        startPoll = true;
    } else if (c < thumbStart || c > thumbStart + thumbLength) {
        pressedPart = PartNone;
        if (pixelsPerStep > 0) {
            const int32_t from = c < thumbStart ? c - T - 1 : c - T - thumbLength - 1;
            // A track click jumps by its distance from the thumb. Example: c = 180 with thumbStart
            // 34 and thumbLength 131 gives from = 31, so Position becomes ceilOf(31 / 1.737) = 18,
            // and drawNow clamps it.
            Position = ceilOf(from / pixelsPerStep);
        }
        Refresh(PartNone, 0, 0);
    } else {
        pressedPart = PartThumb;
        thumbPressed = 1;
        startPoll = true;
    }
    if (startPoll) {
        pressCoordinate = cursorAlongBar();
        pressPosition = Position;
        polling = 1;
        // Setting 0 first stops any running poll before it is started again.
        timer().setInterval(0);
        timer().setInterval(PollMs);
    }
    MouseDown.fire(this, event.position.x, event.position.y, event.keyFlags);
}

void rg_KorvaneGunDongTiao1::rightDown(const plat::MouseEvent& event) {
    const int32_t c = Vertical ? event.position.y : event.position.x;
    if (c < thickness) {
        pressedPart = PartFirstBox;
        Position = 1;
    } else if (c > length - thickness) {
        pressedPart = PartSecondBox;
        Position = Maximum;
    }
    Refresh(pressedPart, 1, 0);
}

bool rg_KorvaneGunDongTiao1::OnSurfaceWheel(const plat::WheelEvent& event) {
    // Integer division makes each full 120 of delta one notch, so a delta below 120 moves nothing.
    // A positive delta lowers Position: 240 subtracts 2.
    const int32_t notches = event.delta / 120;
    {
        std::lock_guard g(PositionLock);
        Position -= notches;
    }
    Refresh(PartNone, 0, 0);
    return true;
}

void rg_KorvaneGunDongTiao1::OnTimerTick() {
    plat::OutsideWorld& outside = plat::Outside();
    (void)outside.asyncKeyDown(plat::vk::LeftButton);
    // The first read's result is discarded, and only the second decides whether the left button is
    // held.
    const bool down = outside.asyncKeyDown(plat::vk::LeftButton);
    if (!down) {
        timer().setInterval(0);
        polling = 0;
        if (thumbPressed) {
            thumbPressed = 0;
            ThumbReleased.fire(this);
        }
        pressedPart = PartNone;
        Refresh(PartNone, 0, 0);
        return;
    }
    // A held end box does not repeat; only the thumb follows the cursor.
    if (!polling || pressedPart != PartThumb) return;
    const int32_t cursor = cursorAlongBar();
    if (cursor != lastDragCoordinate) lastDragCoordinate = cursor;
    if (pixelsPerStep <= 0) return;
    const int32_t delta = cursor - pressCoordinate;
    // Steps are counted from the press, not from the last tick. Example: with pixelsPerStep 1.737,
    // a cursor 5 past the press gives ceilOf(2.88) = 3 steps, so pressPosition 10 becomes 13.
    const int32_t steps = ceilOf(std::abs(delta) / pixelsPerStep);
    int32_t target = delta > 0 ? pressPosition + steps : pressPosition - steps;
    if (target > Maximum) target = Maximum;
    if (target < 1) target = 1;
    dragTarget = target;
    if (target != Position) {
        Position = target;
        Refresh(PartThumb, 1, 0);
    }
}
