#include "platform/ui_thread.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/window.h"
#include "recording_listener.h"
#include "support/time_factor.h"

using plat::Window;

namespace {

// Keeps the UI thread's messages flowing until `done`, at most 30 s.
bool PumpUntil(const std::function<bool()>& done) {
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(test_support::ScaledMs(30'000));
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

// On the UI thread the work runs in place, window or not: a caller never waits for itself.
TEST(RunOnUiThread, RunsInPlaceOnTheUiThread) {
    int runs = 0;
    EXPECT_TRUE(plat::RunOnUiThread([&] { ++runs; }));
    EXPECT_TRUE(plat::RunOnUiThread(Window{}, [&] { ++runs; }));
    EXPECT_EQ(runs, 2);
}

// From a worker the work runs on the UI thread, once the UI thread handles its messages, and the
// worker waits for it.
TEST(RunOnUiThread, WorkerWaitsForTheUiThread) {
    RecordingListener listener;
    Window form = Window::createForm(100, 100, &listener);
    const std::thread::id uiThread = std::this_thread::get_id();
    std::thread::id ranOn[2];
    bool results[2] = {false, false};
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        results[0] = plat::RunOnUiThread(form, [&] { ranOn[0] = std::this_thread::get_id(); });
        results[1] = plat::RunOnUiThread([&] { ranOn[1] = std::this_thread::get_id(); });
        finished = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_TRUE(results[0]);
    EXPECT_TRUE(results[1]);
    EXPECT_EQ(ranOn[0], uiThread);
    EXPECT_EQ(ranOn[1], uiThread);
    form.destroy();
}

// Anchored to a window that is gone, or goes before the work could run: the work is dropped and
// the worker is released without the UI thread pumping for it.
TEST(RunOnUiThread, DroppedWithItsWindow) {
    RecordingListener listener;
    Window form = Window::createForm(100, 100, &listener);
    std::atomic<int> runs{0};
    std::atomic<bool> finished{false};
    bool result = true;
    std::thread worker([&] {
        result = plat::RunOnUiThread(form, [&] { ++runs; });
        finished = true;
    });
    // Whether the call was queued yet or finds the window gone, it must not run.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    form.destroy();
    worker.join();
    EXPECT_TRUE(finished);
    EXPECT_FALSE(result);
    bool never = true;
    std::thread late([&] { never = plat::RunOnUiThread(form, [&] { ++runs; }); });
    late.join();
    EXPECT_FALSE(never);
    QApplication::processEvents();
    EXPECT_EQ(runs.load(), 0);
}
