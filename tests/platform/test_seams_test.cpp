// The seams the control tests stand on: the drawing recorder, the children listing with the
// window-tree text, and the move notices of a resting pointer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "platform/drawing_surface.h"
#include "platform/fake/fake_outside_world.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "platform/window_tree.h"
#include "recording_listener.h"
#include "support/time_factor.h"

using plat::Window;
using plat::WindowKind;

// One line per primitive with its arguments and the pen, brush and text colour in use; a
// primitive drawn through others (a dotted rectangle draws lines) is one line; off records nothing.
TEST(DrawingRecorder, RecordsEachPrimitiveOnce) {
    Window form = Window::createForm(100, 100, nullptr);
    plat::DrawingSurface surface;
    ASSERT_TRUE(surface.create(form, 0, 0, 60, 40, 101, 0, nullptr));
    surface.clear();
    EXPECT_TRUE(surface.recording().empty());
    surface.setRecording(true);
    surface.setBackground(0x123456);
    surface.clear();
    surface.setPen(0x0000FF);
    surface.setNullBrush();
    surface.rectangle(0, 0, 60, 40);
    surface.setPen(0x00FF00, 1, plat::PenStyle::Dotted);
    surface.setBrush(0xFFFFFF);
    surface.rectangle(2, 3, 10, 12);
    surface.line(1, 2, 3, 4);
    surface.fillRect(1, 1, 5, 5, 0xABCDEF);
    surface.setPen(0, 1, plat::PenStyle::None);
    surface.roundRect(0, 0, 10, 10, 4, 4);
    surface.setTextColour(0x0000C0);
    surface.textOut(7, 8, u"确定 a");
    const plat::Bitmap bitmap(4, 3, 0xFFFFFF);
    surface.drawBitmap(bitmap, 5, 6);
    surface.drawBitmap(bitmap, 5, 6, 8, 9, 0xFFFFFF);
    surface.stretchBitmap(bitmap);
    const std::vector<std::string> expected = {
        "clear bg=123456 pen=000000 brush=FFFFFF text=000000",
        "rectangle 0,0,60,40 pen=0000FF brush=none text=000000",
        "rectangle 2,3,10,12 pen=00FF00:dotted brush=FFFFFF text=000000",
        "line 1,2,3,4 pen=00FF00:dotted brush=FFFFFF text=000000",
        "fillRect 1,1,5,5 ABCDEF pen=00FF00:dotted brush=FFFFFF text=000000",
        "roundRect 0,0,10,10,4,4 pen=none brush=FFFFFF text=000000",
        "textOut 7,8 \"确定 a\" pen=none brush=FFFFFF text=0000C0",
        "drawBitmap 5,6,4,3 key=000000 pen=none brush=FFFFFF text=0000C0",
        "drawBitmap 5,6,8,9 key=FFFFFF pen=none brush=FFFFFF text=0000C0",
        "stretchBitmap 4,3 key=000000 pen=none brush=FFFFFF text=0000C0",
    };
    EXPECT_EQ(surface.recording(), expected) << ::testing::PrintToString(surface.recording());
    surface.setRecording(false);
    surface.clear();
    EXPECT_EQ(surface.recording().size(), expected.size());
    surface.setRecording(true);
    EXPECT_TRUE(surface.recording().empty());
    form.destroy();
}

// Children come in creation order, also after one was raised; the tree text gives kind, id,
// rectangle in the root's client coordinates, visibility, enabled state and the text.
TEST(WindowTree, ListsChildrenDepthFirstInCreationOrder) {
    Window form = Window::createForm(200, 100, nullptr);
    Window box = Window::createChild(WindowKind::Container, form, 10, 20, 80, 50, 7,
                                     plat::style::Visible | plat::style::ThinBorder, nullptr);
    Window inner =
        Window::createChild(WindowKind::Label, box, 3, 4, 20, 10, 8, plat::style::Disabled, nullptr);
    inner.setText(u"第一行\r\n\"二\"");
    Window second =
        Window::createChild(WindowKind::Surface, form, 100, 0, 30, 30, 9, plat::style::Visible, nullptr);
    box.raiseNoActivate();
    const std::vector<Window> children = form.children();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0], box);
    EXPECT_EQ(children[1], second);
    EXPECT_TRUE(inner.children().empty());
    EXPECT_TRUE(Window().children().empty());
    EXPECT_EQ(plat::WindowTreeText(form),
              "form 0 (0,0,200,100) hidden enabled \"\"\n"
              "  container 7 (10,20,80,50) visible enabled \"\"\n"
              "    label 8 (14,25,20,10) hidden disabled \"第一行\\r\\n\\\"二\\\"\"\n"
              "  surface 9 (100,0,30,30) visible enabled \"\"\n");
    form.destroy();
    EXPECT_EQ(plat::WindowTreeText(form), "");
}

namespace {

QWidget* widgetOf(const Window& w) {
    return static_cast<QWidget*>(w.nativeWidget());
}

}  // namespace

// After a move, a pointer that stays where it moved brings a move notice at that position about
// every 100 ms; once it moved elsewhere (or left) the notices stop.
TEST(RestingPointer, RepeatsTheLastMoveWhileThePointerRests) {
    plat::FakeOutsideWorld world;
    plat::VirtualClock clock;
    RecordingListener listener;
    listener.recordMoves = true;
    Window form = Window::createForm(200, 100, nullptr);
    Window surface =
        Window::createChild(WindowKind::Surface, form, 10, 10, 50, 40, 103, plat::style::Visible, &listener);
    form.show(true);
    form.bringToFront();
    ASSERT_TRUE(QTest::qWaitForWindowActive(widgetOf(form), static_cast<int>(test_support::ScaledMs(5000))));
    QApplication::processEvents();
    listener.log.clear();
    world.cursor = surface.toScreen({5, 6});
    QTest::mouseMove(widgetOf(form)->windowHandle(), QPoint(15, 16));
    ASSERT_EQ(listener.log, (std::vector<std::string>{"[103] move 5,6"}));
    clock.advance(99);
    EXPECT_EQ(listener.log.size(), 1u);
    clock.advance(1);
    EXPECT_EQ(listener.log.size(), 2u);
    clock.advance(200);
    EXPECT_EQ(listener.log, (std::vector<std::string>(4, "[103] move 5,6")));

    // The pointer went elsewhere without a move reaching us: no more notices.
    world.cursor = surface.toScreen({30, 6});
    clock.advance(300);
    EXPECT_EQ(listener.log.size(), 4u);
    form.destroy();
    clock.advance(300);
}
