#include "widgets/scroll_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <string>
#include <vector>

#include "platform/fake/fake_outside_world.h"
#include "platform/timer.h"
#include "widgets/window_helpers.h"

namespace {

constexpr plat::ColourRef Background = 0xECECEC;
constexpr plat::ColourRef PartPen = 0xB99D7F;
constexpr plat::ColourRef HotPen = 0x8050FF;
constexpr plat::ColourRef BoxFill = 0xEEF5FF;

// Logs the bar's events in order.
class BarOwner : public Generated<BarOwner> {
public:
    QUORELLA_OBJECT(BarOwner)
    ~BarOwner() override { events.detach(); }
    void watch(rg_KorvaneGunDongTiao1& bar) {
        bar.PositionChanged.bind(&BarOwner::positionChanged, events.get(this));
        bar.MouseDown.bind(&BarOwner::mouseDown, events.get(this));
        bar.MouseUp.bind(&BarOwner::mouseUp, events.get(this));
        bar.ThumbReleased.bind(&BarOwner::thumbReleased, events.get(this));
    }
    std::vector<std::string> log;
    std::vector<int32_t> positions;
    // Called inside PositionChanged, as an owner that moves the bar again would.
    std::function<void(rg_KorvaneGunDongTiao1&, int32_t)> onPosition;

private:
    int32_t positionChanged(ObjectBase* sender, int32_t, int32_t position) {
        positions.push_back(position);
        log.push_back("position " + std::to_string(position));
        if (onPosition) onPosition(*static_cast<rg_KorvaneGunDongTiao1*>(sender), position);
        return 0;
    }
    int32_t mouseDown(ObjectBase*, int32_t, int32_t x, int32_t y, uint32_t flags) {
        log.push_back("down " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(flags));
        return 0;
    }
    int32_t mouseUp(ObjectBase*, int32_t, int32_t x, int32_t y, uint32_t) {
        log.push_back("up " + std::to_string(x) + "," + std::to_string(y));
        return 0;
    }
    int32_t thumbReleased(ObjectBase*, int32_t) {
        log.push_back("thumb released");
        return 0;
    }
    OwnEventReceiver events;
};

struct BarFixture : ::testing::Test {
    plat::VirtualClock time;
    plat::FakeOutsideWorld world;
    plat::Window form;
    BarOwner owner;
    rg_KorvaneGunDongTiao1 bar;
    static constexpr int Left = 20;
    static constexpr int Top = 30;

    void SetUp() override {
        form = plat::Window::createForm(500, 400, nullptr);
        form.show(true);
        owner.watch(bar);
    }
    void TearDown() override { form.destroy(); }
    void create(int width, int height, int vertical = 0) {
        bar.Vertical = vertical;
        ASSERT_TRUE(bar.Create(form, Left, Top, width, height, 9));
        QApplication::processEvents();
    }
    QWindow* qwindow() { return static_cast<QWidget*>(form.nativeWidget())->windowHandle(); }
    QPoint at(int x, int y) { return QPoint(Left + x, Top + y); }
    plat::ColourRef pixel(int x, int y) { return bar.surface().capture().colourAt(x, y); }
};

}  // namespace

