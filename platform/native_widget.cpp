#include "platform/native_widget.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>

#include "platform/disabled_look.h"
#include "platform/drawing_surface_state.h"
#include "platform/outside_world.h"

namespace plat::detail {

namespace {

thread_local int dispatchDepth = 0;
int paintDepth = 0;

struct PaintScope {
    PaintScope() { ++paintDepth; }
    ~PaintScope() { --paintDepth; }
};

class MessageEvent : public QEvent {
public:
    MessageEvent(uint32_t message, uintptr_t wParam, intptr_t lParam, std::shared_ptr<MessageReply> reply,
                 std::function<void(intptr_t)> dropped)
        : QEvent(static_cast<QEvent::Type>(MessageEventType())),
          message(message),
          wParam(wParam),
          lParam(lParam),
          reply(std::move(reply)),
          dropped(std::move(dropped)) {}
    // A message dropped with its window still releases a waiting sender and what it carries.
    ~MessageEvent() override {
        if (reply) reply->finish(0);
        if (!handled && dropped) dropped(lParam);
    }
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    std::shared_ptr<MessageReply> reply;
    std::function<void(intptr_t)> dropped;
    bool handled = false;
};

// The window under a screen point; the inner parts of an edit box count as the box.
NativeWidget* NativeAt(const QPoint& global) {
    for (QWidget* w = QApplication::widgetAt(global); w; w = w->parentWidget())
        if (auto* native = dynamic_cast<NativeWidget*>(w)) return native;
    return nullptr;
}

// While the pointer rests where it last moved over one of our windows, that window gets a move
// notice at the unchanged position about every 100 ms, as Windows sends around tooltips; hover
// delays rely on it.
class RestingPointer : public QObject {
public:
    static constexpr int IntervalMs = 100;

    explicit RestingPointer(QObject* application) : QObject(application), timer_([this] { tick(); }) {}

    static RestingPointer* instance() {
        static QPointer<RestingPointer> poller;
        if (!poller && QCoreApplication::instance())
            poller = new RestingPointer(QCoreApplication::instance());
        return poller;
    }

    void moved(const std::shared_ptr<WindowRef>& ref, const QPoint& global, const MouseEvent& event) {
        window_ = ref;
        global_ = global;
        event_ = event;
        // Restarted on every move, also so that it follows a virtual clock that started since.
        timer_.setInterval(IntervalMs);
    }

    void left(const std::shared_ptr<WindowRef>& ref) {
        if (window_.lock() == ref) stop();
    }

private:
    void stop() {
        window_.reset();
        timer_.setInterval(0);
    }

    void tick() {
        const std::shared_ptr<WindowRef> ref = window_.lock();
        const Point cursor = Outside().cursorPos();
        if (!ref || !ref->widget || cursor.x != global_.x() || cursor.y != global_.y()) {
            stop();
            return;
        }
        QWidget* widget = ref->widget;
        if (!ref->listener || !widget->isVisible() || !widget->isEnabled()) return;
        ref->listener->onMouse(WindowRef::makeHandle(ref), event_);
    }

