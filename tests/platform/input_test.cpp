/*
 * Tests how Qt input reaches a control's listener. The fixture makes a 300x200 form holding a
 * 100x50 drawing surface with id 103 at (10,10), shows and activates the form, then clears the
 * surface's log. Each test sends mouse, wheel or key events and compares the strings that
 * RecordingListener logged, prefixed with the receiving control's id. Mouse events go to the
 * form's QWindow, so Qt picks the target as for real input; wheel and key events go straight to
 * the surface's widget.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include "platform/drawing_surface.h"
#include "platform/window.h"
#include "recording_listener.h"
#include "support/time_factor.h"

using plat::Window;
using plat::WindowKind;

namespace {

// listener records the surface's events and formListener the form's, whose own id shows as 0 in
// the log.
struct InputFixture : ::testing::Test {
    RecordingListener listener;
    RecordingListener formListener;
    Window form;
    plat::DrawingSurface surface;
    void SetUp() override {
        form = Window::createForm(300, 200, &formListener);
        surface.create(form, 10, 10, 100, 50, 103, plat::style::Visible, &listener);
        form.show(true);
        form.bringToFront();
        // On a real X server activation is asynchronous; focus follows it.
        EXPECT_TRUE(QTest::qWaitForWindowActive(static_cast<QWidget*>(form.nativeWidget()),
                                                static_cast<int>(test_support::ScaledMs(5000))));
        // Lets pending show and focus events run before the log is cleared, so they do not leak
        // into a test's expected list.
        QApplication::processEvents();
        listener.log.clear();
    }
    void TearDown() override { form.destroy(); }
    QWidget* widget() { return static_cast<QWidget*>(surface.window().nativeWidget()); }
    // Mouse events sent to this top-level QWindow pass through Qt's own routing, unlike events
    // sent to a single widget.
    QWindow* qwindow() { return static_cast<QWidget*>(form.nativeWidget())->windowHandle(); }
    // Positions in the form's window, so that Qt itself detects double clicks and targets.
    QPoint inForm(int x, int y) { return QPoint(10 + x, 10 + y); }
};

}  // namespace

// A real double click reaches the control as down, up, double, up; the left press focuses it.
TEST_F(InputFixture, DoubleClickArrivesAsDownUpDoubleUp) {
    // inForm(5,6) is (15,16) in the form; minus the surface's origin (10,10), the control sees
    // 5,6.
    QTest::mouseDClick(qwindow(), Qt::LeftButton, {}, inForm(5, 6));
    EXPECT_EQ(listener.log, (std::vector<std::string>{"[103] focus", "[103] ldown 5,6", "[103] lup 5,6",
                                                      "[103] ldouble 5,6", "[103] lup 5,6"}))
        << ::testing::PrintToString(listener.log);
    EXPECT_TRUE(surface.window().hasFocus());
}

TEST_F(InputFixture, RightAndMiddleButtons) {
    // Neither button is logged as focusing the control; only the left press does that in the
    // double click test.
    QTest::mouseClick(qwindow(), Qt::RightButton, {}, inForm(1, 2));
    QTest::mouseClick(qwindow(), Qt::MiddleButton, {}, inForm(3, 4));
    EXPECT_EQ(listener.log, (std::vector<std::string>{"[103] rdown 1,2", "[103] rup 1,2", "[103] mdown 3,4",
                                                      "[103] mup 3,4"}));
}

// Without capture a release outside the pressed window goes to the window under the pointer.
TEST_F(InputFixture, ReleaseOutsideGoesToTheWindowUnderThePointer) {
    RecordingListener other;
    Window label =
        Window::createChild(WindowKind::Label, form, 150, 10, 50, 50, 7, plat::style::Visible, &other);
    QApplication::processEvents();
    QTest::mousePress(qwindow(), Qt::LeftButton, {}, inForm(5, 5));
    // (160,20) in the form lies inside the label at 150..200 by 10..60, so the label sees 10,10 in
    // its own coordinates.
    QTest::mouseRelease(qwindow(), Qt::LeftButton, {}, QPoint(160, 20));
    EXPECT_EQ(listener.log, (std::vector<std::string>{"[103] focus", "[103] ldown 5,5"}));
    EXPECT_EQ(other.log.back(), "[7] lup 10,10");
    label.destroy();
}

// Fractions of a notch accumulate; each whole notch is one message with the packed Win32 wParam.
TEST_F(InputFixture, WheelDeliversWholeNotches) {
    struct Case {
        std::vector<int> deltas;
        Qt::KeyboardModifiers modifiers;
        std::vector<std::string> expected;
    };
    // 120 units make one notch: 60+60 gives one message, a lone 60 none, and -240 two. The high
    // word of the wParam holds the notch (0078 for 120, FF88 for -120), and the low word holds the
    // modifier flags, 0008 with Ctrl and 0004 with Shift.
    const Case cases[] = {
        {{60, 60}, Qt::NoModifier, {"[103] wheel 120 00780000"}},
        {{60}, Qt::NoModifier, {}},
        {{-240}, Qt::ControlModifier, {"[103] wheel -120 FF880008", "[103] wheel -120 FF880008"}},
        {{30, 30, 30, 30}, Qt::ShiftModifier, {"[103] wheel 120 00780004"}},
    };
    for (const Case& c : cases) {
        listener.log.clear();
        for (int delta : c.deltas) {
            // The global position is mapped from the widget so that it agrees with the local
            // (5,5).
            QWheelEvent event(QPointF(5, 5), QPointF(widget()->mapToGlobal(QPoint(5, 5))), QPoint(),
                              QPoint(0, delta), Qt::NoButton, c.modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(widget(), &event);
        }
        EXPECT_EQ(listener.log, c.expected) << c.deltas.size();
        // A lone half notch stays pending; throw it away for the next row.
        QWheelEvent reset(QPointF(5, 5), QPointF(), QPoint(), QPoint(0, -60), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // Only the single half-notch row leaves a remainder, and -60 cancels it.
        if (c.deltas == std::vector<int>{60}) QApplication::sendEvent(widget(), &reset);
    }
}

// A control without a wheel handler lets its parent's listener see the wheel.
TEST_F(InputFixture, UnhandledWheelGoesToTheParent) {
    // With handleWheel off, the surface's listener declines the wheel, so the form's listener
    // should receive the whole notch.
    listener.handleWheel = false;
    QWheelEvent event(QPointF(5, 5), QPointF(), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget(), &event);
    EXPECT_EQ(formListener.log.back(), "[0] wheel 120 00780000");
}

TEST_F(InputFixture, KeysArriveAsVirtualKeysThenCharacters) {
    // Key clicks go to the widget, but focus is set so the control takes them; the clear drops the
    // focus entry.
    surface.window().setFocus();
    QApplication::processEvents();
    listener.log.clear();
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<std::string> expected;
    };
    // A modifier arrives as its own keydown (16 for Shift, 17 for Ctrl) before the key. Its keyup
    // comes last with state 0, since the modifier is no longer held. Only printable keys, Return
    // and Tab add a char message.
    const Case cases[] = {
        {Qt::Key_A, Qt::NoModifier, {"[103] keydown 65 0", "[103] char 97", "[103] keyup 65 0"}},
        {Qt::Key_Left,
         Qt::ShiftModifier,
         {"[103] keydown 16 32768", "[103] keydown 37 32768", "[103] keyup 37 32768", "[103] keyup 16 0"}},
        {Qt::Key_Return, Qt::NoModifier, {"[103] keydown 13 0", "[103] char 13", "[103] keyup 13 0"}},
        {Qt::Key_F5,
         Qt::ControlModifier,
         {"[103] keydown 17 8192", "[103] keydown 116 8192", "[103] keyup 116 8192", "[103] keyup 17 0"}},
        {Qt::Key_Tab, Qt::NoModifier, {"[103] keydown 9 0", "[103] char 9", "[103] keyup 9 0"}},
    };
    for (const Case& c : cases) {
        listener.log.clear();
        QTest::keyClick(widget(), c.key, c.modifiers);
        EXPECT_EQ(listener.log, c.expected) << ::testing::PrintToString(listener.log);
    }
    // A handled key produces no character.
    listener.handleKeys = true;
    listener.log.clear();
    QTest::keyClick(widget(), Qt::Key_B);
    EXPECT_EQ(listener.log, (std::vector<std::string>{"[103] keydown 66 0", "[103] keyup 66 0"}));
}

// With capture, a release outside still goes to the capturing window, in its own coordinates.
TEST_F(InputFixture, CaptureKeepsTheMouseAfterARelease) {
    RecordingListener other;
    Window label =
        Window::createChild(WindowKind::Label, form, 150, 10, 50, 50, 7, plat::style::Visible, &other);
    QApplication::processEvents();
    QTest::mousePress(qwindow(), Qt::LeftButton, {}, inForm(5, 5));
    // Capture is taken after the press, so the release that follows is the first event it
    // redirects.
    surface.window().setMouseCapture();
    QTest::mouseRelease(qwindow(), Qt::LeftButton, {}, QPoint(160, 20));
    Window::ReleaseMouseCapture();
    // The release at (160,20) in the form, minus the surface's origin (10,10), gives 150,10 in the
    // capturing control.
    EXPECT_EQ(listener.log.back(), "[103] lup 150,10");
    EXPECT_EQ(std::count(other.log.begin(), other.log.end(), "[7] lup 10,10"), 0);
    EXPECT_EQ(form.frameMetrics(), plat::Size{});
    label.destroy();
}
