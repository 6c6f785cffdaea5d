#pragma once
// The QWidget behind every plat::Window. Internal to the platform layer.
#include <QEvent>
#include <QWidget>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/drawing_surface.h"
#include "platform/qt_text.h"
#include "platform/timer.h"
#include "platform/window.h"

class QAbstractNativeEventFilter;
class QEventLoop;
class QWheelEvent;

namespace plat::detail {

struct WindowRef {
    std::mutex lock;            // guards `widget` against posts from other threads
    QWidget* widget = nullptr;  // null once the window is destroyed
    WindowListener* listener = nullptr;
    WindowKind kind = WindowKind::Container;
    int id = 0;
    uint64_t creationOrder = 0;
    uint32_t style = 0;
    QSize lastNotifiedSize{-1, -1};
    int wheelRemainder = 0;
    bool shownOnce = false;
    // A secondary form: centred on its owner when first shown, unless it was placed before.
    bool centreOnOwner = false;
    // A form kept inside the work area: placed with the frame it is expected to get, then moved
    // or shrunk once more when its real frame is known (at its first activation).
    bool fitsWorkArea = false;
    bool frameFitted = false;
    // Dialog keys: Esc closes the form; Enter clicks the default button.
    bool closeOnEsc = false;
    std::weak_ptr<WindowRef> defaultButton;
    bool activatedOnce = false;
    bool destroyedNotified = false;
    // A top-level form whose native window someone else destroyed: its close cannot keep it.
    bool nativeWindowGone = false;
    int suppressNotices = 0;
    // A form: whether windows in it were placed, shown or hidden since its buffer was last brought
    // up to date on the screen, and how many times that happened (see MoveChild).
    bool changedSinceSync = true;
    uint64_t syncCount = 0;
    ColourRef background = 0xF0F0F0;
    bool paintsBackground = true;
    ColourRef textColour = 0;
    ColourRef borderColour = 0;
    // Labels drawn as links: the text colour while the pointer is over the label, and centring.
    std::optional<ColourRef> hoverTextColour;
    bool pointerInside = false;
    bool centredText = false;
    FontSpec font;
    WideText text;
    std::shared_ptr<DrawingSurface::State> surface;

    [[nodiscard]] QWidget* uiWidget() const { return widget; }  // UI thread only
    [[nodiscard]] int clientOffset() const { return (style & style::ThinBorder) ? 1 : 0; }
    static Window makeHandle(std::shared_ptr<WindowRef> ref) { return Window(std::move(ref)); }
};

// Counts listener calls in progress so that a window destroyed from inside one is deleted later.
class DispatchScope {
public:
    DispatchScope();
    ~DispatchScope();
    [[nodiscard]] static bool active();
};

// Calls notify(listener, window) while the window exists and has a listener; for Qt signals and
// timers, which can fire after the window is gone.
template <class Notify>
void NotifyListener(const std::weak_ptr<WindowRef>& weak, Notify notify) {
    const std::shared_ptr<WindowRef> ref = weak.lock();
    if (!ref || !ref->widget || !ref->listener) return;
    DispatchScope scope;
    notify(*ref->listener, WindowRef::makeHandle(ref));
}

class NativeWidget : public QWidget {
public:
    NativeWidget(std::shared_ptr<WindowRef> ref, QWidget* parent, Qt::WindowFlags flags);
    ~NativeWidget() override;

    [[nodiscard]] const std::shared_ptr<WindowRef>& ref() const { return ref_; }
    [[nodiscard]] Window handle() const { return WindowRef::makeHandle(ref_); }
    // Delivers "resized" when the size differs from the one notified last.
    void noticeSizeChange();
    void notifyDestroyed();
    // Key down or up and, for an unhandled key down, its characters; true when handled.
    bool deliverKey(QKeyEvent* event, bool down);
    QEventLoop* modalLoop = nullptr;  // while runModal shows this form

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    [[nodiscard]] bool keyCameFromOwnEditor() const;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void deliverMouse(QMouseEvent* event, MouseAction action);
    void deliverButton(QMouseEvent* event);
    std::shared_ptr<WindowRef> ref_;
};

// A window message on its way to a window; a send waits on `reply`.
struct MessageReply {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    intptr_t result = 0;
    void finish(intptr_t value);
};

[[nodiscard]] int MessageEventType();
void PostMessageEvent(QWidget* widget, uint32_t message, uintptr_t wParam, intptr_t lParam,
                      std::shared_ptr<MessageReply> reply, std::function<void(intptr_t)> dropped = {});
[[nodiscard]] uint32_t KeyFlagsFrom(Qt::KeyboardModifiers modifiers);
[[nodiscard]] uint32_t MouseKeyFlagsFrom(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
[[nodiscard]] int VirtualKeyFrom(int qtKey, Qt::KeyboardModifiers modifiers);
// A mouse press, release, double click or move; none for a button the program does not know.
[[nodiscard]] std::optional<MouseAction> MouseActionFrom(QEvent::Type type, Qt::MouseButton button);
// The whole notches a wheel event completes together with what its window kept from earlier
// events, and the message each of them sends.
struct WheelNotches {
    int count = 0;
    WheelEvent event;
};
[[nodiscard]] WheelNotches TakeWheelNotches(int& remainder, const QWheelEvent& event);
[[nodiscard]] NativeWidget* NativeOf(const Window& window);
// Notes that windows in `widget`'s form were placed, shown or hidden anew.
void NoteLayoutChange(QWidget* widget);
// Moves a shown or hidden child to `position` in its parent, its size kept, and redraws what changed.
void MoveChild(QWidget* widget, const QPoint& position);
// The same, by moving the child's pixels when its form is on the screen and at rest.
void SlideChild(QWidget* widget, const QPoint& position);
// Centres a top-level form on the program's main window, else on the active window, else on the
// work area, and keeps it with its expected frame inside the work area.
void CentreOnOwner(QWidget* form);
// A box of the program (input box, picture window, ...) of a client area of width x height or, where
// that does not fit the work area with the expected frame, as large as it allows; centred on its
// owner when first shown, kept inside the work area, closed by Esc.
void MakeSecondaryForm(NativeWidget* form, int width, int height);
// Moves, or where it must shrinks, a shown form so that its real frame lies inside the work area.
void FitFrameToWorkArea(QWidget* form);
// Esc and Enter that `from`'s listener left unused, as a dialog takes them (SetCloseOnEsc,
// SetDefaultButton); true when taken.
bool TakeDialogKey(NativeWidget* from, const KeyEvent& key);
[[nodiscard]] bool InsidePaint();
[[nodiscard]] QColor ToQColor(ColourRef colour);
// A Qt rectangle as left, top, right, bottom.
[[nodiscard]] inline Rect RectFrom(const QRect& r) {
    return Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}
// The work area (the screen without the desktop's panels) of the screen that shows `widget`, the
// primary screen for none.
[[nodiscard]] Rect WorkAreaOf(const QWidget* widget);
[[nodiscard]] QFont ToQFont(const FontSpec& font);
[[nodiscard]] bool VirtualClockRunning();
[[nodiscard]] VirtualClock* ActiveVirtualClock();
void InstallKeyTracker();
// Closes a top-level form whose native window another program destroyed as its close box does;
// none where the desktop is not X11. Installed with the application.
[[nodiscard]] std::unique_ptr<QAbstractNativeEventFilter> WatchForeignDestroys();
[[nodiscard]] int64_t VirtualClockNow();

}  // namespace plat::detail
