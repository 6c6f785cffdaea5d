#pragma once
#include <cstdint>

#include "platform/window.h"
#include "util/event_slot.h"
#include "util/object_base.h"
#include "widgets/clock.h"
#include "widgets/member_handles.h"

// Tells its owner when the mouse comes onto one of the controls it watches and when it leaves, for
// controls that report mouse moves but have no leave notice. The owner feeds it every mouse move
// (Track); it keeps one tracked control and polls the cursor every 50 ms for the leave.
// A control is named by its window.
class rg_KorvaneYiRuYiChuShiJianLei : public Generated<rg_KorvaneYiRuYiChuShiJianLei> {
public:
    static constexpr int32_t PollMs = 50;

    // Mouse position in the tracked control's client area and the cursor's screen position at
    // the last (re)start of tracking: the leave test measures the cursor's movement since then.
    int32_t trackX = 0;
    int32_t trackY = 0;
    int32_t cursorX = 0;
    int32_t cursorY = 0;
    rg_KorvaneShiZhongLei clock;
    WindowReference trackedControl;
    // Passed with both events; 0 whenever tracking starts.
    int32_t tag = 0;
    // Added to the tracked control's size for the leave test.
    int32_t extraHeight = 0;
    int32_t extraWidth = 0;
    // The tracked control's position in its parent when recorded: a control moved under a
    // resting cursor re-bases the test instead of leaving.
    int32_t controlLeft = 0;
    int32_t controlTop = 0;
    int32_t active = 0;
    // Set while a switch to another control fires MouseLeft.
    int32_t busy = 0;
    QUORELLA_OBJECT(rg_KorvaneYiRuYiChuShiJianLei, trackX, trackY, cursorX, cursorY, clock, trackedControl,
                    tag, extraHeight, extraWidth, controlLeft, controlTop, active, busy)

    rg_KorvaneYiRuYiChuShiJianLei();
    rg_KorvaneYiRuYiChuShiJianLei(const rg_KorvaneYiRuYiChuShiJianLei& other);
    rg_KorvaneYiRuYiChuShiJianLei& operator=(const rg_KorvaneYiRuYiChuShiJianLei& other);
    ~rg_KorvaneYiRuYiChuShiJianLei() override;

    // handler(receiver, detector, extra, control, control, tag), in this order of declaration.
    EventSlot<plat::Window, plat::Window, int32_t> MouseLeft;
    EventSlot<plat::Window, plat::Window, int32_t> MouseEntered;

    // From the owner's mouse-move handler, with the control that reported the move and the
    // position in its client area. 1 when tracking (re)started for a new control.
    int32_t Track(const plat::Window& control, int32_t x, int32_t y);

    // Every stream member (the clock's settings included), not the event bindings.
    void CopyMembers(const rg_KorvaneYiRuYiChuShiJianLei& other);
    // Silences the detector: no event reaches the owner afterwards, the clock stops.
    void Destroy();

private:
    int32_t onClockTick(ObjectBase* sender, int32_t extra);

    OwnEventReceiver events_;
};
