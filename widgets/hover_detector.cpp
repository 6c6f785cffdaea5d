/*
 * Tracks at most one control at a time. Track, called from the owner on every mouse move, starts
 * tracking when the clock is stopped or another control reports the move: it fires MouseLeft for
 * the control tracked before, records the start positions, arms the 50 ms clock and fires
 * MouseEntered. Later calls for the same control only re-base the positions when the control has
 * moved. onClockTick fires MouseLeft once the cursor's projected position falls outside the
 * control, then stops the clock and forgets the control. Destroy, also run by the destructor,
 * silences everything.
 */
#include "widgets/hover_detector.h"

#include "platform/outside_world.h"

rg_KorvaneYiRuYiChuShiJianLei::rg_KorvaneYiRuYiChuShiJianLei() {
    // The copy constructor delegates here, so each copy binds the tick to itself; CopyMembers
    // never copies bindings.
    clock.Tick.bind(&rg_KorvaneYiRuYiChuShiJianLei::onClockTick, events_.get(this));
}

rg_KorvaneYiRuYiChuShiJianLei::rg_KorvaneYiRuYiChuShiJianLei(const rg_KorvaneYiRuYiChuShiJianLei& other)
    : rg_KorvaneYiRuYiChuShiJianLei() {
    CopyMembers(other);
}

rg_KorvaneYiRuYiChuShiJianLei& rg_KorvaneYiRuYiChuShiJianLei::operator=(
    const rg_KorvaneYiRuYiChuShiJianLei& other) {
    CopyMembers(other);
    return *this;
}

rg_KorvaneYiRuYiChuShiJianLei::~rg_KorvaneYiRuYiChuShiJianLei() {
    Destroy();
}

void rg_KorvaneYiRuYiChuShiJianLei::CopyMembers(const rg_KorvaneYiRuYiChuShiJianLei& other) {
    // allMembers covers every stream member, the clock's settings and the tracked control
    // included.
    if (this != &other) allMembers() = other.allMembers();
}

void rg_KorvaneYiRuYiChuShiJianLei::Destroy() {
    events_.detach();
    MouseLeft.unbind();
    MouseEntered.unbind();
    clock.SetInterval(0);
    clock.Tick.unbind();
}

int32_t rg_KorvaneYiRuYiChuShiJianLei::Track(const plat::Window& control, int32_t x, int32_t y) {
    // Set on every call, even one ignored because a switch is still in progress.
    active = 1;
    // A Track call made from inside the MouseLeft handler of a switch is ignored and returns 0.
    if (busy) return 0;
    // The clock is at 0 after a leave or Destroy, so the next move always starts tracking afresh.
    if (clock.interval <= 0 || !(trackedControl.window == control)) {
        const plat::Point cursor = plat::Outside().cursorPos();
        if (trackedControl.isSet()) {
            // busy stays set through the old control's MouseLeft handler and the new setup, until
            // just before MouseEntered.
            busy = 1;
            cursorX = cursor.x;
            cursorY = cursor.y;
            const plat::Window old = trackedControl.window;
            MouseLeft.fire(this, old, old, tag);
        } else {
            cursorX = cursor.x;
            cursorY = cursor.y;
        }
        const plat::Point position = control.posInParent();
        controlLeft = position.x;
        controlTop = position.y;
        trackX = x;
        trackY = y;
        // MouseEntered always carries 0; MouseLeft carries whatever tag holds by then.
        tag = 0;
        trackedControl.window = control;
        clock.SetInterval(PollMs);
        busy = 0;
        MouseEntered.fire(this, control, control, 0);
        return 1;
    }
    const plat::Point position = control.posInParent();
    // Same control and same position: nothing to re-base.
    if (position.x == controlLeft && position.y == controlTop) return 0;
    controlLeft = position.x;
    controlTop = position.y;
    trackX = x;
    trackY = y;
    const plat::Point cursor = plat::Outside().cursorPos();
    cursorX = cursor.x;
    cursorY = cursor.y;
    return 0;
}

// The leave test: the cursor's movement since tracking started, added to the position then, must
// stay inside the control's window rectangle widened by the extra sizes.
int32_t rg_KorvaneYiRuYiChuShiJianLei::onClockTick(ObjectBase* sender, int32_t /*extra*/) {
    // Ticks are ignored while a switch is under way or when they come from another sender.
    if (busy || sender != &clock) return 0;
    const plat::Point cursor = plat::Outside().cursorPos();
    // Example: tracking began at trackX 5 with the cursor at screen x 100; the cursor is now at
    // 130, so px is 35, which is past 29 for a 30-pixel-wide control with extraWidth 0, so the
    // mouse has left.
    const int32_t px = trackX + (cursor.x - cursorX);
    const int32_t py = trackY + (cursor.y - cursorY);
    const plat::Rect rect =
        trackedControl.window.exists() ? trackedControl.window.windowRect() : plat::Rect{};
    if (px >= 0 && px <= rect.width() + extraWidth - 1 && py >= 0 && py <= rect.height() + extraHeight - 1)
        return 0;
    // The clock is stopped and the control forgotten before firing, so a Track call from the
    // handler starts new tracking and fires no second MouseLeft.
    active = 0;
    clock.SetInterval(0);
    const plat::Window left = trackedControl.window;
    trackedControl.clear();
    MouseLeft.fire(this, left, left, tag);
    return 0;
}
