#include "widgets/hover_detector.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <string>
#include <vector>

#include "platform/drawing_surface.h"
#include "platform/fake/fake_outside_world.h"
#include "platform/timer.h"

namespace {

// Feeds the detector every mouse move of the surfaces, as an owner does, and logs its events.
class HoverOwner : public Generated<HoverOwner>, public plat::WindowListener {
public:
    QUORELLA_OBJECT(HoverOwner)
    HoverOwner() {
        detector.MouseLeft.bind(&HoverOwner::left, events.get(this));
        detector.MouseEntered.bind(&HoverOwner::entered, events.get(this));
    }
    ~HoverOwner() override { events.detach(); }

    rg_KorvaneYiRuYiChuShiJianLei detector;
    std::vector<std::string> log;
    std::vector<int32_t> trackResults;

    bool onMouse(const plat::Window& window, const plat::MouseEvent& event) override {
        if (event.action == plat::MouseAction::Move)
            trackResults.push_back(detector.Track(window, event.position.x, event.position.y));
        return true;
    }

private:
    int32_t left(ObjectBase* sender, int32_t, plat::Window control, plat::Window same, int32_t tag) {
        EXPECT_EQ(sender, &detector);
        EXPECT_EQ(control, same);
        log.push_back("left " + std::to_string(control.id()) + " tag " + std::to_string(tag));
        return 0;
    }
    int32_t entered(ObjectBase*, int32_t, plat::Window control, plat::Window, int32_t tag) {
        log.push_back("entered " + std::to_string(control.id()) + " tag " + std::to_string(tag));
        return 0;
    }
    OwnEventReceiver events;
};

struct HoverFixture : ::testing::Test {
    plat::VirtualClock time;
    plat::FakeOutsideWorld world;
    HoverOwner owner;
    plat::Window form;
    plat::DrawingSurface a;
    plat::DrawingSurface b;

    void SetUp() override {
        form = plat::Window::createForm(400, 200, nullptr);
        a.create(form, 10, 10, 100, 50, 1, plat::style::Visible, &owner);
        b.create(form, 250, 10, 100, 50, 2, plat::style::Visible, &owner);
        form.show(true);
        QApplication::processEvents();
    }
    void TearDown() override { form.destroy(); }
    QWindow* qwindow() { return static_cast<QWidget*>(form.nativeWidget())->windowHandle(); }
    // A real move to a point of the form's client area.
    void moveTo(int x, int y) { QTest::mouseMove(qwindow(), QPoint(x, y)); }
};

}  // namespace

// Moving from one control straight onto the next gives the leave of the first and then the enter
// of the second within the same move; further moves over it fire nothing.
TEST_F(HoverFixture, SwitchingControlsLeavesThenEnters) {
    moveTo(30, 30);
    EXPECT_EQ(owner.log, (std::vector<std::string>{"entered 1 tag 0"}));
    owner.detector.tag = 7;
    moveTo(260, 30);
    EXPECT_EQ(owner.log, (std::vector<std::string>{"entered 1 tag 0", "left 1 tag 7", "entered 2 tag 0"}));
    moveTo(270, 32);
    moveTo(280, 34);
    EXPECT_EQ(owner.log.size(), 3u);
    ASSERT_GE(owner.trackResults.size(), 4u);
    EXPECT_EQ(owner.trackResults[0], 1);
    EXPECT_EQ(owner.trackResults[1], 1);
    EXPECT_EQ(owner.trackResults.back(), 0);
    EXPECT_EQ(owner.detector.active, 1);
}

// The leave test follows the cursor from where tracking started: the last column inside is
// W + extra width - 1; at W (or H) the next poll reports the leave and the detector goes idle.
TEST_F(HoverFixture, CursorAtTheWidthIsOutsideAtTheNextTick) {
    // px, py: where the cursor ends in the control's client area (W 100, H 50).
    struct Case {
        int extraWidth;
        int px;
        int py;
        bool leaves;
    };
    const Case cases[] = {
        {0, 99, 20, false},   // W - 1
        {0, 100, 20, true},   // W
        {0, 30, 49, false},   // H - 1
        {0, 30, 50, true},    // H
        {5, 104, 20, false},  // W + extra - 1
        {5, 105, 20, true},  {0, -1, 20, true},
    };
    int row = 0;
    for (const auto& c : cases) {
        owner.log.clear();
        world.cursor = {500, 500};
        owner.detector.extraWidth = c.extraWidth;
        // Qt drops a move to the position it already has, so the start alternates.
        const int startX = 30 + (row++ % 2);
        moveTo(10 + startX, 30);  // client (startX, 20) of surface 1
        ASSERT_EQ(owner.log, (std::vector<std::string>{"entered 1 tag 0"})) << c.px;
        world.cursor = {500 + c.px - startX, 500 + c.py - 20};
        time.advance(50);
        if (c.leaves) {
            EXPECT_EQ(owner.log, (std::vector<std::string>{"entered 1 tag 0", "left 1 tag 0"}))
                << c.px << "," << c.py;
            EXPECT_EQ(owner.detector.active, 0);
            EXPECT_EQ(owner.detector.clock.interval, 0);
            EXPECT_FALSE(owner.detector.trackedControl.isSet());
        } else {
            EXPECT_EQ(owner.log.size(), 1u) << c.px << "," << c.py;
            // Leave it for the next row.
            world.cursor = {0, 0};
            time.advance(50);
            EXPECT_EQ(owner.log.back(), "left 1 tag 0");
        }
    }
}

// A control moved by its owner under the resting cursor re-bases the leave test at the next mouse
// move, so a later cursor movement inside the moved control is no leave.
TEST_F(HoverFixture, MovedControlIsNoFalseLeave) {
    world.cursor = {500, 500};
    moveTo(100, 30);  // client (90, 20) of surface 1
    ASSERT_EQ(owner.log.size(), 1u);
    // The control moves 60 to the right: the resting cursor is now at its client x 30.
    a.window().moveSize(70, 10, plat::KeepSize, plat::KeepSize);
    world.cursor = {501, 500};
    moveTo(101, 30);
    // The cursor then moves 40 to the right, still inside the moved control (client x 71).
    world.cursor = {541, 500};
    moveTo(141, 30);
    time.advance(200);
    EXPECT_EQ(owner.log, (std::vector<std::string>{"entered 1 tag 0"}));
    EXPECT_EQ(owner.detector.controlLeft, 70);
}

// Copies carry the stream members but neither bindings nor a running clock; Destroy silences.
TEST_F(HoverFixture, CopiesAndDestroy) {
    moveTo(30, 30);
    owner.detector.extraHeight = 4;
    rg_KorvaneYiRuYiChuShiJianLei copy(owner.detector);
    EXPECT_EQ(copy.extraHeight, 4);
    EXPECT_EQ(copy.trackedControl, owner.detector.trackedControl);
    EXPECT_EQ(copy.clock.interval, 0);
    owner.detector.Destroy();
    world.cursor = {-1000, -1000};
    time.advance(200);
    EXPECT_EQ(owner.log, (std::vector<std::string>{"entered 1 tag 0"}));
}
