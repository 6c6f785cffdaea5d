/*
 * Tests a timer object that fires its bound Tick receiver and registers each running timer in
 * ClockTimerMap under its id; an elapsed-time measurer that formats the stretch between readings;
 * and a static clock that calls a plain procedure. Time moves only through VirtualClock::advance,
 * so every tick count follows from interval arithmetic.
 */
#include "widgets/clock.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/application.h"
#include "platform/timer.h"

namespace {

class TickCounter : public Generated<TickCounter> {
public:
    QUORELLA_OBJECT(TickCounter)
    int ticks = 0;
    bool onUiThread = true;
    rg_KorvaneShiZhongLei* stopAt = nullptr;
    int stopAfter = 0;
    OwnEventReceiver events;
    int32_t onTick(ObjectBase* sender, int32_t) {
        ++ticks;
        // The flag is ANDed, so a single tick off the UI thread keeps it false for the rest of the
        // test.
        onUiThread = onUiThread && plat::IsUiThread();
        // Only ticks from the watched clock can stop it. With interval 20 and stopAfter 2, the
        // second tick sets the interval to 0, so 200 ms still yields 2 ticks.
        if (stopAt && sender == stopAt && ticks == stopAfter) stopAt->SetInterval(0);
        return 0;
    }
};

}  // namespace

// A 50 ms clock ticks on the UI thread once per period and stops at interval 0.
TEST(Clock, TicksOnUiThreadAndStopsAtZero) {
    plat::VirtualClock time;
    TickCounter counter;
    rg_KorvaneShiZhongLei clock;
    clock.BindTick(&TickCounter::onTick, counter.events.get(&counter));
    clock.SetInterval(50);
    const int32_t firstId = clock.timerId;
    EXPECT_NE(firstId, 0);
    EXPECT_EQ(ClockTimerMap().at(firstId), &clock);
    // Setting the same interval again keeps the running timer and its id.
    clock.SetInterval(50);
    EXPECT_EQ(clock.timerId, firstId);

    // At a 50 ms period, 160 ms fires at 50, 100 and 150, which makes 3 ticks.
    time.advance(160);
    EXPECT_EQ(counter.ticks, 3);
    EXPECT_TRUE(counter.onUiThread);

    // A new interval replaces the timer, so the old id leaves the map.
    clock.SetInterval(100);
    EXPECT_NE(clock.timerId, 0);
    EXPECT_EQ(ClockTimerMap().count(firstId), 0u);
    // One 100 ms period adds one tick, for 4 in all.
    time.advance(100);
    EXPECT_EQ(counter.ticks, 4);

    const int32_t secondId = clock.timerId;
    clock.SetInterval(0);
    EXPECT_EQ(clock.timerId, 0);
    EXPECT_EQ(ClockTimerMap().count(secondId), 0u);
    time.advance(500);
    EXPECT_EQ(counter.ticks, 4);
}

// A handler may stop its own clock; a destroyed clock never ticks again; copies are stopped.
TEST(Clock, StopsFromOwnTickAndWhenDestroyed) {
    plat::VirtualClock time;
    TickCounter counter;
    rg_KorvaneShiZhongLei clock;
    clock.BindTick(&TickCounter::onTick, counter.events.get(&counter));
    counter.stopAt = &clock;
    counter.stopAfter = 2;
    clock.SetInterval(20);
    time.advance(200);
    EXPECT_EQ(counter.ticks, 2);
    EXPECT_EQ(clock.interval, 0);

    TickCounter other;
    int32_t id = 0;
    {
        rg_KorvaneShiZhongLei doomed;
        doomed.name = u"n";
        doomed.BindTick(&TickCounter::onTick, other.events.get(&other));
        doomed.SetInterval(30);
        id = doomed.timerId;
        // A copy of a running clock gets no timer and no binding but keeps the name.
        const rg_KorvaneShiZhongLei copy(doomed);
        EXPECT_EQ(copy.timerId, 0);
        EXPECT_EQ(copy.name, WideText(u"n"));
        EXPECT_FALSE(copy.Tick.isBound());
    }
    // The destructor removed the id, so no timer keeps running.
    EXPECT_EQ(ClockTimerMap().count(id), 0u);
    time.advance(300);
    EXPECT_EQ(other.ticks, 0);
    EXPECT_EQ(time.runningTimers(), 0);
}

// Each reading measures the stretch since the previous one.
TEST(ElapsedTime, MeasuresSinceLastReading) {
    plat::VirtualClock time;
    rg_KorvaneShiJianCeLiangLei measurer;
    time.advance(250);
    EXPECT_EQ(measurer.ElapsedText(u"A"), WideText(u"A用时 250 毫秒"));
    time.advance(1500);
    // 1500 ms reads in seconds as 1.5; the immediate next reading measures 0 ms since this one.
    EXPECT_EQ(measurer.ElapsedText(u"B"), WideText(u"B用时 1.5 秒"));
    EXPECT_EQ(measurer.ElapsedText(u""), WideText(u"用时 0 毫秒"));
}

TEST(StaticClock, CallsItsProcedure) {
    plat::VirtualClock time;
    // The counters are static so the captureless lambda can reach them; they are reset because
    // statics outlive each run.
    static int calls = 0;
    static int32_t lastId = 0;
    calls = 0;
    {
        rg_KorvaneShiZhongJingTaiLei clock;
        clock.TimerProcedure = [](int32_t id) {
            ++calls;
            lastId = id;
        };
        clock.SetInterval(40);
        // 100 ms at a 40 ms period fires at 40 and 80, which makes 2 calls.
        time.advance(100);
        EXPECT_EQ(calls, 2);
        EXPECT_EQ(lastId, clock.timerId);
        clock.SetInterval(0);
        time.advance(100);
        EXPECT_EQ(calls, 2);
    }
}
