#include "platform/disabled_look.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>

#include "platform/native_widget.h"

namespace plat::detail {

namespace {

// Over the page as the program's disabled buttons are: a light grey that lets the content show.
const QColor WashColour(160, 160, 160, 96);

// Covers the host's content while the host is disabled. It takes the presses that would reach the
// disabled content, which would drop them without a word.
class DisabledWash : public QWidget {
public:
    explicit DisabledWash(QWidget* host) : QWidget(host) {
        setObjectName(QStringLiteral("quorellaDisabledWash"));
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_NoSystemBackground);
        host->installEventFilter(this);
        follow();
    }

    void follow() { setGeometry(parentWidget()->rect()); }

protected:
    bool event(QEvent* event) override {
        // A disabled widget's own handling drops input before it reaches the handlers below.
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                TakeKeysOnPressWhileDisabled(parentWidget());
                return true;
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
                return true;
            default:
                return QWidget::event(event);
        }
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const int inset = static_cast<NativeWidget*>(parentWidget())->ref()->clientOffset();
        painter.fillRect(rect().adjusted(inset, inset, -inset, -inset), WashColour);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) follow();
        return false;
    }
};

// The wash has no meta-object of its own to be found by: found by its name.
DisabledWash* washOf(QWidget* host) {
    return static_cast<DisabledWash*>(
        host->findChild<QWidget*>(QStringLiteral("quorellaDisabledWash"), Qt::FindDirectChildrenOnly));
}

}  // namespace

void UpdateDisabledLook(NativeWidget* host) {
    if (host->ref()->kind != WindowKind::Editor || !host->focusProxy()) return;
    DisabledWash* wash = washOf(host);
    if (host->isEnabled()) {
        if (wash) wash->hide();
        return;
    }
    if (!wash) wash = new DisabledWash(host);
    wash->follow();
    wash->raise();
    wash->show();
}

void TakeKeysOnPressWhileDisabled(QWidget* host) {
    QWidget* form = host->window();
    if (host->isEnabled() || !form->isEnabled()) return;
    QWidget* focus = form->focusWidget();
    if (focus && focus != form && !host->isAncestorOf(focus) && focus != host)
        form->setFocus(Qt::MouseFocusReason);
}

}  // namespace plat::detail
