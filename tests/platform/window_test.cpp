/*
 * Tests of plat::Window, which wraps Qt widgets, for geometry, re-parenting, focus, destruction,
 * styles, show and activation notices, and modal loops. Each test builds a form with createForm
 * and child windows with createChild (kind, parent, x, y, width, height, id, style bits,
 * listener). It then checks the results and the lines a RecordingListener logs as "[id] event".
 * QApplication::processEvents is called after actions to flush queued Qt events, so late or
 * duplicate notices would show up before the checks. FormFixture destroys its 400x300 form after
 * each test; plain TEST cases manage their own forms.
 */
#include "platform/window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "platform/edit_box.h"
#include "recording_listener.h"
#include "support/native_input.h"
#include "support/platform_test_application.h"

using plat::KeepPosition;
using plat::KeepSize;
using plat::Window;
using plat::WindowKind;

namespace {

struct FormFixture : ::testing::Test {
    RecordingListener listener;
    // The listener is declared above the form, so it already exists when createForm receives its
    // address.
    Window form = Window::createForm(400, 300, &listener);
    void TearDown() override { form.destroy(); }
};

}  // namespace

// Move-and-size keeps the value of every argument that is 0x80000000 (position) or -1 (size).
TEST_F(FormFixture, MoveSizeKeepsMarkedValues) {
    // x, y, w, h go to moveSize; pos, width and height are what should result. The child starts at
    // (10,20) with size 100x30, so the first row moves only y to 40 and gives (10,40) and 100x30.
    struct Case {
        int x, y, w, h;
        plat::Point pos;
        int width, height;
    };
    const Case cases[] = {
        {KeepPosition, 40, KeepSize, KeepSize, {10, 40}, 100, 30},
        {55, KeepPosition, KeepSize, KeepSize, {55, 20}, 100, 30},
        {KeepPosition, KeepPosition, 70, KeepSize, {10, 20}, 70, 30},
        {KeepPosition, KeepPosition, KeepSize, 12, {10, 20}, 100, 12},
        {1, 2, 3, 4, {1, 2}, 3, 4},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh child, so every row starts from the same geometry.
        Window child = Window::createChild(WindowKind::Container, form, 10, 20, 100, 30, 7,
                                           plat::style::Visible, nullptr);
        child.moveSize(c.x, c.y, c.w, c.h);
        EXPECT_EQ(child.posInParent(), c.pos) << c.x << "," << c.y;
        EXPECT_EQ(child.clientRect().width(), c.width);
        EXPECT_EQ(child.clientRect().height(), c.height);
        child.destroy();
    }
}

// Qt defers resize events of hidden widgets; the notice must arrive before moveSize returns, once.
TEST_F(FormFixture, ResizeNoticeIsSynchronousAlsoWhenHidden) {
    // The hidden pass runs first; the visible pass shows the form, which then stays shown.
    for (bool visible : {false, true}) {
        if (visible) form.show(true);
        RecordingListener child;
        Window w = Window::createChild(WindowKind::Container, form, 0, 0, 50, 50, 3,
                                       visible ? plat::style::Visible : 0, &child);
        // Only "resized" lines are collected, since the listener may log other notices too.
        const auto resizes = [&] {
            std::vector<std::string> lines;
            for (const auto& line : child.log)
                if (line.find("resized") != std::string::npos) lines.push_back(line);
            return lines;
        };
        w.moveSize(KeepPosition, KeepPosition, 80, 20);
        // The line is checked before any processEvents call, so it must have come from inside
        // moveSize itself.
        EXPECT_EQ(resizes(), std::vector<std::string>{"[3] resized 80x20"}) << "visible " << visible;
        // This flushes any resize event Qt deferred; the count of 1 below shows that no second
        // notice follows.
        QApplication::processEvents();
        w.moveSize(5, 5, KeepSize, KeepSize);  // a move alone is no resize
        w.moveSize(5, 5, 80, 20);              // unchanged
        QApplication::processEvents();
        EXPECT_EQ(resizes().size(), 1u) << "visible " << visible;
        w.destroy();
    }
}

