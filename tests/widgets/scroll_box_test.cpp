#include "widgets/scroll_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <atomic>
#include <mutex>
#include <thread>

#include "platform/application.h"
#include "platform/fake/fake_outside_world.h"

namespace {

plat::Rect placeOf(const plat::Window& w) {
    const plat::Point at = w.posInParent();
    const plat::Rect r = w.windowRect();
    return plat::Rect{at.x, at.y, at.x + r.width(), at.y + r.height()};
}

struct ScrollBoxTest : ::testing::Test {
    plat::FakeOutsideWorld world;
    plat::Window form = plat::Window::createForm(700, 600, nullptr);
    rg_KorvaneGunDongKuang box;
    plat::Window content;

    void SetUp() override {
        form.show(true);
        ASSERT_TRUE(box.Create(form, 0, 0, 500, 400, 50));
        content = plat::Window::createChild(plat::WindowKind::Container, box.window(), 0, 0, 400, 300, 60,
                                            plat::style::Visible, nullptr);
        content.setBackgroundColour(0xFF0000);
        box.Container = content;
    }
    void TearDown() override {
        box.Destroy();
        form.destroy();
    }
    void resize(int width, int height) {
        content.moveSize(plat::KeepPosition, plat::KeepPosition, width, height);
        box.UpdateScrollBars();
    }
    plat::Window& hbar() { return box.horizontalBar.window(); }
    plat::Window& vbar() { return box.verticalBar.window(); }
};

}  // namespace

// The bars start hidden with their ids and keep their 19-pixel thickness.
TEST_F(ScrollBoxTest, BarsStartHidden) {
    EXPECT_EQ(box.window().findChild(101), hbar());
    EXPECT_EQ(box.window().findChild(102), vbar());
    EXPECT_FALSE(hbar().isVisible());
    EXPECT_FALSE(vbar().isVisible());
    EXPECT_EQ(hbar().windowRect().height(), 19);
    EXPECT_EQ(vbar().windowRect().width(), 19);
    EXPECT_EQ(box.verticalBar.Vertical, 1);
}

// Which bars the content needs, with their ranges and places; a bar needed only because the
// other takes room is found as well.
TEST_F(ScrollBoxTest, BarsFollowTheContent) {
    struct Case {
        int width, height;
        bool horizontal, vertical;
        int hTotal, hMaximum, vTotal, vMaximum;
    };
    const Case cases[] = {
        {400, 300, false, false, 0, 0, 0, 0},
        {1000, 300, true, false, 200, 102, 0, 0},
        {1000, 390, true, true, 200, 105, 78, 3},
        {450, 800, false, true, 0, 0, 160, 82},
    };
    for (const Case& c : cases) {
        resize(c.width, c.height);
        EXPECT_EQ(hbar().isVisible(), c.horizontal) << c.width << "x" << c.height;
        EXPECT_EQ(vbar().isVisible(), c.vertical) << c.width << "x" << c.height;
        if (c.horizontal) {
            EXPECT_EQ(box.horizontalBar.Total, c.hTotal);
            EXPECT_EQ(box.horizontalBar.Maximum, c.hMaximum);
            EXPECT_EQ(placeOf(hbar()), (plat::Rect{0, 381, 500, 400}));
        }
        if (c.vertical) {
            EXPECT_EQ(box.verticalBar.Total, c.vTotal);
            EXPECT_EQ(box.verticalBar.Maximum, c.vMaximum);
            EXPECT_EQ(placeOf(vbar()), (plat::Rect{481, 0, 500, 400}));
        }
        EXPECT_EQ(content.posInParent(), (plat::Point{0, 0}));
        // The bars lie above the content.
        const plat::Bitmap picture = box.window().capture();
        for (const plat::Point probe : {plat::Point{250, 383}, plat::Point{483, 200}}) {
            const bool onContent = probe.x < c.width && probe.y < c.height;
            const bool onBar = probe.y >= 381 ? c.horizontal : c.vertical;
            EXPECT_EQ(picture.colourAt(probe.x, probe.y) == 0xFF0000, onContent && !onBar)
                << c.width << "x" << c.height << " at " << probe.x << "," << probe.y;
        }
    }
}