// The thumb's length and start for a bar's geometry, content and position: the fixed-unit rule
// (track - Maximum x 5), the content rule (track / Total x (Total - Maximum)), at least the
// thickness; a thumb that cannot move stands at T + 1 and the position is still clamped.
TEST_F(BarFixture, ThumbLengthAndStart) {
    struct Case {
        int length, thickness, total, maximum, position;
        int thumbLength, thumbStart, clampedPosition;
        double pixelsPerStep;
    };
    const Case cases[] = {
        {342, 20, 0, 40, 1, 100, 21, 1, 200.0 / 39},
        {342, 20, 0, 40, 40, 100, 221, 40, 200.0 / 39},
        {342, 20, 0, 100, 1, 20, 21, 1, 280.0 / 99},
        {342, 20, 20, 11, 1, 135, 21, 1, 16.5},
        {342, 20, 20, 11, 2, 135, 38, 2, 16.5},  // 16.5 rounds away from zero
        {342, 20, 20, 11, 11, 135, 186, 11, 16.5},
        {342, 20, 20, 11, 99, 135, 186, 11, 16.5},  // clamped to Maximum
        {342, 20, 20, 11, -3, 135, 21, 1, 16.5},
        {59, 19, 0, 100, 1, 19, 20, 1, 0.0},  // the thumb fills the track
        {59, 19, 0, 100, 50, 19, 20, 50, 0.0},
        {342, 20, 0, 1, 5, 295, 21, 1, 0.0},  // one position only
    };
    for (const auto& c : cases) {
        for (const int vertical : {0, 1}) {
            SCOPED_TRACE(testing::Message()
                         << c.length << "x" << c.thickness << " total " << c.total << " max " << c.maximum
                         << " pos " << c.position << " vertical " << vertical);
            bar.Destroy();
            bar.Total = c.total;
            bar.Maximum = c.maximum;
            bar.Position = c.position;
            if (vertical)
                create(c.thickness, c.length, 1);
            else
                create(c.length, c.thickness);
            EXPECT_EQ(bar.length, c.length);
            EXPECT_EQ(bar.thickness, c.thickness);
            EXPECT_EQ(bar.thumbLength, c.thumbLength);
            EXPECT_EQ(bar.thumbStart, c.thumbStart);
            EXPECT_EQ(bar.Position, c.clampedPosition);
            EXPECT_DOUBLE_EQ(bar.pixelsPerStep, c.pixelsPerStep);
            // The thumb's outline in the part colour, the track before it bare.
            const int across = c.thickness / 2;
            const int along = c.thumbStart + c.thumbLength / 2;
            EXPECT_EQ(vertical ? pixel(0, c.thumbStart + 3) : pixel(c.thumbStart + 3, 0), PartPen);
            EXPECT_EQ(vertical ? pixel(across, along) : pixel(along, across), PartPen);  // grip line
            if (c.thumbStart > c.thickness + 1) {
                EXPECT_EQ(vertical ? pixel(across, c.thumbStart - 2) : pixel(c.thumbStart - 2, across),
                          Background);
            }
        }
    }
}

// A new bar announces position 1 once; a position below 1 ends at 1 with one event, above the
// maximum at the maximum.
TEST_F(BarFixture, ReportsClampedPositionsOnce) {
    create(200, 18);
    EXPECT_EQ(owner.positions, (std::vector<int32_t>{1}));
    bar.Redraw();
    bar.Refresh(0, 0, 1);
    EXPECT_EQ(owner.positions, (std::vector<int32_t>{1}));
    bar.SetPosition(5);
    owner.positions.clear();
    bar.SetPosition(0);
    EXPECT_EQ(owner.positions, (std::vector<int32_t>{1}));
    EXPECT_EQ(bar.Position, 1);
    bar.SetPosition(500);
    EXPECT_EQ(owner.positions, (std::vector<int32_t>{1, 100}));
    // Equal values change nothing; RedrawEnabled 0 drops the requests.
    bar.SetMaximum(100);
    bar.RedrawEnabled = 0;
    bar.SetPosition(3);
    EXPECT_EQ(owner.positions.size(), 2u);
    bar.RedrawEnabled = 1;
    bar.SetMaximum(50);
    EXPECT_EQ(owner.positions, (std::vector<int32_t>{1, 100, 3}));
}