    WindowlessTimer timer_;
    std::weak_ptr<WindowRef> window_;
    QPoint global_;
    MouseEvent event_;
};

}  // namespace

DispatchScope::DispatchScope() {
    ++dispatchDepth;
}
DispatchScope::~DispatchScope() {
    --dispatchDepth;
}
bool DispatchScope::active() {
    return dispatchDepth > 0;
}
bool InsidePaint() {
    return paintDepth > 0;
}

namespace {

NativeWidget* formOf(QWidget* widget) {
    return dynamic_cast<NativeWidget*>(widget->window());
}

// Whether Qt may move `widget` by copying its pixels: its form is on the screen and nothing else
// waits to be drawn there. What a control asked for meanwhile is drawn first.
bool mayCopyPixels(const QPointer<QWidget>& widget, NativeWidget* form) {
    const QWindow* handle = form->windowHandle();
    if (InsidePaint() || form->ref()->changedSinceSync || !handle || !handle->isExposed() ||
        !form->testAttribute(Qt::WA_Mapped) || !form->updatesEnabled())
        return false;
    // A paint may ask for another; one that keeps asking leaves the move to the other way.
    for (int round = 0; round < 2; ++round) {
        const uint64_t before = form->ref()->syncCount;
        QCoreApplication::sendPostedEvents(form, QEvent::UpdateRequest);
        if (form->ref()->syncCount == before)
            return widget && widget->isVisible() && !form->ref()->changedSinceSync;
    }
    return false;
}

}  // namespace

void NoteLayoutChange(QWidget* widget) {
    // Under a hidden parent nothing shows, and nothing is to be drawn.
    const QWidget* parent = widget->isWindow() ? widget : widget->parentWidget();
    if (!parent || !parent->isVisible()) return;
    if (NativeWidget* form = formOf(widget)) form->ref()->changedSinceSync = true;
}

// A move redraws what it changed: the child is taken for transparent while it moves, since Qt
// moves an opaque child by copying its pixels inside the form's buffer. Its record of such a move is
// only sound while nothing else in the form waits to be drawn: a child moved while all of it is still
// to be drawn (its form opening, its parent just grown or shown) stays marked as moved, and a later
// redraw of it, or of its parent, ignores the siblings above and paints over them; at rest nothing
// repairs those pixels.
void MoveChild(QWidget* widget, const QPoint& position) {
    if (widget->isVisible()) NoteLayoutChange(widget);
    const bool opaque = widget->testAttribute(Qt::WA_OpaquePaintEvent);
    if (opaque) widget->setAttribute(Qt::WA_OpaquePaintEvent, false);
    widget->setGeometry(QRect(position, widget->size()));
    if (opaque) widget->setAttribute(Qt::WA_OpaquePaintEvent, true);
}

// Copies the pixels only in a form that is on the screen with nothing pending, and draws what the
// move uncovered at once, before anything else can join it; otherwise moves as MoveChild does.
void SlideChild(QWidget* widget, const QPoint& position) {
    NativeWidget* form = formOf(widget);
    const QPointer<QWidget> guard(widget);
    if (form && widget->isVisible() && mayCopyPixels(guard, form)) {
        widget->setGeometry(QRect(position, widget->size()));
        QCoreApplication::sendPostedEvents(form, QEvent::UpdateRequest);
        return;
    }
    if (guard) MoveChild(widget, position);
}

void MessageReply::finish(intptr_t value) {
    {
        std::lock_guard g(lock);
        if (finished) return;
        finished = true;
        result = value;
    }
    done.notify_all();
}

int MessageEventType() {
    static const int type = QEvent::registerEventType();
    return type;
}

QColor ToQColor(ColourRef colour) {
    return QColor(RedOf(colour), GreenOf(colour), BlueOf(colour));
}

uint32_t KeyFlagsFrom(Qt::KeyboardModifiers modifiers) {
    uint32_t flags = 0;
    if (modifiers & Qt::ShiftModifier) flags |= key_flag::Shift;
    if (modifiers & Qt::ControlModifier) flags |= key_flag::Control;
    if (modifiers & Qt::AltModifier) flags |= key_flag::Alt;
    return flags;
}

uint32_t MouseKeyFlagsFrom(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    uint32_t flags = 0;
    if (buttons & Qt::LeftButton) flags |= mouse_key::LeftButton;
    if (buttons & Qt::RightButton) flags |= mouse_key::RightButton;
    if (buttons & Qt::MiddleButton) flags |= mouse_key::MiddleButton;
    if (modifiers & Qt::ShiftModifier) flags |= mouse_key::Shift;
    if (modifiers & Qt::ControlModifier) flags |= mouse_key::Control;
    return flags;
}

NativeWidget::NativeWidget(std::shared_ptr<WindowRef> ref, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), ref_(std::move(ref)) {
    ref_->widget = this;
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, ref_->paintsBackground);
}

NativeWidget::~NativeWidget() {
    if (modalLoop) modalLoop->quit();
    {
        std::lock_guard g(ref_->lock);
        ref_->widget = nullptr;
    }
    notifyDestroyed();
}

