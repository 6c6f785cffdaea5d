#include "util/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/time_factor.h"
#include "util/system_hooks.h"

namespace {

bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(test_support::ScaledMs(timeoutMs));
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Records what the pool hands to its handlers.
class Recorder : public Generated<Recorder> {
public:
    QUORELLA_OBJECT(Recorder)
    std::mutex lock;
    std::vector<TaskRow> rows;
    std::vector<int> kinds;  // 6, 2 or 3: which event fired
    std::vector<int64_t> ticks;
    std::atomic<int> sleepMs{0};
    std::atomic<int> throwOn{-1};
    OwnEventReceiver events;

    int32_t onTask(ObjectBase*, int32_t, intptr_t a, intptr_t b, intptr_t c, const WideText& t1,
                   const WideText& t2, const WideText& t3) {
        record({a, b, c, t1, t2, t3}, 6);
        return 0;
    }
    int32_t onTwo(ObjectBase*, int32_t, intptr_t a, intptr_t b) {
        record({a, b, 0, {}, {}, {}}, 2);
        return 0;
    }
    int32_t onThree(ObjectBase*, int32_t, intptr_t a, intptr_t b, intptr_t c) {
        record({a, b, c, {}, {}, {}}, 3);
        return 0;
    }
    void bindAll(rg_KorvaneXianChengChiLei& pool) {
        pool.BindTaskEvent(&Recorder::onTask, events.get(this));
        pool.BindTaskEventTwoInts(&Recorder::onTwo, events.get(this));
        pool.BindTaskEventThreeInts(&Recorder::onThree, events.get(this));
    }
    size_t count() {
        std::lock_guard g(lock);
        return rows.size();
    }

private:
    void record(const TaskRow& row, int kind) {
        {
            std::lock_guard g(lock);
            rows.push_back(row);
            kinds.push_back(kind);
            ticks.push_back(GetTickCountMs());
        }
        if (sleepMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs.load()));
        if (row.int1 == throwOn.load()) throw std::runtime_error("task failed");
    }
};

bool idle(const rg_KorvaneXianChengChiLei& pool) {
    return pool.QueueLength() == 0 && pool.TasksInProgress() == 0;
}

}  // namespace

// One worker takes the rows in the order they were added, or newest first with TakeLast.
TEST(ThreadPool, OneWorkerRunsRowsInAddOrderOrReversed) {
    for (const int takeLast : {0, 1}) {
        Recorder recorder;
        rg_KorvaneXianChengChiLei pool;
        recorder.bindAll(pool);
        pool.SetTakeLast(takeLast);
        pool.AddTask(1, 10, 100, u"a", u"b", u"c");
        pool.AddTask(2, 20, 200, u"d", u"e", u"f");
        pool.AddTask(3, 30, 300, u"g", u"h", u"i");
        pool.Start(1);
        ASSERT_TRUE(waitUntil([&] { return recorder.count() == 3 && idle(pool); }));
        pool.Start(0);
        const std::vector<intptr_t> expected =
            takeLast ? std::vector<intptr_t>{3, 2, 1} : std::vector<intptr_t>{1, 2, 3};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(recorder.rows[i].int1, expected[i]) << takeLast;
            EXPECT_EQ(recorder.rows[i].int3, expected[i] * 100);
            EXPECT_EQ(recorder.kinds[i], 6);
        }
        EXPECT_EQ(recorder.rows[takeLast ? 2 : 0].text3, WideText(u"c"));
        ASSERT_TRUE(waitUntil([&] { return pool.RunningThreads() == 0; }));
    }
}