// A refresh asked for inside PositionChanged is drawn by the drain already running, after the
// request being drawn.
TEST_F(BarFixture, RefreshFromAHandlerIsDrawnByTheRunningDrain) {
    create(200, 18);
    owner.onPosition = [](rg_KorvaneGunDongTiao1& b, int32_t position) {
        if (position == 3) b.SetPosition(7);
    };
    bar.SetPosition(3);
    EXPECT_EQ(owner.positions, (std::vector<int32_t>{1, 3, 7}));
    EXPECT_TRUE(bar.refreshQueue.empty());
    EXPECT_EQ(bar.queueBusy, 0);
}

// Dragging the thumb on a 340 x 19 bar with 20 units and maximum 11 (16.5 pixels per step): the
// poll rounds the cursor's movement up to whole steps from the position at the press.
TEST_F(BarFixture, ThumbDragFollowsTheCursor) {
    bar.Total = 20;
    bar.Maximum = 11;
    create(340, 19);
    ASSERT_DOUBLE_EQ(bar.pixelsPerStep, 16.5);
    ASSERT_EQ(bar.thumbStart, 20);
    world.cursor = {500, 300};
    world.keysDown.insert(plat::vk::LeftButton);
    QTest::mousePress(qwindow(), Qt::LeftButton, {}, at(60, 9));
    EXPECT_EQ(bar.pressedPart, rg_KorvaneGunDongTiao1::PartThumb);
    EXPECT_EQ(bar.thumbPressed, 1);
    EXPECT_EQ(owner.log.back(), "down 60,9 0");
    struct Step {
        int dx;
        int32_t position;
    };
    for (const Step s : {Step{33, 3}, Step{49, 4}, Step{50, 5}, Step{0, 1}, Step{-200, 1}, Step{2000, 11}}) {
        world.cursor = {500 + s.dx, 310};
        time.advance(30);
        EXPECT_EQ(bar.Position, s.position) << s.dx;
        EXPECT_EQ(bar.dragTarget, s.position) << s.dx;
        EXPECT_EQ(bar.lastDragCoordinate, 500 + s.dx);
    }
    // The thumb is drawn hot while dragged.
    EXPECT_EQ(pixel(bar.thumbStart + 3, 0), HotPen);
    world.keysDown.clear();
    QTest::mouseRelease(qwindow(), Qt::LeftButton, {}, at(60, 9));
    time.advance(30);
    EXPECT_EQ(owner.log.back(), "thumb released");
    EXPECT_EQ(bar.pressedPart, 0);
    EXPECT_EQ(bar.polling, 0);
    EXPECT_EQ(bar.timer().interval(), 0);
    EXPECT_EQ(pixel(bar.thumbStart + 3, 0), PartPen);
}

// A press and release on the thumb without moving: MouseDown, MouseUp, then ThumbReleased at the
// next poll, and no position change.
TEST_F(BarFixture, ThumbClickWithoutMoving) {
    create(340, 19);
    owner.log.clear();
    QTest::mouseClick(qwindow(), Qt::LeftButton, {}, at(25, 9));
    EXPECT_EQ(owner.log, (std::vector<std::string>{"down 25,9 0", "up 25,9"}));
    time.advance(30);
    EXPECT_EQ(owner.log, (std::vector<std::string>{"down 25,9 0", "up 25,9", "thumb released"}));
    EXPECT_EQ(bar.Position, 1);
}

