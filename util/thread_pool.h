#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "util/containers.h"
#include "util/event_slot.h"
#include "util/object_base.h"
#include "util/wide_text.h"

// One queued task: three pointer-sized integers and three texts.
struct TaskRow {
    intptr_t int1 = 0;
    intptr_t int2 = 0;
    intptr_t int3 = 0;
    WideText text1;
    WideText text2;
    WideText text3;
};

// A pool of worker threads that take task rows from a queue and hand each to a handler on the
// worker's own thread. Workers poll the queue every 1 ms; Start sets how many run, and workers
// above the target end by themselves. Owners learn that the pool is idle from QueueLength() and
// TasksInProgress().
//
// The workers share the pool's state, so destroying the pool never leaves one reading freed
// memory: the destructor unbinds the events and lowers the target to 0, after which idle workers
// end at their next poll and busy ones after their handler returns. Handler exceptions are caught
// on the worker (the row counts as done).
class rg_KorvaneXianChengChiLei : public ObjectBase {
public:
    using TaskSlot =
        EventSlot<intptr_t, intptr_t, intptr_t, const WideText&, const WideText&, const WideText&>;
    using TwoIntsSlot = EventSlot<intptr_t, intptr_t>;
    using ThreeIntsSlot = EventSlot<intptr_t, intptr_t, intptr_t>;

    rg_KorvaneXianChengChiLei();
    // A copy is an idle pool with the same settings and queued rows and no bindings.
    rg_KorvaneXianChengChiLei(const rg_KorvaneXianChengChiLei& other);
    rg_KorvaneXianChengChiLei& operator=(const rg_KorvaneXianChengChiLei& other);
    ~rg_KorvaneXianChengChiLei() override;

    // Appends a row; values of columns that ColumnCount does not keep are dropped.
    void AddTask(intptr_t int1, intptr_t int2 = 0, intptr_t int3 = 0, const WideText& text1 = {},
                 const WideText& text2 = {}, const WideText& text3 = {});
    // Sets the target number of workers and starts workers until that many run. A worker that
    // cannot be started is not counted.
    void Start(int32_t count);

    // Fired instead of TaskEvent when ColumnCount is 2 (TwoInts) or 3 (ThreeInts).
    [[nodiscard]] TaskSlot& TaskEvent();
    [[nodiscard]] TwoIntsSlot& TaskEventTwoInts();
    [[nodiscard]] ThreeIntsSlot& TaskEventThreeInts();
    template <class Handler>
    void BindTaskEvent(Handler handler, EventReceiver* receiver) {
        TaskEvent().bind(handler, receiver);
    }
    template <class Handler>
    void BindTaskEventTwoInts(Handler handler, EventReceiver* receiver) {
        TaskEventTwoInts().bind(handler, receiver);
    }
    template <class Handler>
    void BindTaskEventThreeInts(Handler handler, EventReceiver* receiver) {
        TaskEventThreeInts().bind(handler, receiver);
    }

    [[nodiscard]] int32_t TargetThreads() const;
    [[nodiscard]] int32_t RunningThreads() const;
    [[nodiscard]] int32_t TasksInProgress() const;
    [[nodiscard]] int32_t QueueLength() const;
    // Row i of the queue (columns not kept read as 0 and empty).
    [[nodiscard]] TaskRow QueuedRow(int index) const;

    // Settings; the defaults are those in the comments.
    void SetSeedRandomPerThread(int32_t on);  // 1: each worker seeds its thread's random generator
    [[nodiscard]] int32_t SeedRandomPerThread() const;
    void SetStartInterval(int64_t intervalMs);  // 0: task starts need not lie apart
    [[nodiscard]] int64_t StartInterval() const;
    [[nodiscard]] int64_t LastStartTick() const;
    void SetTakeLast(int32_t on);  // 0: first in, first out
    [[nodiscard]] int32_t TakeLast() const;
    void SetColumnCount(int32_t count);  // 6
    [[nodiscard]] int32_t ColumnCount() const;
    void SetNoIdleSleep(int32_t on);  // 0
    [[nodiscard]] int32_t NoIdleSleep() const;
    // While the flag is non-zero, workers drop the rows they take without firing. The flag must
    // outlive the pool's workers or be cleared with nullptr first.
    void SetStopFlag(const std::atomic<int32_t>* flag);
    [[nodiscard]] const std::atomic<int32_t>* StopFlag() const;

    QUORELLA_HAND_WRITTEN_OBJECT(rg_KorvaneXianChengChiLei)

    struct State;

private:
    std::shared_ptr<State> state_;
};

// A queue record of the class library: elements, a counter, a shared lock object and one event.
// Nothing in the program fills it; it has only the generated operations. A copy shares the lock
// object and the event's receiver.
class rg_KorvaneDuiLieLei : public ObjectBase {
public:
    rg_KorvaneDuiLieLei();
    rg_KorvaneDuiLieLei(const rg_KorvaneDuiLieLei& other);
    rg_KorvaneDuiLieLei& operator=(const rg_KorvaneDuiLieLei& other);
    ~rg_KorvaneDuiLieLei() override = default;

    ObjectArray<ObjectBase> elements;
    int32_t counter = 0;
    std::shared_ptr<CriticalSection> lock;
    EventSlot<> event;

    // Elements are written by class name and content; loading rebuilds them by class name.
    QUORELLA_HAND_WRITTEN_OBJECT(rg_KorvaneDuiLieLei)
};
