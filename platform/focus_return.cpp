#include "platform/focus_return.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include "platform/focus_handover.h"
#include "platform/native_widget.h"
#include "platform/open_list.h"

namespace plat {

namespace {

constexpr const char* ReturnsFocus = "quorellaReturnsFocus";

// Lives as a child of the box's widget: it goes with the box.
class FocusReturner : public QObject {
public:
    explicit FocusReturner(QWidget* box) : QObject(box), box_(box) {
        box->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, &FocusReturner::focusChanged);
        remember(QApplication::focusWidget());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Sent before Qt looks whether the focus sits in the hidden box (it would then pass it to the
        // next tab stop that takes it, which may be none at all).
        if (watched == box_ && event->type() == QEvent::Hide) giveBack();
        return false;
    }

private:
    [[nodiscard]] bool inside(QWidget* widget) const {
        return widget && box_ &&
               (widget == box_ || box_->isAncestorOf(widget) ||
                InsideCountingOpenLists(Window::fromNative(widget), Window::fromNative(box_)));
    }

    void remember(QWidget* widget) {
        // An open list is a passing holder: the window it hands the focus back to is the one kept.
        if (!widget || !box_ || inside(widget) || InsideOpenList(Window::fromNative(widget))) return;
        if (widget->window() != box_->window()) return;
        back_ = widget;
    }

    void focusChanged(QWidget* /*old*/, QWidget* now) { remember(now); }

    void giveBack() {
        if (!box_) return;
        QWidget* form = box_->window();
        QWidget* focus = form->focusWidget();
        if (!inside(focus)) return;
        QWidget* target = form;
        if (back_ && !inside(back_) && back_->window() == form && back_->isVisible() && back_->isEnabled())
            target = back_;
        target->setFocus(Qt::OtherFocusReason);
    }

    QPointer<QWidget> box_;
    QPointer<QWidget> back_;
};

}  // namespace

void ReturnFocusWhenHidden(const Window& box) {
    auto* widget = static_cast<QWidget*>(box.nativeWidget());
    // Once per box (the returner has no meta-object of its own to be found by).
    if (!widget || widget->property(ReturnsFocus).toBool()) return;
    widget->setProperty(ReturnsFocus, true);
    new FocusReturner(widget);
}

namespace detail {

namespace {

// As Qt decides a click's focus: the window and the end of its focus proxy chain both take it.
bool TakesClickFocus(const QWidget* widget) {
    const QWidget* end = widget;
    while (end->focusProxy()) end = end->focusProxy();
    return (widget->focusPolicy() & Qt::ClickFocus) && (end->focusPolicy() & Qt::ClickFocus);
}

}  // namespace

QWidget* ClickFocusTarget(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (!w->isEnabled()) return nullptr;
        if (TakesClickFocus(w)) return w;
        // A surface takes the focus on a press by itself (NativeWidget::mousePressEvent).
        if (const auto* native = dynamic_cast<NativeWidget*>(w);
            native && native->ref()->kind == WindowKind::Surface)
            return w;
        if (w->isWindow()) break;
    }
    return nullptr;
}

FocusHandover::FocusHandover(QWidget* widget) {
    if (!widget || widget->isWindow() || widget->property(ReturnsFocus).toBool()) return;
    QWidget* form = widget->window();
    QWidget* focus = form->focusWidget();
    if (!focus || (focus != widget && !widget->isAncestorOf(focus))) return;
    const QRect area(widget->mapTo(form, QPoint(0, 0)), widget->size());
    const QRect held = QRect(focus->mapTo(form, QPoint(0, 0)), focus->size()) & area;
    place_ = (held.isEmpty() ? area : held).center();
    form_ = form;
    // Out of the window first: Qt would pass it to the next tab stop or drop it.
    form->setFocus(Qt::OtherFocusReason);
}

FocusHandover::~FocusHandover() {
    // Nothing to hand on, or the change itself placed the focus (a handler of the focus's loss).
    if (!form_ || form_->focusWidget() != form_) return;
    if (QWidget* target = ClickFocusTarget(form_->childAt(place_))) target->setFocus(Qt::OtherFocusReason);
}

}  // namespace detail

}  // namespace plat
