#pragma once
#include <cstdint>

#include "platform/bitmap.h"
#include "platform/drawing_surface.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "util/event_slot.h"
#include "util/object_base.h"
#include "util/wide_text.h"

// Reserved colour values of the owner-drawn controls.
constexpr int32_t ColourDefault = -2;
constexpr int32_t ColourFromParent = static_cast<int32_t>(0xFF000000u);
constexpr int32_t ColourButtonFace = -1;

// Visual states, also the index into a four-state colour.
enum VisualState : int32_t { StateNormal = 0, StateHover = 1, StatePressed = 2, StateDisabled = 3 };

// A colour per visual state: normal, hover, pressed, disabled.
class StateColours : public Generated<StateColours> {
public:
    int32_t normal = ColourDefault;
    int32_t hover = ColourDefault;
    int32_t pressed = ColourDefault;
    int32_t disabled = ColourDefault;
    QUORELLA_OBJECT(StateColours, normal, hover, pressed, disabled)

    StateColours() = default;
    StateColours(int32_t n, int32_t h, int32_t p, int32_t d) : normal(n), hover(h), pressed(p), disabled(d) {}
    void setAll(int32_t colour) { normal = hover = pressed = disabled = colour; }
    // The value for a state (clamped to 0..3).
    [[nodiscard]] int32_t pick(int32_t state) const;
};

// The colour to draw for a state: ColourDefault falls back to the normal state's value and then to
// black (text), 0xECECEC (background) or the resolved text colour (border); ColourFromParent takes
// the parent colour; -1, after that, is the system button face.
[[nodiscard]] int32_t ResolveTextColour(const StateColours& text, int32_t state, int32_t parentColour);
[[nodiscard]] int32_t ResolveBackColour(const StateColours& back, int32_t state, int32_t parentColour);
[[nodiscard]] int32_t ResolveBorderColour(const StateColours& border, const StateColours& text, int32_t state,
                                          int32_t parentColour);

// The disabled look of a picture: each pixel's brightness as a grey lifted halfway to white, its
// alpha kept; pixels of a non-zero colour key (a COLORREF) stay as they are.
[[nodiscard]] plat::Bitmap DeriveDisabledIcon(const plat::Bitmap& normal, uint32_t colourKey);

// Which children a control's frame makes: the ids of the face, the visible surface and the timer
// (0: no timer child) and how both surfaces keep their pictures. The default is the button's.
struct FrameLayout {
    int faceId = 101;
    int surfaceId = 103;
    int timerId = 102;
    plat::DrawingSurface::Mode mode = plat::DrawingSurface::Mode::BackBuffered;
};

// The frame every owner-drawn control is built on: its own container window (given id) holding a
// hidden back-buffered face (101) on which everything is drawn, a timer child (102, made when the
// timer first starts) and the visible surface (103) that shows the face's picture and receives
// mouse, keys, focus and the tooltip.
//
// Two phases: the object is constructed long before its window exists; Create makes the windows.
// A copy carries the values (state, colours, tags) and no windows. Derived classes override the
// On... hooks and Paint; owners are told through the controls' EventSlots.
class ControlFrame : public Generated<ControlFrame>, public plat::WindowListener {
public:
    static constexpr int FaceId = 101;
    static constexpr int TimerId = 102;
    static constexpr int SurfaceId = 103;

    // Visual state (StateNormal .. StateDisabled); while disabled, mouse input changes nothing.
    int32_t visualState = StateNormal;
    // What ColourFromParent resolves to; -1 gives the system button face.
    int32_t parentColour = -1;
    // Free values the owner keeps with the control.
    int32_t integerTag = 0;
    WideText textTag;
    QUORELLA_OBJECT(ControlFrame, visualState, parentColour, integerTag, textTag)

    explicit ControlFrame(int designWidth = 500, int designHeight = 350, FrameLayout layout = {});
    ControlFrame(const ControlFrame& other);
    ControlFrame& operator=(const ControlFrame& other);
    ~ControlFrame() override;

