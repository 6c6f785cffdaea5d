#pragma once
#include <cstdint>
#include <vector>

#include "platform/font.h"
#include "platform/window.h"
#include "util/containers.h"
#include "util/event_slot.h"
#include "util/object_base.h"
#include "widgets/control_position.h"

// Groups existing child controls of one parent without being a window itself. It records each
// control's rectangle once, then scrolls the group vertically and, with Proportional set, stretches
// it to a new width by rescaling every left edge and width from the recorded rectangles, so that
// repeated resizing never accumulates rounding errors. An optional host is kept over the bounds.
//
// Controls and the host are window references, never owned; the recorded controls must outlive
// their records. Streams carry the values only (window references belong to one run).
class rg_KorvaneXuNiRongQiLei : public Generated<rg_KorvaneXuNiRongQiLei> {
public:
    static constexpr int32_t Unset = rg_KorvaneZuJianWeiZhiLei::UnsetPosition;

    std::vector<plat::Window> children;  // in recording order
    rg_KorvaneZuJianWeiZhiLei bounds;    // in the parent's client coordinates
    ValueArray<rg_KorvaneZuJianWeiZhiLei> childRecords;
    rg_KorvaneZuJianWeiZhiLei referenceBounds;  // the base of proportional layout
    TextArray fontTexts;
    int32_t rightEdge = Unset;
    int32_t bottomEdge = Unset;
    int32_t hostOffsetX = 0;
    int32_t hostOffsetY = 0;
    int32_t hostExtraWidth = 0;
    int32_t hostExtraHeight = 0;
    plat::Window Host;
    // When set, the next relayout clears it instead of firing LaidOut.
    int32_t skipNextLaidOut = 0;
    int32_t spare1 = 0;
    int32_t Proportional = 0;
    int32_t spare2 = 0;
    // handler(target, container, extra): fired at the end of every relayout.
    EventSlot<> LaidOut;
    QUORELLA_OBJECT(rg_KorvaneXuNiRongQiLei, bounds, childRecords, referenceBounds, fontTexts, rightEdge,
                    bottomEdge, hostOffsetX, hostOffsetY, hostExtraWidth, hostExtraHeight, skipNextLaidOut,
                    spare1, Proportional, spare2)

    rg_KorvaneXuNiRongQiLei() { Construct(); }

    // Copies, compares and resets the window references as well.
    bool assignFrom(const ObjectBase& other) override;
    [[nodiscard]] bool equals(const ObjectBase& other) const override;
    void resetToDefault() override;

    void Construct();
    // Forgets every control; bounds, reference bounds and edges become unset.
    void Clear();
    // Records one control; an empty font text takes the font its window reports.
    void AddChild(const plat::Window& control, const WideText& fontText);
    // The current bounds become the reference of proportional layout; places the host.
    void ResetLayout();
    // Records every control again from its window, then ResetLayout.
    void Rescan();
    // Moves the group so that the host's top is at `top` (Unset: keep), then applies `width` as
    // Relayout does (-1: keep). `left` is not used.
    void ScrollTo(int32_t left, int32_t top, int32_t width);
    // Applies the width the host is to have (-1: keep the bounds' width).
    void Relayout(int32_t width);

private:
    void placeHost();
};

// The description text (face, point size, flags) of a font a window reports.
[[nodiscard]] WideText DescribeFont(const plat::FontSpec& font);
