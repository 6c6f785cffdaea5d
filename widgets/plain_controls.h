#pragma once
#include <cstdint>

#include "platform/bitmap.h"
#include "platform/drawing_surface.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "util/event_slot.h"
#include "util/object_base.h"
#include "util/wide_text.h"

// The window framework's plain controls: layout container, shape box, label, hyperlink label,
// picture box and timer. Two phases like every control: setters before Create are kept and
// applied when the window is made; a copy carries the values and no window.
//
// Their events are named by the window message that raises them: a left button up is a click, a
// right button up a right click; handlers get (target, sender, extra, arguments...).
class PlainControl : public Generated<PlainControl>, public plat::WindowListener {
public:
    // Free values the owner keeps with the control.
    int32_t integerTag = 0;
    WideText textTag;
    QUORELLA_OBJECT(PlainControl, integerTag, textTag)

    PlainControl() = default;
    PlainControl(const PlainControl& other);
    PlainControl& operator=(const PlainControl& other);
    ~PlainControl() override;

    // Makes the window as a child of `parent` (visible unless Show(false) was called before).
    bool Create(const plat::Window& parent, int x, int y, int width, int height, int id);
    void Destroy();
    [[nodiscard]] bool WindowExists() const { return window_.exists(); }
    [[nodiscard]] const plat::Window& window() const { return window_; }

    void Show(bool visible);
    [[nodiscard]] bool IsVisible() const;
    void Enable(bool enabled);
    [[nodiscard]] bool IsEnabled() const { return enabled_; }
    // KeepPosition / KeepSize keep a value, as plat::Window::moveSize.
    void Move(int x, int y, int width, int height);
    void SetTip(const WideText& tip);
    [[nodiscard]] const WideText& GetTip() const { return tip_; }
    void SetBackColour(plat::ColourRef colour);
    [[nodiscard]] plat::ColourRef GetBackColour() const { return background_; }

    EventSlot<int32_t, int32_t> Clicked;              // x, y
    EventSlot<int32_t, int32_t> RightClicked;         // x, y
    EventSlot<int32_t, int32_t, int32_t> MouseMoved;  // x, y, key flags
    EventSlot<int32_t, int32_t> KeyDown;              // virtual key, key flags
    EventSlot<> FocusLost;
    EventSlot<int32_t, intptr_t, intptr_t> AnyMessage;  // message, wParam, lParam

protected:
    // The window's kind and the style bits beside visibility.
    [[nodiscard]] virtual plat::WindowKind Kind() const { return plat::WindowKind::Container; }
    [[nodiscard]] virtual uint32_t ExtraStyle() const { return 0; }
    // Makes the native window; the timer makes its own.
    virtual plat::Window MakeWindow(const plat::Window& parent, int x, int y, int width, int height, int id,
                                    uint32_t styleBits);
    // After the window was made: apply what was set before.
    virtual void OnCreated() {}
    virtual void OnClicked() {}
    [[nodiscard]] plat::Window& ownWindow() { return window_; }
    void detachEvents() { events_.detach(); }

    bool onMouse(const plat::Window& window, const plat::MouseEvent& event) override;
    bool onKey(const plat::Window& window, const plat::KeyEvent& event) override;
    void onFocus(const plat::Window& window, bool gained) override;
    intptr_t onMessage(const plat::Window& window, uint32_t message, uintptr_t wParam,
                       intptr_t lParam) override;

private:
    plat::Window window_;
    bool visible_ = true;
    bool enabled_ = true;
    WideText tip_;
    plat::ColourRef background_ = 0xF0F0F0;
    OwnEventReceiver events_;
};

// A container that holds child controls (the framework's layout container).
class rg_ZuJianBuJuQi : public Generated<rg_ZuJianBuJuQi, PlainControl> {
public:
    QUORELLA_OBJECT_DERIVED(rg_ZuJianBuJuQi, PlainControl)
    ~rg_ZuJianBuJuQi() override { detachEvents(); }

    // The window's size changed (the owner reads the new size from the window).
    EventSlot<> Resized;

protected:
    void onResized(const plat::Window& window, int width, int height) override;
};