// A 50x40 window with ThinBorder loses one pixel on each side, giving a 48x38 client area. A child
// at client (0,0) sits at (1,1) in form coordinates, so (3,4) maps to (4,5) in the form but stays
// (3,4) in outer.
TEST_F(FormFixture, ThinBorderInsetsTheClientArea) {
    Window outer = Window::createChild(WindowKind::Container, form, 0, 0, 50, 40, 1,
                                       plat::style::Visible | plat::style::ThinBorder, nullptr);
    EXPECT_EQ(outer.clientRect(), (plat::Rect{0, 0, 48, 38}));
    Window inner =
        Window::createChild(WindowKind::Container, outer, 0, 0, 10, 10, 2, plat::style::Visible, nullptr);
    EXPECT_EQ(inner.posInParent(), (plat::Point{0, 0}));
    EXPECT_EQ(plat::Window::mapPoint(inner, outer, {3, 4}), (plat::Point{3, 4}));
    EXPECT_EQ(plat::Window::mapPoint(inner, form, {3, 4}), (plat::Point{4, 5}));
}

// Re-parenting in Qt hides the widget and moves focus away; Windows keeps both, without notices.
TEST_F(FormFixture, SetParentKeepsVisibilityAndFocus) {
    // Focus checks need an active form, which ShowActive reports having reached.
    EXPECT_TRUE(test_support::ShowActive(form));
    Window a =
        Window::createChild(WindowKind::Container, form, 0, 0, 100, 100, 1, plat::style::Visible, nullptr);
    Window b =
        Window::createChild(WindowKind::Container, form, 100, 0, 100, 100, 2, plat::style::Visible, nullptr);
    RecordingListener childListener;
    Window child =
        Window::createChild(WindowKind::Surface, a, 5, 6, 20, 20, 3, plat::style::Visible, &childListener);
    child.setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(child.hasFocus());
    // Cleared so that only notices raised by setParent are counted.
    childListener.log.clear();

    child.setParent(b);
    QApplication::processEvents();
    EXPECT_TRUE(child.isVisible());
    EXPECT_TRUE(child.hasFocus());
    EXPECT_EQ(child.parent(), b);
    EXPECT_EQ(child.posInParent(), (plat::Point{5, 6}));
    // gtest evaluates the streamed message only on failure, when the log is non-empty, so front()
    // is valid there.
    EXPECT_TRUE(childListener.log.empty()) << childListener.log.front();
    EXPECT_EQ(b.findChild(3), child);
    EXPECT_FALSE(a.findChild(3).exists());
    child.destroy();
}

// The focus may be on a window inside the one that moves (a control's surface or edit box): it
// stays there, and none of the windows moved hears of Qt taking it away and giving it back.
TEST_F(FormFixture, SetParentKeepsTheFocusInsideTheWindow) {
    ASSERT_TRUE(test_support::ShowActive(form));
    Window a =
        Window::createChild(WindowKind::Container, form, 0, 0, 150, 150, 1, plat::style::Visible, nullptr);
    Window b =
        Window::createChild(WindowKind::Container, form, 150, 0, 150, 150, 2, plat::style::Visible, nullptr);
    RecordingListener inner;
    Window holder =
        Window::createChild(WindowKind::Container, a, 5, 6, 120, 60, 3, plat::style::Visible, &inner);
    Window surface =
        Window::createChild(WindowKind::Surface, holder, 0, 0, 60, 30, 4, plat::style::Visible, &inner);
    plat::EditBox edit;
    ASSERT_TRUE(edit.create(holder, 0, 30, 120, 30, 5, plat::style::Visible, &inner));

    // The edit box's window is focused first, then the surface; each pass moves holder to the
    // other container.
    for (Window* focused : {&edit.window(), &surface}) {
        focused->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(focused->hasFocus());
        inner.log.clear();
        // Alternates between a and b, so the second pass moves holder back.
        const Window target = holder.parent() == a ? b : a;
        holder.setParent(target);
        QApplication::processEvents();
        EXPECT_EQ(holder.parent(), target);
        EXPECT_TRUE(focused->hasFocus()) << focused->id();
        EXPECT_TRUE(inner.log.empty()) << inner.log.front();
    }
    // Afterwards the notices flow again.
    edit.window().setFocus();
    QApplication::processEvents();
    // Moving focus from the surface (id 4) to the edit box (id 5) logs a blur and then a focus, so
    // suppression ended with setParent.
    EXPECT_EQ(inner.log, (std::vector<std::string>{"[4] blur", "[5] focus"}));
    holder.destroy();
}

