#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <atomic>
#include <thread>

#include "platform/application.h"
#include "platform/fake/fake_outside_world.h"
#include "platform/system_helpers.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "recording_listener.h"
#include "support/time_factor.h"
#include "util/system_hooks.h"

using plat::Window;

namespace {

struct MessageFixture : ::testing::Test {
    RecordingListener listener;
    Window form = Window::createForm(100, 100, &listener);
    void TearDown() override { form.destroy(); }
};

}  // namespace

TEST_F(MessageFixture, PostedMessagesArriveInOrderOnTheUiThread) {
    plat::PostWindowMessage(form, 1991, 0, 0);
    std::thread worker([&] { plat::PostWindowMessage(form, 1992, 7, -1); });
    worker.join();
    plat::PostWindowMessage(form, 40962, 1, 2);
    EXPECT_TRUE(listener.log.empty());
    QApplication::processEvents();
    EXPECT_EQ(listener.log, (std::vector<std::string>{"[0] message 1991 0 0", "[0] message 1992 7 -1",
                                                      "[0] message 40962 1 2"}));
}

// A send from a worker blocks until the UI thread's handler returned, and brings back its result.
TEST_F(MessageFixture, SendFromWorkerWaitsForTheHandler) {
    struct Slow : RecordingListener {
        std::atomic<bool> handled{false};
        intptr_t onMessage(const Window& w, uint32_t m, uintptr_t wp, intptr_t lp) override {
            SleepMs(30);
            handled = true;
            return RecordingListener::onMessage(w, m, wp, lp);
        }
    } slow;
    form.setListener(&slow);
    std::atomic<bool> sawHandled{false};
    std::atomic<intptr_t> result{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result = plat::SendWindowMessage(form, 1992, 40, 2);
        sawHandled = slow.handled.load();
        done = true;
    });
    while (!done) QApplication::processEvents(QEventLoop::AllEvents, 5);
    worker.join();
    EXPECT_TRUE(sawHandled);
    EXPECT_EQ(result, 42);
    form.setListener(&listener);
}

TEST(WindowMessages, MessagesForAGoneWindowAreDropped) {
    RecordingListener listener;
    Window form = Window::createForm(10, 10, &listener);
    plat::PostWindowMessage(form, 1991, 1, 1);  // still queued when the window goes
    Window copy = form;
    form.destroy();
    plat::PostWindowMessage(copy, 1991, 2, 2);
    intptr_t fromWorker = -1;
    std::thread worker([&] { fromWorker = plat::SendWindowMessage(copy, 1992, 3, 3); });
    worker.join();
    QApplication::processEvents();
    EXPECT_EQ(fromWorker, 0);
    EXPECT_EQ(plat::SendWindowMessage(copy, 1992, 4, 4), 0);
    EXPECT_EQ(listener.log, std::vector<std::string>{"[0] destroyed"});
}

// Timers fire in time order under the virtual clock; interval 0 stops; restarting moves the due time.
TEST(Timers, VirtualClockFiresDueTimersInOrder) {
    RecordingListener listener;
    Window form = Window::createForm(10, 10, nullptr);
    plat::VirtualClock clock(0);
    plat::Timer fast, slow;
    ASSERT_TRUE(fast.create(form, 102, &listener));
    ASSERT_TRUE(slow.create(form, 104, &listener));
    std::vector<std::string> windowless;
    plat::WindowlessTimer plain([&] { listener.log.push_back("plain " + std::to_string(clock.now())); });
    fast.setInterval(50);
    slow.setInterval(120);
    plain.setInterval(90);
    EXPECT_EQ(fast.interval(), 50);
    EXPECT_EQ(GetTickCountMs(), 0);
    clock.advance(130);
    EXPECT_EQ(GetTickCountMs(), 130);
    EXPECT_EQ(listener.log, (std::vector<std::string>{"[102] timer 1000", "plain 90", "[102] timer 1000",
                                                      "[104] timer 1000"}));
    listener.log.clear();
    fast.setInterval(0);
    slow.setInterval(10);  // restarts from now: due at 140
    clock.advance(15);
    EXPECT_EQ(listener.log, (std::vector<std::string>{"[104] timer 1000"}));
    EXPECT_EQ(clock.runningTimers(), 2);
    form.destroy();  // the timer children go with their parent
    listener.log.clear();
    plain.setInterval(0);
    clock.advance(500);
    EXPECT_TRUE(listener.log.empty());
}