// A box with a fill and a 1-pixel line; children sit inside the line.
class ShapeBox : public Generated<ShapeBox, PlainControl> {
public:
    QUORELLA_OBJECT_DERIVED(ShapeBox, PlainControl)
    ~ShapeBox() override { detachEvents(); }
    void SetFillColour(plat::ColourRef colour) { SetBackColour(colour); }
    void SetLineColour(plat::ColourRef colour);
    [[nodiscard]] plat::ColourRef GetLineColour() const { return line_; }

protected:
    uint32_t ExtraStyle() const override { return plat::style::ThinBorder; }
    void OnCreated() override;

private:
    plat::ColourRef line_ = 0;
};

// Static text on a background colour, wrapped at the width.
class TextLabel : public Generated<TextLabel, PlainControl> {
public:
    QUORELLA_OBJECT_DERIVED(TextLabel, PlainControl)
    ~TextLabel() override { detachEvents(); }
    void SetText(const WideText& text);
    [[nodiscard]] const WideText& GetText() const { return text_; }
    void SetFont(const plat::FontSpec& font);
    [[nodiscard]] const plat::FontSpec& GetFont() const { return font_; }
    void SetTextColour(plat::ColourRef colour);
    [[nodiscard]] plat::ColourRef GetTextColour() const { return textColour_; }

protected:
    plat::WindowKind Kind() const override { return plat::WindowKind::Label; }
    void OnCreated() override;

private:
    WideText text_;
    plat::FontSpec font_;
    plat::ColourRef textColour_ = 0;
};

// An underlined label with the hand cursor; a click opens its target (the text when none is set).
class HyperlinkLabel : public Generated<HyperlinkLabel, TextLabel> {
public:
    QUORELLA_OBJECT_DERIVED(HyperlinkLabel, TextLabel)
    HyperlinkLabel();
    ~HyperlinkLabel() override { detachEvents(); }
    void SetTarget(const WideText& target) { target_ = target; }
    [[nodiscard]] WideText GetTarget() const { return target_.empty() ? GetText() : target_; }

protected:
    void OnCreated() override;
    void OnClicked() override;

private:
    WideText target_;
};

// A picture stretched over the box, with a thin border and the hand cursor.
class PictureBox : public Generated<PictureBox, PlainControl> {
public:
    QUORELLA_OBJECT_DERIVED(PictureBox, PlainControl)
    PictureBox() = default;
    PictureBox(const PictureBox& other) : Generated(other), picture_(other.picture_) {}
    PictureBox& operator=(const PictureBox& other);
    ~PictureBox() override { detachEvents(); }
    void SetPicture(const plat::Bitmap& picture);
    [[nodiscard]] const plat::Bitmap& GetPicture() const { return picture_; }

protected:
    uint32_t ExtraStyle() const override { return plat::style::ThinBorder; }
    void OnCreated() override;
    void onResized(const plat::Window& window, int width, int height) override;

private:
    void paint();
    plat::Bitmap picture_;
    rg_painter surface_;
};

// The framework's timer control: a hidden child whose ticks fire Tick on the UI thread. The
// interval may be set before Create; 0 stops.
class rg_timer1 : public Generated<rg_timer1, PlainControl> {
public:
    QUORELLA_OBJECT_DERIVED(rg_timer1, PlainControl)
    rg_timer1() = default;
    rg_timer1(const rg_timer1& other) : Generated(other), intervalMs_(other.intervalMs_) {}
    rg_timer1& operator=(const rg_timer1& other);
    ~rg_timer1() override { detachEvents(); }
    void SetInterval(int intervalMs);
    [[nodiscard]] int GetInterval() const { return intervalMs_; }

    EventSlot<> Tick;

protected:
    plat::Window MakeWindow(const plat::Window& parent, int x, int y, int width, int height, int id,
                            uint32_t styleBits) override;
    void OnCreated() override;
    void onTimer(const plat::Window& window, int timerId) override;

private:
    int intervalMs_ = 0;
    plat::Timer timer_;
};