void NativeWidget::notifyDestroyed() {
    if (ref_->destroyedNotified) return;
    ref_->destroyedNotified = true;
    if (ref_->listener) {
        DispatchScope scope;
        ref_->listener->onDestroyed(handle());
    }
    // A destroyed window says nothing more: its widget may linger until a deferred deletion, and
    // its listener may be gone by then.
    ref_->listener = nullptr;
}

void NativeWidget::noticeSizeChange() {
    const QSize now = size();
    if (now == ref_->lastNotifiedSize) return;
    ref_->lastNotifiedSize = now;
    const int inset = 2 * ref_->clientOffset();
    const int clientWidth = std::max(0, now.width() - inset);
    const int clientHeight = std::max(0, now.height() - inset);
    if (ref_->surface) ref_->surface->resize(clientWidth, clientHeight);
    if (QWidget* inner = focusProxy();
        inner && (ref_->kind == WindowKind::Edit || ref_->kind == WindowKind::Editor))
        inner->setGeometry(ref_->clientOffset(), ref_->clientOffset(), clientWidth, clientHeight);
    if (ref_->listener) {
        DispatchScope scope;
        ref_->listener->onResized(handle(), clientWidth, clientHeight);
    }
}

bool NativeWidget::event(QEvent* event) {
    // A press on a disabled text control's own widget comes on here: Qt drops it there.
    if (event->type() == QEvent::MouseButtonPress && !isEnabled() && focusProxy())
        TakeKeysOnPressWhileDisabled(this);
    if (event->type() == QEvent::UpdateRequest && isWindow()) {
        const bool handled = QWidget::event(event);
        ++ref_->syncCount;
        // Qt keeps what it could not draw while the form is off the screen.
        if (testAttribute(Qt::WA_Mapped) && isVisible() && updatesEnabled()) ref_->changedSinceSync = false;
        return handled;
    }
    if (event->type() == QEvent::Polish && ref_->kind != WindowKind::Form) {
        // Child windows draw themselves and take nothing from a style (an edit box's own editor
        // is a widget of its own, polished as usual); polishing them under the application's
        // style sheet (the tooltips' look) would give each its own rule caches, kilobytes per
        // control in long lists of rows.
        setAttribute(Qt::WA_WState_Polished);
        return true;
    }
    if (event->type() == QEvent::Leave)
        if (RestingPointer* resting = RestingPointer::instance()) resting->left(ref_);
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        ref_->pointerInside = event->type() == QEvent::Enter;
        if (ref_->hoverTextColour) update();
    }
    if (event->type() == MessageEventType()) {
        auto* message = static_cast<MessageEvent*>(event);
        intptr_t result = 0;
        if (ref_->listener) {
            DispatchScope scope;
            message->handled = true;
            result = ref_->listener->onMessage(handle(), message->message, message->wParam, message->lParam);
        }
        if (message->reply) message->reply->finish(result);
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // Tab reaches the control first; unhandled, it moves the focus as a dialog would.
            if (!deliverKey(key, true)) focusNextPrevChild(key->key() == Qt::Key_Tab);
            return true;
        }
    }
    return QWidget::event(event);
}

void NativeWidget::paintEvent(QPaintEvent*) {
    PaintScope scope;
    if (ref_->surface && ref_->surface->deferredPaint) {
        // Keep this surface's State alive: the drawing may destroy windows.
        const std::shared_ptr<DrawingSurface::State> surface = ref_->surface;
        surface->paintingDeferred = true;
        surface->runDeferredPaint();
        surface->paintingDeferred = false;
    }
    QPainter painter(this);
    const int inset = ref_->clientOffset();
    if (ref_->surface) {
        const QImage& image = ref_->surface->image;
        // An opaque buffer over the whole window hides the background: it is copied, not blended
        // over a fill nobody sees (the largest windows are the panels, megabytes each).
        const bool covers = !image.isNull() && ref_->surface->opaque &&
                            QRect(inset, inset, image.width(), image.height()).contains(rect());
        if (covers) {
            painter.setCompositionMode(QPainter::CompositionMode_Source);
        } else {
            painter.fillRect(rect(), ToQColor(ref_->surface->background));
        }
        if (!image.isNull()) painter.drawImage(inset, inset, image);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else if (ref_->paintsBackground) {
        painter.fillRect(rect(), ToQColor(ref_->background));
    }
    if (ref_->kind == WindowKind::Label && !ref_->text.empty()) {
        painter.setFont(ToQFont(ref_->font));
        const bool hovered = ref_->pointerInside && ref_->hoverTextColour;
        // A disabled label's text is grey, as the owner-drawn controls' is.
        painter.setPen(!isEnabled() ? QColor(0x80, 0x80, 0x80)
                                    : ToQColor(hovered ? *ref_->hoverTextColour : ref_->textColour));
        const QRect client = rect().adjusted(inset, inset, -inset, -inset);
        const Qt::Alignment horizontal = ref_->centredText ? Qt::AlignHCenter : Qt::AlignLeft;
        painter.drawText(client, horizontal | Qt::AlignTop | Qt::TextWordWrap, ToQString(ref_->text));
    }
    if (inset) {
        painter.setPen(ToQColor(ref_->borderColour));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(0, 0, width() - 1, height() - 1);
    }
}

void NativeWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isWindow()) ref_->changedSinceSync = true;
    noticeSizeChange();
}

void NativeWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (isWindow()) ref_->changedSinceSync = true;
    if (event->spontaneous() || ref_->suppressNotices) return;
    const bool first = !ref_->shownOnce;
    ref_->shownOnce = true;
    // Without a window manager a form nobody placed would open at the screen's top-left corner.
    if (first && isWindow() && ref_->centreOnOwner && !testAttribute(Qt::WA_Moved)) CentreOnOwner(this);
    if (ref_->listener) {
        DispatchScope scope;
        ref_->listener->onShown(handle(), first);
    }
}

void NativeWidget::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        UpdateDisabledLook(this);
        if (ref_->listener) {
            DispatchScope scope;
            ref_->listener->onEnabledChanged(handle());
        }
        return;
    }
    if (event->type() != QEvent::ActivationChange || !isWindow() || !ref_->listener) return;
    DispatchScope scope;
    if (isActiveWindow()) {
        // By now the desktop has framed the form: its real frame may need other room than expected.
        if (ref_->fitsWorkArea && !ref_->frameFitted) {
            ref_->frameFitted = true;
            FitFrameToWorkArea(this);
        }
        if (!ref_->activatedOnce) {
            ref_->activatedOnce = true;
            ref_->listener->onFirstActivation(handle());
        }
        if (ref_->listener) ref_->listener->onActivated(handle());
    } else {
        ref_->listener->onDeactivated(handle());
    }
}

void NativeWidget::closeEvent(QCloseEvent* event) {
    if (ref_->listener) {
        DispatchScope scope;
        // A window that is already gone closes whatever its listener says.
        if (!ref_->listener->onClosing(handle()) && !ref_->nativeWindowGone) {
            event->ignore();
            return;
        }
    }
    event->accept();
    // A closed form is gone, as on Windows.
    handle().destroy();
}

void NativeWidget::deliverMouse(QMouseEvent* event, MouseAction action) {
    event->accept();
    NativeWidget* target = this;
    QPoint local = event->position().toPoint();
    // Without capture a message goes to the window under the pointer (Qt grabs the pressed widget).
    if (!rect().contains(local) && QWidget::mouseGrabber() != this) {
        const QPoint global = event->globalPosition().toPoint();
        target = NativeAt(global);
        if (!target) return;
        local = target->mapFromGlobal(global);
    }
    const std::shared_ptr<WindowRef> ref = target->ref_;
    if (!ref->listener || !target->isEnabled()) return;
    MouseEvent m;
    m.action = action;
    m.position = Point{local.x() - ref->clientOffset(), local.y() - ref->clientOffset()};
    m.keyFlags = KeyFlagsFrom(event->modifiers());
    m.buttonFlags = MouseKeyFlagsFrom(event->buttons(), event->modifiers());
    if (action == MouseAction::Move)
        if (RestingPointer* resting = RestingPointer::instance())
            resting->moved(ref, event->globalPosition().toPoint(), m);
    DispatchScope scope;
    ref->listener->onMouse(target->handle(), m);
}

