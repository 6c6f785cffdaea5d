#pragma once
#include <cstdint>

#include "platform/window.h"
#include "util/event_slot.h"
#include "util/object_base.h"
#include "widgets/scroll_bar.h"

// Shows part of a larger content control and scrolls it with two scroll bars. The content
// (`Container`) is an ordinary child of the box's window that the owner creates and sets; scrolling
// moves its left or top edge into negative coordinates. The box does not watch sizes: its owner
// calls UpdateScrollBars whenever the content or the box changes size.
//
// Every message its window receives reaches the owner through AnyMessage, also one sent from
// another thread; a wheel notch that no child took arrives as WheelMessage (WM_MOUSEWHEEL) with the Win32
// wParam (delta in the high word, mouse-key flags in the low word) and the screen point as lParam.
class rg_KorvaneGunDongKuang : public Generated<rg_KorvaneGunDongKuang>, public plat::WindowListener {
public:
    static constexpr int HorizontalBarId = 101;
    static constexpr int VerticalBarId = 102;
    static constexpr int BarThickness = 19;  // design pixels
    static constexpr uint32_t WheelMessage = 522;

    // The content's window; set directly by the owner.
    plat::Window Container;
    rg_KorvaneGunDongTiao1 horizontalBar;
    rg_KorvaneGunDongTiao1 verticalBar;
    QUORELLA_OBJECT(rg_KorvaneGunDongKuang, horizontalBar, verticalBar)

    rg_KorvaneGunDongKuang();
    // A copy carries the content reference and the bars' values, no windows.
    rg_KorvaneGunDongKuang(const rg_KorvaneGunDongKuang& other);
    rg_KorvaneGunDongKuang& operator=(const rg_KorvaneGunDongKuang& other);
    ~rg_KorvaneGunDongKuang() override;
    bool assignFrom(const ObjectBase& other) override;

    // Makes the box's window (600 x 420 design pixels for a size below 0) with both bars hidden.
    bool Create(const plat::Window& parent, int x, int y, int width, int height, int id);
    void Destroy();
    [[nodiscard]] plat::Window& window() { return window_; }
    [[nodiscard]] bool WindowExists() const { return window_.exists(); }

    // The content; without one the user is told so ("容器指针为空") and an empty handle returned.
    [[nodiscard]] plat::Window GetContainer();
    // Decides which bars the content needs, sets their ranges, places and shows or hides them.
    void UpdateScrollBars();
    // Both bars' PositionChanged: position 1 shows the content's top left corner.
    int32_t OnBarPositionChanged(ObjectBase* sender, int32_t extra, int32_t position);

    // handler(target, box, extra, message, wParam, lParam); its result is the message's result.
    EventSlot<int32_t, intptr_t, intptr_t> AnyMessage;

protected:
    bool onWheel(const plat::Window& window, const plat::WheelEvent& event) override;
    intptr_t onMessage(const plat::Window& window, uint32_t message, uintptr_t wParam,
                       intptr_t lParam) override;

private:
    // Pixels the content moves per bar position.
    [[nodiscard]] int32_t unitPixels(const rg_KorvaneGunDongTiao1& bar) const;
    void applyBar(rg_KorvaneGunDongTiao1& bar, bool needed, int32_t contentLength, int32_t range,
                  int32_t clientW, int32_t clientH);

    plat::Window window_;
    OwnEventReceiver events_;
};
