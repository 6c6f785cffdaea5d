#pragma once
#include <cstdint>

#include "util/byte_buffer.h"
#include "util/containers.h"
#include "util/event_slot.h"
#include "widgets/control_frame.h"
#include "widgets/member_handles.h"

// The owner-drawn scroll bar: an end box at each end (as long as the bar is thick), the track
// between them and the thumb on it; no arrows. Positions run from 1 to Maximum and are reported
// through PositionChanged after each drawing. Everything is drawn on the hidden back surface (101)
// and copied in one piece to the visible surface (103); the timer child (102) polls the left
// button while a press lasts.
class rg_KorvaneGunDongTiao1 : public Generated<rg_KorvaneGunDongTiao1, ControlFrame> {
public:
    enum Part : int32_t { PartNone = 0, PartFirstBox = 1, PartSecondBox = 2, PartThumb = 3 };
    static constexpr int32_t PollMs = 30;
    static inline const WideText TipText = u"单击空白处可以定位该位置，右击方框可以定位到开头或末尾";

    // Positions moved by a left click on an end box.
    int32_t Step = 1;
    // 0 horizontal; owners set it directly, then call MeasureTrack and Refresh(0, 0, 0).
    int32_t Vertical = 0;
    int32_t Maximum = 100;
    // Owners read it directly; out-of-range values are clamped at the next drawing.
    int32_t Position = 1;
    int32_t reportedPosition = 0;
    int32_t dragTarget = 0;
    // Track pixels per position step; 0 when the thumb cannot move.
    double pixelsPerStep = 0.0;
    int32_t polling = 0;
    // The cursor's screen coordinate along the bar and Position at the press.
    int32_t pressCoordinate = 0;
    int32_t pressPosition = 0;
    int32_t thumbLength = 0;
    int32_t thumbStart = 0;
    int32_t pressedPart = PartNone;
    int32_t thickness = 0;
    int32_t length = 0;
    int32_t lastDragCoordinate = 0;
    int32_t thumbPressed = 0;
    // Taken around the position writes of SetPosition and the wheel; shared with copies.
    SharedCriticalSection PositionLock;
    // Design pixels per position unit of the fixed-unit thumb rule.
    int32_t UnitSize = 5;
    // Units the scrolled content holds; 0 selects the fixed-unit thumb rule.
    int32_t Total = 0;
    // Pending refresh requests, each the hot part and the pressed flag as two int32 values.
    ValueArray<ByteBuffer> refreshQueue;
    int32_t queueBusy = 0;
    SharedCriticalSection queueLock;
    // While 0 every refresh request is dropped.
    int32_t RedrawEnabled = 1;
    QUORELLA_OBJECT_DERIVED(rg_KorvaneGunDongTiao1, ControlFrame, Step, Vertical, Maximum, Position,
                            reportedPosition, dragTarget, pixelsPerStep, polling, pressCoordinate,
                            pressPosition, thumbLength, thumbStart, pressedPart, thickness, length,
                            lastDragCoordinate, thumbPressed, PositionLock, UnitSize, Total, refreshQueue,
                            queueBusy, queueLock, RedrawEnabled)

    rg_KorvaneGunDongTiao1();
    ~rg_KorvaneGunDongTiao1() override;

    // handler(receiver, bar, extra, position).
    EventSlot<int32_t> PositionChanged;
    // handler(receiver, bar, extra, x, y, key flags), in the visible surface's client pixels.
    EventSlot<int32_t, int32_t, uint32_t> MouseDown;
    EventSlot<int32_t, int32_t, uint32_t> MouseUp;
    // handler(receiver, bar, extra): the left button was found released after a press on the thumb.
    EventSlot<> ThumbReleased;

    void SetPosition(int32_t position);
    void SetTotal(int32_t units);
    void SetMaximum(int32_t maximum);
    // Length and thickness from the back surface's window (0 without a window).
    void MeasureTrack();
    // hotPart: a Part; pressed draws a hot end box pressed; immediate 0 queues the request.
    void Refresh(int32_t hotPart, int32_t pressed, int32_t immediate);

protected:
    void Paint(rg_painter& face) override;
    void OnCreated() override;
    void OnResized(int width, int height) override;
    bool OnSurfaceMouse(const plat::MouseEvent& event) override;
    bool OnSurfaceWheel(const plat::WheelEvent& event) override;
    void OnTimerTick() override;
    void OnEnabledChanged() override;

private:
    void drawNow(int32_t hotPart, int32_t pressed);
    void drainQueue();
    void leftDown(const plat::MouseEvent& event);
    void rightDown(const plat::MouseEvent& event);
    // The cursor's screen coordinate along the bar.
    int32_t cursorAlongBar() const;
    // A rectangle given along and across the bar.
    void barRect(rg_painter& face, int along1, int across1, int along2, int across2) const;
    void barLine(rg_painter& face, int along, int across1, int across2) const;
};