void NativeWidget::deliverButton(QMouseEvent* event) {
    if (const std::optional<MouseAction> action = MouseActionFrom(event->type(), event->button()))
        deliverMouse(event, *action);
    else
        event->ignore();
}

void NativeWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && ref_->kind == WindowKind::Surface)
        setFocus(Qt::MouseFocusReason);
    deliverButton(event);
}

void NativeWidget::mouseReleaseEvent(QMouseEvent* event) {
    deliverButton(event);
}

void NativeWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    deliverButton(event);
}

void NativeWidget::mouseMoveEvent(QMouseEvent* event) {
    deliverMouse(event, MouseAction::Move);
}

void NativeWidget::wheelEvent(QWheelEvent* event) {
    event->accept();
    const WheelNotches notches = TakeWheelNotches(ref_->wheelRemainder, *event);
    for (int i = 0; i < notches.count; ++i) {
        // Up the parent chain until someone takes it.
        for (QWidget* at = this; at; at = at->parentWidget()) {
            auto* native = dynamic_cast<NativeWidget*>(at);
            if (!native || !native->ref_->listener) continue;
            DispatchScope scope;
            if (native->ref_->listener->onWheel(native->handle(), notches.event)) break;
        }
    }
}

bool NativeWidget::deliverKey(QKeyEvent* event, bool down) {
    KeyEvent k;
    k.down = down;
    k.virtualKey = VirtualKeyFrom(event->key(), event->modifiers());
    k.keyFlags = KeyFlagsFrom(event->modifiers());
    k.autoRepeat = event->isAutoRepeat();
    bool handled = false;
    if (ref_->listener) {
        DispatchScope scope;
        if (k.virtualKey != 0) handled = ref_->listener->onKey(handle(), k);
    }
    if (down && !handled && ref_->listener) {
        const QString text = event->text();
        DispatchScope scope;
        for (QChar c : text) {
            if (!ref_->listener) break;
            handled = ref_->listener->onChar(handle(), c.unicode(), k.keyFlags) || handled;
        }
    }
    // What no control took goes to the form, as in a dialog: Esc closes, Enter clicks its button.
    if (!handled && ref_->widget) {
        DispatchScope scope;
        handled = TakeDialogKey(this, k);
    }
    return handled;
}

// Keys stay with the focused window, handled or not: Windows does not pass them to the parent.
void NativeWidget::keyPressEvent(QKeyEvent* event) {
    if (!keyCameFromOwnEditor()) deliverKey(event, true);
    event->accept();
}

void NativeWidget::keyReleaseEvent(QKeyEvent* event) {
    if (!keyCameFromOwnEditor()) deliverKey(event, false);
    event->accept();
}

// A key the adopted editor left unused (Enter in a line edit) comes up to its host, whose
// listener had it already from the editor's filter: delivered twice, Enter would act twice.
bool NativeWidget::keyCameFromOwnEditor() const {
    return focusProxy() && (ref_->kind == WindowKind::Edit || ref_->kind == WindowKind::Editor);
}

void NativeWidget::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (modalLoop && !event->spontaneous()) modalLoop->quit();
}

void NativeWidget::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (ref_->suppressNotices || !ref_->listener) return;
    DispatchScope scope;
    ref_->listener->onFocus(handle(), true);
}

void NativeWidget::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (ref_->suppressNotices || !ref_->listener) return;
    DispatchScope scope;
    ref_->listener->onFocus(handle(), false);
}

void NativeWidget::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void NativeWidget::dropEvent(QDropEvent* event) {
    std::vector<WideText> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) paths.push_back(FromQString(url.toLocalFile()));
    }
    if (paths.empty() || !ref_->listener) return;
    event->acceptProposedAction();
    DispatchScope scope;
    ref_->listener->onFilesDropped(handle(), paths);
}

void PostMessageEvent(QWidget* widget, uint32_t message, uintptr_t wParam, intptr_t lParam,
                      std::shared_ptr<MessageReply> reply, std::function<void(intptr_t)> dropped) {
    QCoreApplication::postEvent(
        widget, new MessageEvent(message, wParam, lParam, std::move(reply), std::move(dropped)));
}

}  // namespace plat::detail