    // Creates the windows as a child of `parent`; a width or height below 0 takes the default
    // size. Order: container, children (face, surface), created, laid out, shown.
    bool Create(const plat::Window& parent, int x, int y, int width, int height, int id);
    void Destroy();
    [[nodiscard]] bool WindowExists() const { return window_.exists(); }
    // The design size times the display factor, rounded.
    [[nodiscard]] int DefaultWidth() const;
    [[nodiscard]] int DefaultHeight() const;

    // Paints the face and copies it onto the visible surface; nothing before the first show or
    // while the window does not exist.
    void Redraw();
    // Redraw put off until the control next paints on screen (or its pixels are captured or its
    // recording read): a burst of changes, such as an owner placing many children on it, costs one
    // drawing instead of one each.
    void RedrawBeforeNextPaint();
    [[nodiscard]] bool ShownOnce() const { return shownOnce_; }
    // The state the control draws: disabled while its window is, by itself or with a window that
    // holds it (a row of tools disabled with their editor), else visualState.
    [[nodiscard]] int32_t DrawnState() const;

    [[nodiscard]] plat::Window& window() { return window_; }
    [[nodiscard]] const plat::Window& window() const { return window_; }
    [[nodiscard]] rg_painter& face() { return face_; }
    [[nodiscard]] rg_painter& surface() { return surface_; }
    [[nodiscard]] plat::Timer& timer() { return timer_; }
    // The control's own receiver, for its internal handlers and for owners that bind to it.
    [[nodiscard]] EventReceiver* receiver() { return events_.get(this); }

protected:
    // Detaches the receiver (waiting for calls on other threads); derived destructors call it first.
    void detachEvents() { events_.detach(); }

    virtual void Paint(rg_painter& face) { face.clear(); }
    virtual void OnCreated() {}
    // After the surfaces were laid out and before the redraw.
    virtual void OnResized(int /*width*/, int /*height*/) {}
    virtual void OnShown(bool /*first*/) {}
    virtual bool OnSurfaceMouse(const plat::MouseEvent& /*event*/) { return false; }
    virtual bool OnSurfaceWheel(const plat::WheelEvent& /*event*/) { return false; }
    virtual bool OnSurfaceKey(const plat::KeyEvent& /*event*/) { return false; }
    virtual bool OnSurfaceChar(char16_t /*unit*/, uint32_t /*keyFlags*/) { return false; }
    virtual void OnSurfaceFocus(bool /*gained*/) {}
    virtual void OnFilesDropped(const std::vector<WideText>& /*paths*/) {}
    virtual void OnTimerTick() {}
    // The window became enabled or disabled (DrawnState changed): drawn again.
    virtual void OnEnabledChanged() { Redraw(); }

    // plat::WindowListener: routes the notices of the container and the children to the hooks.
    void onResized(const plat::Window& window, int width, int height) override;
    void onShown(const plat::Window& window, bool first) override;
    bool onMouse(const plat::Window& window, const plat::MouseEvent& event) override;
    bool onWheel(const plat::Window& window, const plat::WheelEvent& event) override;
    bool onKey(const plat::Window& window, const plat::KeyEvent& event) override;
    bool onChar(const plat::Window& window, char16_t unit, uint32_t keyFlags) override;
    void onFocus(const plat::Window& window, bool gained) override;
    void onFilesDropped(const plat::Window& window, const std::vector<WideText>& paths) override;
    void onTimer(const plat::Window& window, int timerId) override;
    void onEnabledChanged(const plat::Window& window) override;

private:
    bool isSurface(const plat::Window& window) const {
        return window == surface_.window() || window == face_.window();
    }
    void layoutSurfaces(int width, int height);
    void paintNow();
    void deferPaint();

    int designWidth_;
    int designHeight_;
    FrameLayout layout_;
    bool shownOnce_ = false;
    plat::Window window_;
    rg_painter face_;
    plat::Timer timer_;
    rg_painter surface_;
    OwnEventReceiver events_;
};
