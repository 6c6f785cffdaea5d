#pragma once
// The QWidget behind a window, and input sent to it directly, for tests of what the windows do.
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include "platform/window.h"
#include "support/time_factor.h"

namespace test_support {

inline QWidget* widgetOf(const plat::Window& w) {
    return static_cast<QWidget*>(w.nativeWidget());
}

// Shows the form in front and waits until it is the active window; false when it never is.
inline bool ShowActive(plat::Window form) {
    form.show(true);
    form.bringToFront();
    return QTest::qWaitForWindowActive(widgetOf(form), static_cast<int>(test_support::ScaledMs(5000)));
}

// A move notice straight to the window; Qt itself drops a move to the position it already has.
inline void sendMove(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::NoButton,
                     Qt::NoButton, modifiers);
    QApplication::sendEvent(widget, &move);
}

// One wheel turn of `delta` (120 a notch) at a point of the window.
inline void sendWheel(QWidget* widget, QPoint at, int delta,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWheelEvent event(QPointF(at), QPointF(widget->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

}  // namespace test_support