TEST(Timers, RealTimerTicksInTheMessageLoop) {
    RecordingListener listener;
    Window form = Window::createForm(10, 10, nullptr);
    plat::Timer timer;
    timer.create(form, 102, &listener);
    timer.setInterval(5);
    const int64_t start = GetTickCountMs();
    while (listener.log.size() < 2 && GetTickCountMs() - start < 5000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_GE(listener.log.size(), 2u);
    form.destroy();
}

// On the UI thread the wait keeps timers ticking, and a quit request made during the wait ends
// the message loop only after the wait returned.
TEST(Waits, WaitPumpsOnTheUiThreadAndKeepsAQuitPending) {
    int ticks = 0;
    int64_t waited = 0;
    bool loopEndedAfterWait = false;
    bool waitReturned = false;
    plat::WindowlessTimer timer([&] { ++ticks; });
    QTimer::singleShot(0, [&] {
        timer.setInterval(50);
        QTimer::singleShot(100, [] { plat::RequestQuit(0); });
        const int64_t start = GetTickCountMs();
        WaitPumpingMessages(false, 300);
        waited = GetTickCountMs() - start;
        waitReturned = true;
        timer.setInterval(0);
    });
    // A safety net only, and it goes with this test: a net left running would end, seconds later,
    // whatever message loop a later test of this program runs, and keep any further one from starting.
    QTimer safetyNet;
    safetyNet.setSingleShot(true);
    QObject::connect(&safetyNet, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    safetyNet.start(static_cast<int>(test_support::ScaledMs(5000)));
    const int code = QApplication::exec();
    safetyNet.stop();
    loopEndedAfterWait = waitReturned;
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(loopEndedAfterWait);
    EXPECT_GE(waited, 300);
    EXPECT_GE(ticks, 3);
}

TEST(Waits, EdgeCasesAndWorkerThreads) {
    // Nothing dispatched for a wait of 0 or less, or with the stop flag already set.
    RecordingListener listener;
    Window form = Window::createForm(10, 10, &listener);
    for (int64_t ms : {0, -5}) {
        plat::PostWindowMessage(form, 1991, 0, 0);
        WaitPumpingMessages(false, ms);
        EXPECT_TRUE(listener.log.empty()) << ms;
    }
    WaitPumpingMessages(true, 1000);
    EXPECT_TRUE(listener.log.empty());
    int32_t set = 1;
    EXPECT_LT(WaitForFlagPumpingMessages(set), 5);
    EXPECT_TRUE(listener.log.empty());

    // A worker's wait only sleeps: the UI thread's message stays queued.
    std::atomic<int32_t> flag{0};
    int64_t elapsed = -1;
    std::thread worker([&] {
        WaitPumpingMessages(false, 30);
        elapsed = WaitForFlagPumpingMessages(flag);
    });
    SleepMs(60);
    flag = 1;
    worker.join();
    EXPECT_GE(elapsed, 0);
    EXPECT_LT(elapsed, test_support::ScaledMs(5000));
    EXPECT_TRUE(listener.log.empty());
    QApplication::processEvents();
    EXPECT_EQ(listener.log.size(), 2u);
    form.destroy();
}

// Under the fake outside world a UI-thread wait takes no real time and drives the virtual clock.
TEST(Waits, FakeWorldMakesWaitsVirtual) {
    plat::FakeOutsideWorld world;
    {
        const int64_t before = GetTickCountMs();
        WaitPumpingMessages(false, 300);
        EXPECT_GE(GetTickCountMs() - before, 300);
        EXPECT_LT(GetTickCountMs() - before, 320);
    }
    plat::VirtualClock clock(0);
    int ticks = 0;
    plat::WindowlessTimer timer([&] { ++ticks; });
    timer.setInterval(50);
    WaitPumpingMessages(false, 300);
    EXPECT_EQ(ticks, 6);
    EXPECT_EQ(clock.now(), 300);
    int32_t never = 0;
    EXPECT_EQ(WaitForFlagPumpingMessages(never), 10'000);
}

// Libraries below the platform ask through a hook which thread owns the windows (the HTTP client
// pumps messages only there).
TEST(UserInterfaceThread, HookAnswersForTheApplicationThread) {
    EXPECT_TRUE(IsUserInterfaceThread());
    bool onWorker = true;
    std::thread([&] { onWorker = IsUserInterfaceThread(); }).join();
    EXPECT_FALSE(onWorker);
}