// ColumnCount chooses the event and which values survive the queue.
TEST(ThreadPool, ColumnCountChoosesEventAndKeptValues) {
    struct Case {
        int32_t columns;
        int kind;
        TaskRow expected;
    };
    const Case cases[] = {
        {1, 6, {7, 0, 0, {}, {}, {}}},   {2, 2, {7, 8, 0, {}, {}, {}}},       {3, 3, {7, 8, 9, {}, {}, {}}},
        {4, 6, {7, 8, 9, u"x", {}, {}}}, {6, 6, {7, 8, 9, u"x", u"y", u"z"}},
    };
    for (const auto& c : cases) {
        Recorder recorder;
        rg_KorvaneXianChengChiLei pool;
        recorder.bindAll(pool);
        pool.SetColumnCount(c.columns);
        pool.AddTask(7, 8, 9, u"x", u"y", u"z");
        pool.Start(1);
        ASSERT_TRUE(waitUntil([&] { return recorder.count() == 1 && idle(pool); })) << c.columns;
        pool.Start(0);
        EXPECT_EQ(recorder.kinds[0], c.kind) << c.columns;
        const TaskRow& r = recorder.rows[0];
        EXPECT_EQ(r.int1, c.expected.int1);
        EXPECT_EQ(r.int2, c.expected.int2) << c.columns;
        EXPECT_EQ(r.int3, c.expected.int3) << c.columns;
        EXPECT_EQ(r.text1, c.expected.text1) << c.columns;
        EXPECT_EQ(r.text2, c.expected.text2) << c.columns;
        EXPECT_EQ(r.text3, c.expected.text3) << c.columns;
        ASSERT_TRUE(waitUntil([&] { return pool.RunningThreads() == 0; }));
    }
}