// A bar position moves the content by 5 pixels per step; when the content shrinks below the
// client area the bar hides, returns to 1 and the content to 0.
TEST_F(ScrollBoxTest, PositionsMoveTheContent) {
    resize(1000, 900);
    box.horizontalBar.SetPosition(3);
    EXPECT_EQ(content.posInParent(), (plat::Point{-10, 0}));
    box.verticalBar.SetPosition(40);
    EXPECT_EQ(content.posInParent(), (plat::Point{-10, -195}));
    resize(400, 900);
    EXPECT_FALSE(hbar().isVisible());
    EXPECT_EQ(box.horizontalBar.Position, 1);
    EXPECT_EQ(content.posInParent(), (plat::Point{0, -195}));
    resize(400, 300);
    EXPECT_FALSE(vbar().isVisible());
    EXPECT_EQ(content.posInParent(), (plat::Point{0, 0}));
}

// Without content the box's own operations do nothing and say nothing; asking for the content
// tells the user every time.
TEST_F(ScrollBoxTest, MissingContent) {
    content.destroy();
    box.UpdateScrollBars();
    box.horizontalBar.SetPosition(3);
    EXPECT_TRUE(world.messageBoxes.empty());
    box.Container = {};
    EXPECT_FALSE(box.GetContainer().exists());
    EXPECT_FALSE(box.GetContainer().exists());
    ASSERT_EQ(world.messageBoxes.size(), 2u);
    EXPECT_EQ(world.messageBoxes[0].text, u"容器指针为空");
    EXPECT_EQ(world.messageBoxes[0].caption, u"信息!");
    EXPECT_EQ(world.messageBoxes[0].flags, 0u);
}

namespace {

// Records the box's messages as the owner's handler sees them.
class MessageLog : public Generated<MessageLog> {
public:
    QUORELLA_OBJECT(MessageLog)
    struct Entry {
        int32_t message;
        intptr_t wParam, lParam;
    };
    int32_t onMessage(ObjectBase*, int32_t, int32_t message, intptr_t wParam, intptr_t lParam) {
        std::lock_guard g(lock);
        entries.push_back({message, wParam, lParam});
        threads.push_back(std::this_thread::get_id());
        return message == 1991 ? static_cast<int32_t>(wParam) + 1 : 0;
    }
    std::mutex lock;
    std::vector<Entry> entries;
    std::vector<std::thread::id> threads;
    OwnEventReceiver events;
};

}  // namespace

// A wheel notch over the content reaches the owner as WM_MOUSEWHEEL with Win32's wParam and the
// screen point; a message sent from another thread is handled on the UI thread and answered.
TEST_F(ScrollBoxTest, MessagesReachTheOwner) {
    MessageLog log;
    box.AnyMessage.bind(&MessageLog::onMessage, log.events.get(&log));
    QWidget* target = static_cast<QWidget*>(content.nativeWidget());
    const QPointF local(30, 40);
    const QPoint global = target->mapToGlobal(local.toPoint());
    QWheelEvent up(local, QPointF(global), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &up);
    QWheelEvent down(local, QPointF(global), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::ControlModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &down);
    ASSERT_EQ(log.entries.size(), 3u);
    EXPECT_EQ(log.entries[0].message, 522);
    EXPECT_EQ(static_cast<uint32_t>(log.entries[0].wParam), 0x00780000u);
    EXPECT_EQ(log.entries[0].lParam, (static_cast<intptr_t>(global.y()) << 16) | global.x());
    EXPECT_EQ(static_cast<uint32_t>(log.entries[1].wParam), 0xFF880008u);
    EXPECT_EQ(log.entries[2].wParam, log.entries[1].wParam);

    std::atomic<bool> done{false};
    intptr_t answer = 0;
    std::thread worker([&] {
        answer = plat::SendWindowMessage(box.window(), 1991, 41, 0);
        done = true;
    });
    while (!done) QApplication::processEvents();
    worker.join();
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(log.entries.back().message, 1991);
    EXPECT_EQ(log.threads.back(), std::this_thread::get_id());
}
