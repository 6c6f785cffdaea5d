#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/bitmap.h"
#include "platform/font.h"
#include "platform/geometry.h"
#include "platform/input_events.h"
#include "util/wide_text.h"

namespace plat {

namespace detail {
struct WindowRef;
}

class Window;
void PostWindowMessage(const Window& target, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t SendWindowMessage(const Window& target, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Win32 style bits the controls set; others are ignored.
namespace style {
constexpr uint32_t Visible = 0x10000000;
constexpr uint32_t Disabled = 0x08000000;
constexpr uint32_t VerticalScroll = 0x00200000;
constexpr uint32_t ThinBorder = 0x00800000;  // 1 px frame; the client area is inset by 1
constexpr uint32_t TabStop = 0x00010000;
}  // namespace style

// moveSize arguments that keep the current value.
constexpr int KeepPosition = static_cast<int>(0x80000000u);
constexpr int KeepSize = -1;

enum class WindowKind {
    Container,  // holds other children; draws its background colour
    Surface,    // a drawing surface (see drawing_surface.h)
    Label,      // text on a background colour
    Timer,      // never shown; carries a timer (see timer.h)
    Edit,       // a native text box (see edit_box.h)
    Editor,     // the code editor or the rich edit (see text_editors.h)
    Form,       // top-level window
};

enum class CursorShape { Arrow, Hand, IBeam, Wait, SizeWE, SizeNS };

// Receives everything that happens to the windows it is bound to. Handlers run on the UI thread.
// Input handlers return true when they handled the input ("swallowed" it).
class WindowListener {
public:
    virtual ~WindowListener() = default;

    virtual void onResized(const Window& /*window*/, int /*width*/, int /*height*/) {}
    // A child of a window watched with WatchChildPlacement (child_placement.h) was moved, resized,
    // shown or hidden.
    virtual void onChildPlaced(const Window& /*window*/, const Window& /*child*/) {}
    virtual void onShown(const Window& /*window*/, bool /*first*/) {}
    virtual void onFirstActivation(const Window& /*window*/) {}
    virtual void onActivated(const Window& /*window*/) {}
    virtual void onDeactivated(const Window& /*window*/) {}
    // A form's close box; returning false keeps the form open.
    virtual bool onClosing(const Window& /*window*/) { return true; }
    virtual void onDestroyed(const Window& /*window*/) {}

    virtual bool onMouse(const Window& /*window*/, const MouseEvent& /*event*/) { return false; }
    // Not handled: the parent window's listener is asked next.
    virtual bool onWheel(const Window& /*window*/, const WheelEvent& /*event*/) { return false; }
    virtual bool onKey(const Window& /*window*/, const KeyEvent& /*event*/) { return false; }
    virtual bool onChar(const Window& /*window*/, char16_t /*unit*/, uint32_t /*keyFlags*/) { return false; }
    virtual void onFocus(const Window& /*window*/, bool /*gained*/) {}
    // The window became enabled or disabled, by itself or with a window that holds it (isEnabled()
    // tells which it is now).
    virtual void onEnabledChanged(const Window& /*window*/) {}
    virtual void onFilesDropped(const Window& /*window*/, const std::vector<WideText>& /*paths*/) {}
    // An edit box's text changed, by the user or by setText (also to an equal text).
    virtual void onTextChanged(const Window& /*window*/) {}
    // The code editor's SCN_UPDATEUI with its update flags.
    virtual void onEditorUpdate(const Window& /*window*/, int /*updated*/) {}

    virtual void onTimer(const Window& /*window*/, int /*timerId*/) {}
    // A posted or sent window message; the result goes back to a sender.
    virtual intptr_t onMessage(const Window& /*window*/, uint32_t /*message*/, uintptr_t /*wParam*/,
                               intptr_t /*lParam*/) {
        return 0;
    }
};

// A handle to a native window. The window is owned by its parent (forms by themselves); the handle
// turns empty (exists() false) as soon as the window is destroyed. Copies refer to the same window.
class Window {
public:
    Window() = default;

    // Creates a child at (x, y, width, height) in the parent's client coordinates. Without
    // style::Visible the child starts hidden. A Form parent or any other kind may hold children.
    static Window createChild(WindowKind kind, const Window& parent, int x, int y, int width, int height,
                              int id, uint32_t styleBits, WindowListener* listener);
    // A top-level form without caption, hidden, of the given client size.
    static Window createForm(int width, int height, WindowListener* listener, bool topmost = false);

    [[nodiscard]] bool exists() const;
    [[nodiscard]] int id() const;
    [[nodiscard]] WindowKind kind() const;
    // Deferred when called from inside a handler; exists() is false at once.
    void destroy();
    void setListener(WindowListener* listener);

    void show(bool visible);
    [[nodiscard]] bool isVisible() const;  // shown itself, whatever its parents
    void enable(bool enabled);
    [[nodiscard]] bool isEnabled() const;
    void setStyleBit(uint32_t bit, bool on);
    [[nodiscard]] uint32_t styleBits() const;

    // KeepPosition / KeepSize keep the current value; a size change notifies onResized before
    // returning, also for hidden windows.
    void moveSize(int x, int y, int width, int height);
    // Moves a child to (x, y) in its parent, its size kept, for a child that drifts a little at a
    // time through a window at rest (a marquee): while its form is on the screen with nothing else to
    // draw, the child's pixels are moved and only what it uncovers is drawn, at once; otherwise as
    // moveSize.
    void slide(int x, int y);
    [[nodiscard]] Rect windowRect() const;  // screen coordinates
    [[nodiscard]] Rect clientRect() const;  // (0, 0, client width, client height)
    [[nodiscard]] Point posInParent() const;
    [[nodiscard]] static Point mapPoint(const Window& from, const Window& to, Point p);
    [[nodiscard]] Point toScreen(Point client) const;

    [[nodiscard]] Window parent() const;
    // Keeps visibility, position numbers and the focus, also when a window inside this one has it;
    // this window and those inside it get no focus notices meanwhile.
    void setParent(const Window& newParent);
    [[nodiscard]] Window topLevel() const;
    [[nodiscard]] Window findChild(int id) const;
    // The direct children, in the order they were created.
    [[nodiscard]] std::vector<Window> children() const;

    // Stacking: a child created later covers an earlier sibling where they overlap (the reverse of
    // dialog order, where earlier children stay on top). raiseNoActivate puts this window above its
    // siblings without activating anything; it is how a control is put on top. bringToFront raises
    // and activates the top-level window this one belongs to, never a child among its siblings.
    void raiseNoActivate();
    void bringToFront();
    // Border width and caption height of the window's frame (0 for our frameless forms).
    [[nodiscard]] Size frameMetrics() const;
    // Mouse messages go to this window until ReleaseMouseCapture, wherever the pointer is.
    void setMouseCapture();
    static void ReleaseMouseCapture();
    // Shows a form application-modal and returns when it is hidden or destroyed.
    void runModal();
    [[nodiscard]] bool isTopmost() const;

    [[nodiscard]] WideText text() const;
    void setText(const WideText& text);

    void setFocus();
    [[nodiscard]] bool hasFocus() const;
    // Whether this window and every window inside it take the keyboard focus by themselves: by Tab,
    // a click, or the desktop's own moves (on from a window that hid, back into a form activated
    // again). Turned off, a focus one of them holds is dropped; turned on, each takes it as before.
    // setFocus gives it all the same.
    void setTakesFocus(bool takes);
    // Whether this window or one inside it has its form's focus: the keyboard's while the form is
    // active, else the one the form's next activation gives back.
    [[nodiscard]] bool holdsFormFocus() const;
    [[nodiscard]] static Window focusWindow();

    void setCursorShape(CursorShape shape);
    void setBackgroundColour(ColourRef colour);  // containers, labels, forms
    void setTextColour(ColourRef colour);        // labels
    void setBorderColour(ColourRef colour);      // the thin border (black by default)
    void setFont(const FontSpec& font);          // labels
    [[nodiscard]] FontSpec font() const;
    // Labels: the text colour while the pointer is over the label (a link's hover look); none
    // removes it.
    void setHoverTextColour(std::optional<ColourRef> colour);
    void setTextCentred(bool centred);  // labels
    // Always shown as plain text, also when it looks like HTML; empty removes it.
    void setToolTip(const WideText& text);
    void acceptFileDrops(bool on);
    void invalidate();
    // The window as it looks on screen, children included (painted now, also when hidden).
    [[nodiscard]] Bitmap capture() const;

    // The QWidget behind the handle, for the platform's own files only.
    [[nodiscard]] void* nativeWidget() const;
    [[nodiscard]] static Window fromNative(void* widget);

    friend bool operator==(const Window& a, const Window& b) { return a.ref_ == b.ref_; }

private:
    explicit Window(std::shared_ptr<detail::WindowRef> ref) : ref_(std::move(ref)) {}
    std::shared_ptr<detail::WindowRef> ref_;
    friend struct detail::WindowRef;
    friend class DrawingSurface;
    friend class Timer;
    friend void PostWindowMessage(const Window&, uint32_t, uintptr_t, intptr_t);
    friend void PostWindowMessage(const Window&, uint32_t, uintptr_t, intptr_t,
                                  std::function<void(intptr_t)>);
    friend intptr_t SendWindowMessage(const Window&, uint32_t, uintptr_t, intptr_t);
    friend bool RunOnUiThread(const Window&, const std::function<void()>&);
};

// Window messages. A post returns at once; a send from another thread waits until the UI thread
// handled it. A message for a window that no longer exists is dropped (a send then returns 0).
void PostWindowMessage(const Window& target, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t SendWindowMessage(const Window& target, uint32_t message, uintptr_t wParam, intptr_t lParam);
// A post whose lParam carries something the receiver takes over: when the message is never handled
// (its window is gone, now or before delivery, or has no listener) `dropped` gets lParam instead.
void PostWindowMessage(const Window& target, uint32_t message, uintptr_t wParam, intptr_t lParam,
                       std::function<void(intptr_t)> dropped);

// Application-wide look of tooltips (per container on Windows; one look for all here).
void InitToolTips(ColourRef textColour, int marginPixels);

}  // namespace plat