// Start sets a target: raising it starts only the missing workers, lowering it lets the surplus
// end by themselves, and rows queued while no worker runs wait for a later Start.
TEST(ThreadPool, TargetControlsRunningWorkersAndQueuedRowsWait) {
    Recorder recorder;
    rg_KorvaneXianChengChiLei pool;
    recorder.bindAll(pool);
    pool.Start(3);
    pool.Start(3);
    EXPECT_EQ(pool.RunningThreads(), 3);
    pool.Start(1);
    EXPECT_EQ(pool.TargetThreads(), 1);
    ASSERT_TRUE(waitUntil([&] { return pool.RunningThreads() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(pool.RunningThreads(), 1);

    pool.Start(0);
    ASSERT_TRUE(waitUntil([&] { return pool.RunningThreads() == 0; }));
    pool.AddTask(1);
    pool.AddTask(2);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(pool.QueueLength(), 2);
    EXPECT_EQ(recorder.count(), 0u);

    pool.Start(1);
    ASSERT_TRUE(waitUntil([&] { return recorder.count() == 2 && idle(pool); }));
    pool.Start(0);
    ASSERT_TRUE(waitUntil([&] { return pool.RunningThreads() == 0; }));
}

// A stop flag makes workers drop the rows they take; a throwing handler does not end the process
// and the rows after it still run.
TEST(ThreadPool, StopFlagDropsRowsAndHandlerExceptionsAreContained) {
    Recorder recorder;
    rg_KorvaneXianChengChiLei pool;
    recorder.bindAll(pool);
    std::atomic<int32_t> stop{1};
    pool.SetStopFlag(&stop);
    for (int i = 0; i < 5; ++i) pool.AddTask(i);
    pool.Start(2);
    ASSERT_TRUE(waitUntil([&] { return idle(pool); }));
    EXPECT_EQ(recorder.count(), 0u);

    stop = 0;
    recorder.throwOn = 1;
    pool.AddTask(1);
    pool.AddTask(2);
    ASSERT_TRUE(waitUntil([&] { return recorder.count() == 2 && idle(pool); }));
    EXPECT_EQ(pool.RunningThreads(), 2);
    pool.SetStopFlag(nullptr);
    pool.Start(0);
    ASSERT_TRUE(waitUntil([&] { return pool.RunningThreads() == 0; }));
}

// Task starts of one pool lie at least StartInterval apart, waited in 100 ms steps; the first
// start does not wait. The clock and the sleep are fakes so the test runs at once; one worker, so
// that the tick read in the handler is the tick of its start.
TEST(ThreadPool, StartIntervalSpacesTaskStarts) {
    std::atomic<int64_t> now{5000};
    hooks::SetTickCount([&] { return now.load(); });
    hooks::SetSleep([&](int ms) {
        now.fetch_add(ms);
        std::this_thread::yield();
    });
    {
        Recorder recorder;
        rg_KorvaneXianChengChiLei pool;
        recorder.bindAll(pool);
        pool.SetStartInterval(250);
        for (int i = 0; i < 4; ++i) pool.AddTask(i);
        pool.Start(1);
        ASSERT_TRUE(waitUntil([&] { return recorder.count() == 4 && idle(pool); }));
        pool.Start(0);
        ASSERT_TRUE(waitUntil([&] { return pool.RunningThreads() == 0; }));
        std::vector<int64_t> ticks = recorder.ticks;
        std::sort(ticks.begin(), ticks.end());
        EXPECT_EQ(ticks[0], 5000);
        for (size_t i = 1; i < ticks.size(); ++i) {
            EXPECT_GE(ticks[i] - ticks[i - 1], 250);
            EXPECT_LE(ticks[i] - ticks[i - 1], 300);
        }
    }
    hooks::ResetAll();
}

// Destroying a pool whose workers are busy neither waits for them nor leaves them reading freed
// memory; the workers end after their handlers return and no further row runs.
TEST(ThreadPool, DestroyingPoolWithBusyWorkersIsClean) {
    Recorder recorder;
    recorder.sleepMs = 30;
    {
        rg_KorvaneXianChengChiLei pool;
        recorder.bindAll(pool);
        for (int i = 0; i < 10; ++i) pool.AddTask(i);
        pool.Start(3);
        ASSERT_TRUE(waitUntil([&] { return recorder.count() >= 3; }));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    const size_t ran = recorder.count();
    EXPECT_LT(ran, 10u);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(recorder.count(), ran);
}

// A copy is an idle pool with the settings and queued rows of the original; save and load keep
// them too.
TEST(ThreadPool, CopyAndStreamKeepSettingsAndRows) {
    rg_KorvaneXianChengChiLei pool;
    pool.SetTakeLast(1);
    pool.SetColumnCount(4);
    pool.SetStartInterval(40);
    pool.AddTask(5, 6, 7, u"t", u"dropped");
    rg_KorvaneXianChengChiLei copy(pool);
    EXPECT_TRUE(copy.equals(pool));
    EXPECT_EQ(copy.QueuedRow(0).text1, WideText(u"t"));
    EXPECT_EQ(copy.QueuedRow(0).text2, WideText());
    EXPECT_FALSE(copy.TaskEvent().isBound());

    ObjectStream out;
    pool.save(out);
    rg_KorvaneXianChengChiLei loaded;
    ObjectStream in(out.bytes());
    loaded.load(in);
    EXPECT_TRUE(in.ok());
    EXPECT_TRUE(loaded.equals(pool));
}

TEST(QueueRecord, CopySharesLockAndReceiver) {
    Recorder recorder;
    rg_KorvaneDuiLieLei queue;
    queue.counter = 3;
    queue.event.bind(static_cast<EventSlot<>::Function>([](ObjectBase*, ObjectBase*, int32_t) { return 1; }),
                     recorder.events.get(&recorder));
    rg_KorvaneDuiLieLei copy(queue);
    EXPECT_EQ(copy.lock, queue.lock);
    EXPECT_EQ(copy.event.receiver(), queue.event.receiver());
    EXPECT_EQ(copy.event.fire(nullptr), 1);
    EXPECT_TRUE(copy.equals(queue));

    ObjectStream out;
    queue.save(out);
    rg_KorvaneDuiLieLei loaded;
    ObjectStream in(out.bytes());
    loaded.load(in);
    EXPECT_TRUE(in.ok());
    EXPECT_EQ(loaded.counter, 3);
}