// Holding an end box moves once and draws it pressed (nested squares); releasing it fires no
// ThumbReleased.
TEST_F(BarFixture, HeldEndBoxMovesOnce) {
    create(340, 20);
    owner.log.clear();
    world.keysDown.insert(plat::vk::LeftButton);
    QTest::mousePress(qwindow(), Qt::LeftButton, {}, at(335, 10), 0);
    EXPECT_EQ(bar.Position, 2);
    time.advance(300);
    EXPECT_EQ(bar.Position, 2);
    // Pressed: squares at insets 0, 2, 5 and 7 in the hot colour, the fill between them.
    EXPECT_EQ(pixel(320, 10), HotPen);
    EXPECT_EQ(pixel(321, 10), BoxFill);
    EXPECT_EQ(pixel(322, 10), HotPen);
    EXPECT_EQ(pixel(325, 10), HotPen);
    EXPECT_EQ(pixel(327, 10), HotPen);
    EXPECT_EQ(pixel(0, 0), PartPen);
    world.keysDown.clear();
    QTest::mouseRelease(qwindow(), Qt::LeftButton, {}, at(335, 10));
    time.advance(30);
    EXPECT_EQ(owner.log, (std::vector<std::string>{"position 2", "down 335,10 0", "up 335,10"}));
    EXPECT_EQ(bar.Position, 2);
    // Released: one inner square at inset 3 in the part colour.
    EXPECT_EQ(pixel(320, 10), PartPen);
    EXPECT_EQ(pixel(322, 10), BoxFill);
    EXPECT_EQ(pixel(323, 10), PartPen);
    // The first box steps back.
    QTest::mouseClick(qwindow(), Qt::LeftButton, {}, at(5, 10));
    EXPECT_EQ(bar.Position, 1);
}

// A click on the track places the thumb there (rounded up to a whole step); on a bar whose thumb
// cannot move it changes nothing.
TEST_F(BarFixture, TrackClicks) {
    struct Case {
        int length, thickness, total, maximum, clickAt;
        int32_t position;
    };
    const Case cases[] = {
        {340, 19, 20, 11, 200, 3},  // after the thumb: ceil((200 - 19 - 135 - 1) / 16.5)
        {340, 19, 20, 11, 19, 1},   // before the thumb at position 1: ceil(-1 / 16.5) = 0 -> 1
        {59, 19, 0, 100, 19, 1},
    };
    for (const auto& c : cases) {
        bar.Destroy();
        bar.Total = c.total;
        bar.Maximum = c.maximum;
        bar.Position = 1;
        create(c.length, c.thickness);
        QTest::mouseClick(qwindow(), Qt::LeftButton, {}, at(c.clickAt, 5));
        EXPECT_EQ(bar.Position, c.position) << c.length << " at " << c.clickAt;
        EXPECT_EQ(bar.timer().interval(), 0);
    }
}

// Right clicks on the end boxes jump to the ends, elsewhere nothing; the wheel moves one position
// per notch, towards the start when turned away from the user.
TEST_F(BarFixture, RightClicksAndWheel) {
    create(18, 300, 1);
    bar.SetPosition(50);
    QTest::mouseClick(qwindow(), Qt::RightButton, {}, at(9, 295));
    EXPECT_EQ(bar.Position, 100);
    QTest::mouseClick(qwindow(), Qt::RightButton, {}, at(9, bar.thumbStart + 2));
    EXPECT_EQ(bar.Position, 100);
    QTest::mouseClick(qwindow(), Qt::RightButton, {}, at(9, 3));
    EXPECT_EQ(bar.Position, 1);
    EXPECT_EQ(bar.pressedPart, 0);
    bar.SetPosition(10);
    QWidget* surface = static_cast<QWidget*>(bar.surface().window().nativeWidget());
    for (const int delta : {120, 120, -120}) {
        QWheelEvent event(QPointF(5, 50), QPointF(), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(surface, &event);
    }
    EXPECT_EQ(bar.Position, 9);
    EXPECT_EQ(owner.positions.back(), 9);
}

// A copy shares both locks with its source and carries the values, not the windows or bindings.
TEST_F(BarFixture, CopiesShareTheLocks) {
    create(200, 18);
    bar.Step = 4;
    const rg_KorvaneGunDongTiao1 copy(bar);
    EXPECT_TRUE(copy.PositionLock.sharedWith(bar.PositionLock));
    EXPECT_TRUE(copy.queueLock.sharedWith(bar.queueLock));
    EXPECT_FALSE(copy.WindowExists());
    EXPECT_EQ(copy.Step, 4);
    EXPECT_TRUE(copy == bar);
}
