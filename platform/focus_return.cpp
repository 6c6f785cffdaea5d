#include "platform/focus_return.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QVariant>
#include <QWidget>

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

}  // namespace plat
