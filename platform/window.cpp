/*
 * Implements the Window handle on Qt widgets. Every handle shares one WindowRef that holds the
 * style bits, text, colours, font, listener and a pointer to its NativeWidget, so copies of a
 * handle see the same state. destroy clears that pointer under the ref's lock, which turns every
 * handle empty at once. The posting and sending functions check the pointer under the same lock
 * before queueing, so they either queue before the clear or see null. Child positions are in the
 * parent's client coordinates: the parent's clientOffset is added on the way in and subtracted on
 * the way out. Focus policies are set with care because Qt copies a window's policy onto its focus
 * proxies.
 */
#include "platform/window.h"

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QTextDocument>
#include <QThread>
#include <QToolTip>
#include <QVariant>
#include <algorithm>

#include "platform/drawing_surface_state.h"
#include "platform/focus_handover.h"
#include "platform/native_widget.h"
#include "platform/ui_thread.h"

namespace plat {

using detail::NativeWidget;
using detail::ToQString;
using detail::WindowRef;

namespace {

// findChildren<NativeWidget*> would match every QWidget: NativeWidget has no meta-object of its own.
std::vector<NativeWidget*> nativeChildren(QWidget* widget, Qt::FindChildOptions options) {
    std::vector<NativeWidget*> result;
    for (QWidget* child : widget->findChildren<QWidget*>(options))
        if (auto* native = dynamic_cast<NativeWidget*>(child)) result.push_back(native);
    return result;
}

// Incremented before use, so the first child gets 1. Forms take none. children() sorts siblings by
// this value.
uint64_t nextCreationOrder = 0;

// Null both for an empty handle and for a destroyed window, because destroy clears ref->widget.
// Most methods below return early on null.
QWidget* widgetOf(const std::shared_ptr<WindowRef>& ref) {
    return ref ? ref->uiWidget() : nullptr;
}

// The focus policy a window had before it was made to take no focus (Window::setTakesFocus).
constexpr const char* KeptFocusPolicy = "quorellaKeptFocusPolicy";

// Only Disabled is mapped onto the widget here. Visible goes through show, TabStop through
// applyFocusPolicy, and ThinBorder through the size notice in setStyleBit.
void applyStyle(WindowRef& ref) {
    QWidget* w = ref.uiWidget();
    if (!w) return;
    w->setEnabled(!(ref.style & style::Disabled));
    w->update();
}

// Set when the window is made and when its tab stop changes, never on other style changes: Qt
// passes a policy set on a window on to its focus proxy (an edit box's or the browser's inner
// widget), which would then take no focus on a click. The proxies keep their own policies.
void applyFocusPolicy(WindowRef& ref) {
    QWidget* w = ref.uiWidget();
    if (!w) return;
    // Focus comes only from setFocus, a press on a surface or Tab, never from activation.
    const Qt::FocusPolicy policy = (ref.style & style::TabStop) ? Qt::TabFocus : Qt::NoFocus;
    // While setTakesFocus(false) is in force, the new policy is only recorded in the kept
    // property. setTakesFocus(true) then restores the current tab-stop setting rather than a stale
    // one.
    if (w->property(KeptFocusPolicy).isValid()) {
        w->setProperty(KeptFocusPolicy, static_cast<int>(policy));
        return;
    }
    // The proxies' own policies are read first, because setFocusPolicy on the window overwrites
    // each of them.
    std::vector<std::pair<QWidget*, Qt::FocusPolicy>> proxies;
    for (QWidget* proxy = w->focusProxy(); proxy; proxy = proxy->focusProxy())
        proxies.emplace_back(proxy, proxy->focusPolicy());
    w->setFocusPolicy(policy);
    // Outermost first: each passes its own on to the next, which then takes its own back.
    for (const auto& [proxy, own] : proxies) proxy->setFocusPolicy(own);
}

}  // namespace

namespace detail {

// The static_cast relies on every handle's widget being a NativeWidget, which holds because
// createChild and createForm make only those. A null widget stays null.
NativeWidget* NativeOf(const Window& window) {
    return static_cast<NativeWidget*>(window.nativeWidget());
}

}  // namespace detail

Window Window::createChild(WindowKind kind, const Window& parent, int x, int y, int width, int height, int id,
                           uint32_t styleBits, WindowListener* listener) {
    QWidget* parentWidget = widgetOf(parent.ref_);
    // Forms cannot be children, and a destroyed or empty parent yields an empty handle.
    if (!parentWidget || kind == WindowKind::Form) return {};
    auto ref = std::make_shared<WindowRef>();
    ref->kind = kind;
    ref->id = id;
    ref->creationOrder = ++nextCreationOrder;
    ref->style = styleBits;
    ref->listener = listener;
    // Timers draw nothing, so only they skip the background.
    ref->paintsBackground = kind != WindowKind::Timer;
    auto* widget = new NativeWidget(ref, parentWidget, Qt::Widget);
    widget->setAttribute(Qt::WA_DontShowOnScreen, kind == WindowKind::Timer);
    // The parent's client offset is added, so with an offset of 1 a child asked for at (10, 5)
    // sits at widget position (11, 6).
    const int offset = parent.ref_->clientOffset();
    widget->setGeometry(x + offset, y + offset, std::max(0, width), std::max(0, height));
    // Seeds the size last reported to the listener. setStyleBit resets it to (-1, -1) to force a
    // fresh notice.
    ref->lastNotifiedSize = widget->size();
    applyStyle(*ref);
    applyFocusPolicy(*ref);
    Window window(ref);
    // Explicitly, or Qt shows the child together with its parent.
    if ((styleBits & style::Visible) && kind != WindowKind::Timer) {
        detail::NoteLayoutChange(widget);
        widget->show();
    } else {
        widget->hide();
    }
    return window;
}

// No id or creation order is set, and show is never called, so the form starts hidden. A size
// below 1 is raised to 1.
Window Window::createForm(int width, int height, WindowListener* listener, bool topmost) {
    auto ref = std::make_shared<WindowRef>();
    ref->kind = WindowKind::Form;
    ref->listener = listener;
    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
    if (topmost) flags |= Qt::WindowStaysOnTopHint;
    auto* widget = new NativeWidget(ref, nullptr, flags);
    widget->resize(std::max(1, width), std::max(1, height));
    ref->lastNotifiedSize = widget->size();
    return Window(ref);
}

bool Window::exists() const {
    return widgetOf(ref_) != nullptr;
}
int Window::id() const {
    return ref_ ? ref_->id : 0;
}
WindowKind Window::kind() const {
    return ref_ ? ref_->kind : WindowKind::Container;
}

void Window::destroy() {
    auto* widget = static_cast<NativeWidget*>(widgetOf(ref_));
    if (!widget) return;
    if (!QCoreApplication::instance()) {
        // The framework is gone and took its widgets along.
        ref_->widget = nullptr;
        return;
    }
    // Focus is handed on while the widget still exists, before it hides.
    detail::NoteLayoutChange(widget);
    {
        const detail::FocusHandover handover(widget);
        widget->hide();
    }
    // Children first, as Windows does, each with its own notice.
    for (auto* child : nativeChildren(widget, Qt::FindChildrenRecursively)) child->notifyDestroyed();
    widget->notifyDestroyed();
    {
        // Cleared under the lock so a post, send or RunOnUiThread on another thread either queued
        // its event before this point or now sees null.
        std::lock_guard g(ref_->lock);
        ref_->widget = nullptr;
    }
    // The children die with this widget, so their handles are emptied at the same moment, after
    // every notice has run.
    for (auto* child : nativeChildren(widget, Qt::FindChildrenRecursively)) {
        std::lock_guard g(child->ref()->lock);
        child->ref()->widget = nullptr;
    }
    // Deleting during a dispatch or a paint would free the widget under the running handler, so
    // deleteLater defers it to the event loop. The handles are empty either way.
    if (detail::DispatchScope::active() || detail::InsidePaint())
        widget->deleteLater();
    else
        delete widget;
}

void Window::setListener(WindowListener* listener) {
    if (ref_) ref_->listener = listener;
}

void Window::show(bool visible) {
    QWidget* w = widgetOf(ref_);
    // Timers never show. The Visible bit is kept in step even when the widget already has that
    // state.
    if (!w || ref_->kind == WindowKind::Timer) return;
    if (visible)
        ref_->style |= style::Visible;
    else
        ref_->style &= ~style::Visible;
    // isHidden() equals `visible` only when the state really flips, so only a real change is
    // noted.
    if (w->isHidden() == visible) detail::NoteLayoutChange(w);
    // Only hiding hands focus on from this window; showing passes null.
    const detail::FocusHandover handover(visible ? nullptr : w);
    w->setVisible(visible);
}

bool Window::isVisible() const {
    QWidget* w = widgetOf(ref_);
    return w && !w->isHidden();
}

void Window::enable(bool enabled) {
    setStyleBit(style::Disabled, !enabled);
}

bool Window::isEnabled() const {
    QWidget* w = widgetOf(ref_);
    return w && w->isEnabled();
}

void Window::setStyleBit(uint32_t bit, bool on) {
    if (!ref_) return;
    const uint32_t before = ref_->style;
    if (on)
        ref_->style |= bit;
    else
        ref_->style &= ~bit;
    // Visible is routed through show so the widget follows the bit.
    if (bit & style::Visible) show(on);
    {
        // A window disabled while it holds the keys hands them on.
        const detail::FocusHandover handover(on && (bit & style::Disabled) ? widgetOf(ref_) : nullptr);
        applyStyle(*ref_);
    }
    // The XOR of before and after keeps only bits that really changed, so the focus policy is
    // touched only when TabStop changes, as applyFocusPolicy requires.
    if ((before ^ ref_->style) & style::TabStop) applyFocusPolicy(*ref_);
    if ((before ^ ref_->style) & style::ThinBorder) {
        // The client area changed with the frame.
        if (auto* w = static_cast<NativeWidget*>(widgetOf(ref_))) {
            // (-1, -1) matches no real size, so noticeSizeChange reports even though the widget
            // size stayed and only the client area moved with the frame.
            ref_->lastNotifiedSize = QSize(-1, -1);
            w->noticeSizeChange();
        }
    }
}

uint32_t Window::styleBits() const {
    return ref_ ? ref_->style : 0;
}

void Window::moveSize(int x, int y, int width, int height) {
    auto* w = static_cast<NativeWidget*>(widgetOf(ref_));
    if (!w) return;
    int offset = 0;
    // Only children of a NativeWidget are offset. Forms use plain geometry.
    if (!w->isWindow())
        if (auto* parent = dynamic_cast<NativeWidget*>(w->parentWidget()))
            offset = parent->ref()->clientOffset();
    const QRect current = w->geometry();
    // Example: moveSize(KeepPosition, 20, KeepSize, 50) with a parent offset of 1 keeps x and the
    // width, and sets y to 21 and the height to 50.
    const int newX = x == KeepPosition ? current.x() : x + offset;
    const int newY = y == KeepPosition ? current.y() : y + offset;
    const int newWidth = width == KeepSize ? current.width() : std::max(0, width);
    const int newHeight = height == KeepSize ? current.height() : std::max(0, height);
    const QRect target(newX, newY, newWidth, newHeight);
    // A call that changes nothing returns before any notice.
    if (target == current) return;
    if (w->isWindow()) {
        w->setGeometry(target);
    } else if (target.size() == current.size()) {
        // A child whose size is unchanged is only moved, through MoveChild.
        detail::MoveChild(w, target.topLeft());
    } else {
        if (w->isVisible()) detail::NoteLayoutChange(w);
        w->setGeometry(target);
    }
    // Qt defers the resize event of hidden widgets; the controls need the notice now.
    w->noticeSizeChange();
}

void Window::slide(int x, int y) {
    auto* w = static_cast<NativeWidget*>(widgetOf(ref_));
    // Forms and destroyed windows fall back to moveSize.
    if (!w || w->isWindow()) return moveSize(x, y, KeepSize, KeepSize);
    int offset = 0;
    if (auto* parent = dynamic_cast<NativeWidget*>(w->parentWidget())) offset = parent->ref()->clientOffset();
    const QPoint target(x + offset, y + offset);
    // Only the position changes, so no size notice follows.
    if (target != w->pos()) detail::SlideChild(w, target);
}

Rect Window::windowRect() const {
    QWidget* w = widgetOf(ref_);
    if (!w) return {};
    const QPoint topLeft = w->mapToGlobal(QPoint(0, 0));
    // Right and bottom are left plus width and top plus height, one past the last pixel.
    return Rect{topLeft.x(), topLeft.y(), topLeft.x() + w->width(), topLeft.y() + w->height()};
}

Rect Window::clientRect() const {
    QWidget* w = widgetOf(ref_);
    if (!w) return {};
    // The offset is taken from both sides: a 100×50 widget with offset 1 gives (0, 0, 98, 48).
    const int inset = 2 * ref_->clientOffset();
    return Rect{0, 0, std::max(0, w->width() - inset), std::max(0, w->height() - inset)};
}

Point Window::posInParent() const {
    QWidget* w = widgetOf(ref_);
    if (!w) return {};
    int offset = 0;
    if (!w->isWindow())
        if (auto* parent = dynamic_cast<NativeWidget*>(w->parentWidget()))
            offset = parent->ref()->clientOffset();
    // Undoes the offset that moveSize and createChild add, so the numbers given come back
    // unchanged.
    return Point{w->x() - offset, w->y() - offset};
}

Point Window::toScreen(Point client) const {
    QWidget* w = widgetOf(ref_);
    if (!w) return client;
    const int offset = ref_->clientOffset();
    const QPoint global = w->mapToGlobal(QPoint(client.x + offset, client.y + offset));
    return Point{global.x(), global.y()};
}

// An empty `from` means p is already in screen coordinates. An empty `to` returns the screen
// point.
Point Window::mapPoint(const Window& from, const Window& to, Point p) {
    const Point screen = from.exists() ? from.toScreen(p) : p;
    QWidget* target = widgetOf(to.ref_);
    if (!target) return screen;
    const QPoint local = target->mapFromGlobal(QPoint(screen.x, screen.y));
    const int offset = to.ref_->clientOffset();
    return Point{local.x() - offset, local.y() - offset};
}

Window Window::parent() const {
    QWidget* w = widgetOf(ref_);
    // A form has no parent. fromNative also yields an empty handle when the parent widget is not a
    // NativeWidget.
    if (!w || w->isWindow()) return {};
    return fromNative(w->parentWidget());
}

void Window::setParent(const Window& newParent) {
    QWidget* w = widgetOf(ref_);
    QWidget* target = widgetOf(newParent.ref_);
    if (!w || !target || w->parentWidget() == target) return;
    // Qt's QWidget::setParent hides the widget, so the shown state is read first and restored
    // below.
    const bool wasShown = !w->isHidden();
    // The focus may be on the window or anywhere inside it (an edit box's own editor too).
    QPointer<QWidget> focused = QApplication::focusWidget();
    if (focused && focused != w && !w->isAncestorOf(focused)) focused = nullptr;
    // Read in the old parent's client coordinates, then replayed in the new parent's, so the
    // numbers stay the same.
    const Point position = posInParent();
    // Qt takes the focus away and gives it back meanwhile: the windows moved hear of neither.
    std::vector<std::shared_ptr<WindowRef>> quiet{ref_};
    for (NativeWidget* child : nativeChildren(w, Qt::FindChildrenRecursively)) quiet.push_back(child->ref());
    // Incremented and decremented in pairs, so nested uses keep the counts balanced.
    for (const auto& ref : quiet) ++ref->suppressNotices;
    detail::NoteLayoutChange(w);
    w->setParent(target);
    detail::NoteLayoutChange(w);
    const int offset = newParent.ref_->clientOffset();
    w->move(position.x + offset, position.y + offset);
    if (wasShown) w->show();
    if (focused) focused->setFocus(Qt::OtherFocusReason);
    for (const auto& ref : quiet) --ref->suppressNotices;
}

Window Window::topLevel() const {
    QWidget* w = widgetOf(ref_);
    return w ? fromNative(w->window()) : Window{};
}

Window Window::findChild(int id) const {
    QWidget* w = widgetOf(ref_);
    if (!w) return {};
    // Searches direct children only and returns the first match. Destroyed children that are not
    // yet deleted are skipped by the widget check.
    for (auto* child : nativeChildren(w, Qt::FindDirectChildrenOnly))
        if (child->ref()->id == id && child->ref()->widget) return child->handle();
    return {};
}

std::vector<Window> Window::children() const {
    std::vector<Window> result;
    QWidget* w = widgetOf(ref_);
    if (!w) return result;
    std::vector<NativeWidget*> natives = nativeChildren(w, Qt::FindDirectChildrenOnly);
    // Qt reorders its child list when a window is raised.
    std::stable_sort(natives.begin(), natives.end(), [](NativeWidget* a, NativeWidget* b) {
        return a->ref()->creationOrder < b->ref()->creationOrder;
    });
    for (NativeWidget* child : natives)
        if (child->ref()->widget) result.push_back(child->handle());
    return result;
}

void Window::raiseNoActivate() {
    if (QWidget* w = widgetOf(ref_)) {
        detail::NoteLayoutChange(w);
        w->raise();
    }
}

void Window::bringToFront() {
    QWidget* w = widgetOf(ref_);
    if (!w) return;
    QWidget* top = w->window();
    // A minimized form is restored first; otherwise raising would leave it invisible.
    if (top->isMinimized()) top->showNormal();
    top->raise();
    top->activateWindow();
}

Size Window::frameMetrics() const {
    QWidget* w = widgetOf(ref_);
    if (!w) return {};
    const QWidget* top = w->window();
    const QRect frame = top->frameGeometry(), inner = top->geometry();
    // The border is the left inset, and the caption is the top inset minus that border. Example:
    // inner left 8 and inner top 31 from a frame at (0, 0) give (8, 23).
    const int border = std::max(0, inner.left() - frame.left());
    return Size{border, std::max(0, inner.top() - frame.top() - border)};
}

void Window::setMouseCapture() {
    if (QWidget* w = widgetOf(ref_)) w->grabMouse();
}

void Window::ReleaseMouseCapture() {
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
}

void Window::runModal() {
    auto* w = static_cast<NativeWidget*>(widgetOf(ref_));
    // Only a shown-or-hidden form that is not already in a modal loop enters one.
    if (!w || !w->isWindow() || w->modalLoop) return;
    QEventLoop loop;
    QPointer<NativeWidget> guard(w);
    // The widget points at the local loop only while exec runs, so code that ends the modal state
    // can quit it.
    w->modalLoop = &loop;
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
    loop.exec();
    // The form may be deleted while the loop runs, and the guard turns null then.
    if (guard) {
        guard->modalLoop = nullptr;
        guard->setWindowModality(Qt::NonModal);
    }
}

bool Window::isTopmost() const {
    QWidget* w = widgetOf(ref_);
    return w && (w->window()->windowFlags() & Qt::WindowStaysOnTopHint);
}

WideText Window::text() const {
    if (!ref_) return {};
    // The text lives in the ref, so it is still returned after the window is destroyed.
    return ref_->text;
}

void Window::setText(const WideText& text) {
    if (!ref_) return;
    ref_->text = text;
    if (QWidget* w = widgetOf(ref_)) {
        // Only forms get a window title; other kinds repaint their own text.
        if (w->isWindow()) w->setWindowTitle(ToQString(text));
        w->update();
    }
}

void Window::setFocus() {
    if (QWidget* w = widgetOf(ref_)) w->setFocus(Qt::OtherFocusReason);
}

bool Window::hasFocus() const {
    QWidget* w = widgetOf(ref_);
    return w && w->hasFocus();
}

void Window::setTakesFocus(bool takes) {
    QWidget* w = widgetOf(ref_);
    if (!w) return;
    // Every widget inside, the framework's own too (an editor's viewport and scroll bars).
    QList<QWidget*> widgets = w->findChildren<QWidget*>();
    // The window itself is handled with every widget inside it.
    widgets.prepend(w);
    // Qt passes a window's policy on to its focus proxy (the editor's frame and viewport to the
    // editor): all are kept before any changes, and given back until none was passed over.
    if (takes) {
        std::vector<std::pair<QWidget*, Qt::FocusPolicy>> kept;
        for (QWidget* widget : widgets) {
            const QVariant policy = widget->property(KeptFocusPolicy);
            if (!policy.isValid()) continue;
            kept.emplace_back(widget, static_cast<Qt::FocusPolicy>(policy.toInt()));
            // The property is cleared before restoring so applyFocusPolicy sees the window as
            // taking focus again.
            widget->setProperty(KeptFocusPolicy, QVariant());
        }
        // Restoring one widget's policy can overwrite a proxy's again, so passes repeat, at most
        // kept.size() + 1 times, until one changes nothing.
        for (size_t pass = 0; pass <= kept.size(); ++pass) {
            bool changed = false;
            for (const auto& [widget, policy] : kept) {
                if (widget->focusPolicy() == policy) continue;
                widget->setFocusPolicy(policy);
                changed = true;
            }
            if (!changed) break;
        }
    } else {
        for (QWidget* widget : widgets)
            if (!widget->property(KeptFocusPolicy).isValid())
                widget->setProperty(KeptFocusPolicy, static_cast<int>(widget->focusPolicy()));
        // Every policy is recorded before any is changed, because a change would first pass on to
        // the proxies.
        for (QWidget* widget : widgets) widget->setFocusPolicy(Qt::NoFocus);
    }
    // The form would give it back at its next activation, whatever the policies.
    if (!takes && holdsFormFocus()) w->window()->focusWidget()->clearFocus();
}

bool Window::holdsFormFocus() const {
    QWidget* w = widgetOf(ref_);
    if (!w) return false;
    // A form remembers its focus widget while inactive too, which is the one its next activation
    // gives back.
    QWidget* focus = w->window()->focusWidget();
    return focus && (focus == w || w->isAncestorOf(focus));
}

Window Window::focusWindow() {
    return fromNative(QApplication::focusWidget());
}

void Window::setCursorShape(CursorShape shape) {
    QWidget* w = widgetOf(ref_);
    if (!w) return;
    // Indexed by CursorShape, whose enumerators are in the same order: Arrow, Hand, IBeam, Wait,
    // SizeWE, SizeNS.
    static const Qt::CursorShape shapes[] = {Qt::ArrowCursor, Qt::PointingHandCursor, Qt::IBeamCursor,
                                             Qt::WaitCursor,  Qt::SizeHorCursor,      Qt::SizeVerCursor};
    w->setCursor(shapes[static_cast<int>(shape)]);
}

void Window::setBackgroundColour(ColourRef colour) {
    if (!ref_) return;
    // These setters store the value in the ref even when the widget is gone, and only repaint a
    // live widget.
    ref_->background = colour;
    if (QWidget* w = widgetOf(ref_)) w->update();
}

void Window::setTextColour(ColourRef colour) {
    if (!ref_) return;
    ref_->textColour = colour;
    if (QWidget* w = widgetOf(ref_)) w->update();
}

void Window::setBorderColour(ColourRef colour) {
    if (!ref_) return;
    ref_->borderColour = colour;
    if (QWidget* w = widgetOf(ref_)) w->update();
}

void Window::setFont(const FontSpec& font) {
    if (!ref_) return;
    ref_->font = font;
    if (QWidget* w = widgetOf(ref_)) w->update();
}

FontSpec Window::font() const {
    return ref_ ? ref_->font : FontSpec{};
}

void Window::setHoverTextColour(std::optional<ColourRef> colour) {
    if (!ref_) return;
    ref_->hoverTextColour = colour;
    if (QWidget* w = widgetOf(ref_)) w->update();
}

void Window::setTextCentred(bool centred) {
    if (!ref_) return;
    ref_->centredText = centred;
    if (QWidget* w = widgetOf(ref_)) w->update();
}

void Window::setToolTip(const WideText& text) {
    QWidget* w = widgetOf(ref_);
    if (!w) return;
    QString tip = ToQString(text);
    // Qt would render a text that looks like HTML as rich text; the program's tips are plain.
    if (Qt::mightBeRichText(tip)) {
        // CRLF becomes LF and the pre style keeps line breaks. Example: "a<b>" becomes a paragraph
        // holding "a&lt;b&gt;". Empty text is not rich, so it clears the tip.
        tip.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        tip = QStringLiteral("<p style=\"white-space:pre\">") + tip.toHtmlEscaped() + QStringLiteral("</p>");
    }
    w->setToolTip(tip);
}

void Window::acceptFileDrops(bool on) {
    if (QWidget* w = widgetOf(ref_)) w->setAcceptDrops(on);
}

void Window::invalidate() {
    if (QWidget* w = widgetOf(ref_)) w->update();
}

Bitmap Window::capture() const {
    Bitmap result;
    QWidget* w = widgetOf(ref_);
    if (!w) return result;
    // Polishing first makes the style sheet apply to the grab, which renders even a hidden widget.
    if (!w->testAttribute(Qt::WA_WState_Polished)) w->ensurePolished();
    *static_cast<QImage*>(result.nativeImage()) = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    return result;
}

void* Window::nativeWidget() const {
    return widgetOf(ref_);
}

Window Window::fromNative(void* widget) {
    auto* native = dynamic_cast<NativeWidget*>(static_cast<QWidget*>(widget));
    // A widget that is not a NativeWidget, a null pointer or a destroyed window gives an empty
    // handle.
    return native && native->ref()->widget ? native->handle() : Window{};
}

void PostWindowMessage(const Window& target, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    auto ref = target.ref_;
    if (!ref) return;
    // Check and post happen under the lock, so destroy cannot clear the pointer in between.
    std::lock_guard g(ref->lock);
    if (ref->widget) detail::PostMessageEvent(ref->widget, message, wParam, lParam, nullptr);
}

void PostWindowMessage(const Window& target, uint32_t message, uintptr_t wParam, intptr_t lParam,
                       std::function<void(intptr_t)> dropped) {
    auto ref = target.ref_;
    if (ref) {
        std::lock_guard g(ref->lock);
        if (ref->widget) {
            detail::PostMessageEvent(ref->widget, message, wParam, lParam, nullptr, std::move(dropped));
            return;
        }
    }
    // Called outside the lock, for an empty handle or a window already gone.
    if (dropped) dropped(lParam);
}

intptr_t SendWindowMessage(const Window& target, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    auto ref = target.ref_;
    if (!ref) return 0;
    auto* app = QCoreApplication::instance();
    // On the UI thread the listener is called directly with no queue. DispatchScope makes a
    // destroy from inside the handler deferred.
    if (app && QThread::currentThread() == app->thread()) {
        // A window without a listener, or one that is gone, answers 0.
        if (!ref->widget || !ref->listener) return 0;
        detail::DispatchScope scope;
        return ref->listener->onMessage(target, message, wParam, lParam);
    }
    auto reply = std::make_shared<detail::MessageReply>();
    {
        std::lock_guard g(ref->lock);
        // A window already gone returns 0 without waiting.
        if (!ref->widget) return 0;
        detail::PostMessageEvent(ref->widget, message, wParam, lParam, reply);
    }
    std::unique_lock lock(reply->lock);
    // Waits until PostMessageEvent's reply is marked finished by the UI thread.
    reply->done.wait(lock, [&] { return reply->finished; });
    return reply->result;
}

bool RunOnUiThread(const Window& anchor, const std::function<void()>& work) {
    auto* app = QCoreApplication::instance();
    // Running at once here is what keeps a UI-thread caller from waiting on itself.
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return true;
    }
    auto ref = anchor.ref_;
    if (!ref) return false;
    auto reply = std::make_shared<detail::MessageReply>();
    {
        std::lock_guard g(ref->lock);
        if (!ref->widget) return false;
        // `release` ends the wait once the queued call is gone, run or dropped with its window.
        QMetaObject::invokeMethod(
            ref->widget,
            [&work, ref, reply,
             release = std::shared_ptr<void>(nullptr, [reply](void*) { reply->finish(0); })] {
                // A window destroyed from inside a handler is deleted later: gone all the same.
                if (!ref->widget) return;
                work();
                reply->finish(1);
            },
            Qt::QueuedConnection);
    }
    std::unique_lock lock(reply->lock);
    reply->done.wait(lock, [&] { return reply->finished; });
    // Only finish(1) after a run counts as success.
    return reply->result == 1;
}

void InitToolTips(ColourRef textColour, int marginPixels) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    const QString sheet = QStringLiteral("QToolTip { color: %1; padding: %2px; }")
                              .arg(detail::ToQColor(textColour).name())
                              .arg(marginPixels);
    // Every control asks for the same look; setting a style sheet polishes every widget again.
    if (app->styleSheet() == sheet) return;
    QPalette palette = QToolTip::palette();
    // The palette is set as well as the sheet, so tooltips get the colour even where the sheet's
    // color does not reach.
    palette.setColor(QPalette::ToolTipText, detail::ToQColor(textColour));
    QToolTip::setPalette(palette);
    app->setStyleSheet(sheet);
}

}  // namespace plat
