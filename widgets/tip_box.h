#pragma once
#include <cstdint>
#include <memory>

#include "platform/application.h"
#include "platform/drawing_surface.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "util/event_slot.h"
#include "util/object_base.h"
#include "util/wide_text.h"
#include "widgets/heading_label.h"
#include "widgets/member_handles.h"

// A small bordered panel with a title and a wrapped text, shown inside a form next to the mouse or
// above a control. It hides itself after a reading time that grows with the text (unless its
// owner answers StayOpenQuery), on any left button press, when clicked and when the program loses
// the pointer or the activation. Its window is a child
// (65535) of the form it was last shown in, made at the first show and kept.
class rg_KorvaneDiShiKuang : public Generated<rg_KorvaneDiShiKuang>, public plat::WindowListener {
public:
    static constexpr int BoxId = 65535;
    static constexpr int TitleId = 101;
    static constexpr int TextId = 102;
    static constexpr int CloseTimerId = 103;
    static constexpr int MouseTimerId = 104;
    static constexpr int DesignWidth = 568;
    static constexpr int DesignHeight = 183;
    static constexpr plat::ColourRef BackColour = 0xEAFFEA;
    static constexpr plat::ColourRef TextColour = 0x008000;
    // x or y of ShowAt: place the box near the mouse.
    static constexpr int32_t AtMouse = static_cast<int32_t>(0x80000000u);
    // Reading time per shown character (a line break counts 2).
    static constexpr int32_t ReadingMsPerChar = 130;
    static constexpr int32_t StayOpenMs = 1000;
    static constexpr int32_t FirstMouseCheckMs = 500;
    static constexpr int32_t MouseCheckMs = 50;
    static inline const WideText DefaultTitle = u"信息";

    rg_KorvaneBiaoQian3 title;
    // Upper bound of the wrap width before display scaling.
    int32_t maxWidth = 1000;
    // The container the box was last shown in.
    WindowReference parent;
    QUORELLA_OBJECT(rg_KorvaneDiShiKuang, title, maxWidth, parent)

    rg_KorvaneDiShiKuang();
    rg_KorvaneDiShiKuang(const rg_KorvaneDiShiKuang& other);
    rg_KorvaneDiShiKuang& operator=(const rg_KorvaneDiShiKuang& other);
    ~rg_KorvaneDiShiKuang() override;

    // handler(receiver, box, extra) -> non-zero keeps the box open for another 1,000 ms. Bound
    // directly: there is no binder.
    EventSlot<> StayOpenQuery;

    // Lays the box out for the text and shows it at (x, y) in the parent's client pixels: AtMouse
    // places it beside the mouse, a negative value puts its far edge at the absolute value. The box
    // stays inside the part of the parent that the work area shows: the text wraps narrower when it
    // must, and lines below that part are left out.
    void ShowAt(const plat::Window& parentWindow, const WideText& text, const WideText& titleText, int32_t x,
                int32_t y);
    // Above the control, left-aligned with it, pushed inside the form when there is no room.
    void ShowAboveControl(const plat::Window& form, const WideText& text, const WideText& titleText,
                          const plat::Window& control);
    void Hide();
    // Cuts the first display line off `line`: the shortest prefix wider than `width` (found by
    // halving), or the whole text when it fits.
    WideText WrapFirstPiece(WideText& line, int32_t width);
    // The display lines of the source lines at a wrap width; an empty line stays one empty line.
    TextArray WrapLines(const TextArray& sourceLines, int32_t width);
    void CopyFrom(const rg_KorvaneDiShiKuang& other) { assignFrom(other); }
    // Silences StayOpenQuery and destroys the windows.
    void Destroy();

    [[nodiscard]] plat::Window& window() { return window_; }
    [[nodiscard]] rg_painter& textSurface() { return text_; }
    [[nodiscard]] plat::Timer& closeTimer() { return closeTimer_; }
    [[nodiscard]] plat::Timer& mouseTimer() { return mouseTimer_; }
    // The text as last shown, its display lines joined by "\r\n".
    [[nodiscard]] const WideText& shownText() const { return shownText_; }

protected:
    bool onMouse(const plat::Window& window, const plat::MouseEvent& event) override;
    void onTimer(const plat::Window& window, int timerId) override;

private:
    void createWindows(const plat::Window& parentWindow);
    int32_t onTitleClicked(ObjectBase* sender, int32_t extra, int32_t x, int32_t y);

    plat::Window window_;
    rg_painter text_;
    plat::Timer closeTimer_;
    plat::Timer mouseTimer_;
    WideText shownText_;
    OwnEventReceiver events_;
    // A press outside the program reaches neither its windows nor, everywhere, the button state
    // the mouse timer reads; losing the pointer or the activation closes the box at once instead.
    std::unique_ptr<plat::AttentionLossWatch> attentionWatch_;
};