// Parent and child share one listener. The log shows the child's destroy notice before the
// parent's.
TEST_F(FormFixture, DestroyEmptiesHandlesAndNotifiesChildren) {
    RecordingListener childListener;
    Window parent = Window::createChild(WindowKind::Container, form, 0, 0, 10, 10, 1, 0, &childListener);
    Window child = Window::createChild(WindowKind::Label, parent, 0, 0, 5, 5, 2, 0, &childListener);
    Window copy = child;
    parent.destroy();
    EXPECT_FALSE(parent.exists());
    // A copy of a handle also reports the window gone, so copies see the same destruction.
    EXPECT_FALSE(copy.exists());
    EXPECT_EQ(childListener.log, (std::vector<std::string>{"[2] destroyed", "[1] destroyed"}));
    // Operations on a gone window are harmless.
    copy.moveSize(1, 1, 1, 1);
    copy.show(true);
    // A gone window reports an empty rect.
    EXPECT_EQ(copy.clientRect(), plat::Rect{});
}

// A form destroyed from inside one of its own handlers is deleted after the handler returned.
TEST(FormWindow, DestroyInsideOwnHandlerIsDeferred) {
    struct SelfDestroying : RecordingListener {
        Window* self = nullptr;
        intptr_t onMessage(const Window& w, uint32_t m, uintptr_t wp, intptr_t lp) override {
            // exists turns false at once, even though the widget is still inside its handler.
            self->destroy();
            EXPECT_FALSE(self->exists());
            return RecordingListener::onMessage(w, m, wp, lp);
        }
    } listener;
    Window form = Window::createForm(50, 50, &listener);
    listener.self = &form;
    // SendWindowMessage returns the handler's result, here the base listener's, even though the
    // form was destroyed during it.
    EXPECT_EQ(plat::SendWindowMessage(form, 1991, 1, 2), 3);
    EXPECT_FALSE(form.exists());
    // Lets the deferred deletion run.
    QApplication::processEvents();
}

TEST_F(FormFixture, StyleBitsAndShowState) {
    // No Visible bit: the child starts hidden and disabled.
    Window child = Window::createChild(WindowKind::Container, form, 0, 0, 10, 10, 1,
                                       plat::style::Disabled | plat::style::TabStop, nullptr);
    EXPECT_FALSE(child.isVisible());
    EXPECT_FALSE(child.isEnabled());
    child.enable(true);
    child.show(true);
    EXPECT_TRUE(child.isEnabled());
    EXPECT_TRUE(child.isVisible());
    // TabStop maps to Qt::TabFocus, and clearing it maps to Qt::NoFocus.
    EXPECT_EQ(static_cast<QWidget*>(child.nativeWidget())->focusPolicy(), Qt::TabFocus);
    child.setStyleBit(plat::style::TabStop, false);
    EXPECT_EQ(static_cast<QWidget*>(child.nativeWidget())->focusPolicy(), Qt::NoFocus);
    // Non-ASCII text must round-trip unchanged.
    child.setText(u"标题");
    EXPECT_EQ(child.text(), u"标题");
}

TEST(FormWindow, NoticesOnShowAndActivation) {
    RecordingListener listener;
    Window form = Window::createForm(120, 80, &listener);
    EXPECT_TRUE(test_support::ShowActive(form));
    // Hiding and showing again must not repeat the "first" notices, checked with exact counts
    // below.
    form.show(false);
    form.show(true);
    QApplication::processEvents();
    const auto count = [&](const std::string& line) {
        return std::count(listener.log.begin(), listener.log.end(), line);
    };
    EXPECT_EQ(count("[0] shown first"), 1);
    EXPECT_GE(count("[0] shown"), 1);
    EXPECT_EQ(count("[0] first activation"), 1);
    EXPECT_GE(count("[0] activated"), 1);
    form.destroy();
    // The form's id is 0, and destroy notifies it last.
    EXPECT_EQ(listener.log.back(), "[0] destroyed");
}

// A modal form returns to its caller when a handler inside the modal loop destroys it.
TEST(FormWindow, RunModalReturnsWhenTheFormGoes) {
    // One pass destroys the form and the other only hides it; runModal must return in both.
    for (bool destroy : {true, false}) {
        struct Closer : RecordingListener {
            Window* form = nullptr;
            bool destroy = true;
            intptr_t onMessage(const Window&, uint32_t, uintptr_t, intptr_t) override {
                if (destroy)
                    form->destroy();
                else
                    form->show(false);
                return 0;
            }
        } listener;
        Window form = Window::createForm(50, 50, &listener);
        listener.form = &form;
        listener.destroy = destroy;
        // Posted rather than sent, so the handler runs inside runModal's loop.
        plat::PostWindowMessage(form, 40962, 0, 0);
        form.runModal();
        // Hiding leaves the form alive. The later destroy is harmless on an already gone window.
        EXPECT_EQ(form.exists(), !destroy);
        form.destroy();
    }
}
