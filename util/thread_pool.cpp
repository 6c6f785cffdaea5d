/*
 * Runs queued task rows on detached worker threads, handing each row to an event; also gives
 * rg_KorvaneDuiLieLei its copy, compare and stream members. A row is up to three integers and
 * three texts kept at one index across six parallel arrays. AddTask appends to the first
 * ColumnCount of them, and each worker removes a row from the front, or from the back with
 * TakeLast, under queueLock. Before firing, a worker waits out StartInterval since the last start
 * by any worker, then fires the two-, three- or six-value event by column count. All this lives in
 * a State held by shared_ptr in the pool and in every worker, so workers can keep running on it
 * after the pool object is gone; TargetThreads below RunningThreads makes the surplus workers
 * leave.
 */
#include "util/thread_pool.h"

#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>

#include "util/random_numbers.h"
#include "util/system_hooks.h"

struct rg_KorvaneXianChengChiLei::State {
    std::mutex queueLock;  // the columns, the thread counts and TasksInProgress
    // Serializes the start-interval wait so only one worker waits or records a start at a time.
    std::mutex startIntervalLock;

    // The count Start last asked for; workers leave while it is below runningThreads.
    std::atomic<int32_t> targetThreads{0};
    // Raised by Start before each thread is created and lowered by each worker as it leaves, both
    // under queueLock.
    std::atomic<int32_t> runningThreads{0};
    PtrIntArray int1, int2, int3;
    TextArray text1, text2, text3;
    // Rows taken from the queue and not yet finished, their start-interval wait included.
    std::atomic<int32_t> tasksInProgress{0};
    std::atomic<int32_t> seedRandomPerThread{1};
    std::atomic<int64_t> startInterval{0};
    std::atomic<int64_t> lastStartTick{0};
    std::atomic<int32_t> takeLast{0};
    std::atomic<int32_t> columnCount{6};
    std::atomic<int32_t> noIdleSleep{0};
    // Points at a flag the caller owns; a nonzero value makes workers drop rows without firing
    // them.
    std::atomic<const std::atomic<int32_t>*> stopFlag{nullptr};

    TaskSlot taskEvent;
    TwoIntsSlot taskEventTwoInts;
    ThreeIntsSlot taskEventThreeInts;

    // The pool object that sends the events; null once it is destroyed.
    std::atomic<rg_KorvaneXianChengChiLei*> owner{nullptr};

    bool stopped() const {
        const auto* flag = stopFlag.load();
        return flag && flag->load() != 0;
    }

    // Copies the rows and settings but not the thread counts, tasksInProgress, events or owner, so
    // the copy is an idle pool with the same queue. scoped_lock takes both locks without deadlock,
    // but the two states must differ, because one mutex cannot be locked twice.
    void copySettingsAndRowsFrom(State& other) {
        std::scoped_lock g(queueLock, other.queueLock);
        int1 = other.int1;
        int2 = other.int2;
        int3 = other.int3;
        text1 = other.text1;
        text2 = other.text2;
        text3 = other.text3;
        seedRandomPerThread = other.seedRandomPerThread.load();
        startInterval = other.startInterval.load();
        lastStartTick = other.lastStartTick.load();
        takeLast = other.takeLast.load();
        columnCount = other.columnCount.load();
        noIdleSleep = other.noIdleSleep.load();
        stopFlag = other.stopFlag.load();
    }
};

namespace {

using State = rg_KorvaneXianChengChiLei::State;

// Spaces task starts across all workers of one state. With interval 500 and the last start at tick
// 1000, a worker arriving at 1200 sleeps in 100 ms steps, pumping messages, until tick 1500 or
// later, then records that tick. It holds startIntervalLock while it sleeps, so the other workers
// queue behind it.
void waitForStartInterval(State& s) {
    const int64_t interval = s.startInterval.load();
    // A zero or negative interval neither waits nor records a start tick.
    if (interval <= 0) return;
    std::lock_guard g(s.startIntervalLock);
    if (GetTickCountMs() - s.lastStartTick.load() < interval) {
        for (;;) {
            // Gives up early once no threads are wanted or the stop flag is set; the start tick is
            // still recorded.
            if (s.targetThreads.load() == 0 || s.stopped()) break;
            SleepMs(100);
            ProcessPendingMessages();
            if (GetTickCountMs() - s.lastStartTick.load() >= interval) break;
        }
    }
    s.lastStartTick = GetTickCountMs();
}

// Columns 2 and 3 choose the narrower events; every other count, 1 included, fires the six-value
// event.
void fireTask(State& s, int32_t columns, const TaskRow& row) {
    ObjectBase* sender = s.owner.load();
    try {
        if (columns == 2) {
            s.taskEventTwoInts.fire(sender, row.int1, row.int2);
        } else if (columns == 3) {
            s.taskEventThreeInts.fire(sender, row.int1, row.int2, row.int3);
        } else {
            s.taskEvent.fire(sender, row.int1, row.int2, row.int3, row.text1, row.text2, row.text3);
        }
    } catch (...) {
        // A failing task must not end the process; the row counts as done.
    }
}

void workerLoop(std::shared_ptr<State> state) {
    State& s = *state;
    // Seeding happens once per worker, before its first row.
    if (s.seedRandomPerThread.load() != 0) SeedRandomForThread();
    // The worker's locals: columns that are not kept are never written.
    TaskRow row;
    std::unique_lock q(s.queueLock);
    // Checked with queueLock held, so surplus workers leave one at a time: with the target lowered
    // to 2 and 4 running, one leaves (3 running), a second leaves (2), and then 2 >= 2 keeps the
    // rest going.
    while (s.targetThreads.load() >= s.runningThreads.load()) {
        if (s.int1.empty()) {
            // The lock is released while idle so AddTask and the other workers can get in.
            q.unlock();
            if (s.noIdleSleep.load() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            else
                std::this_thread::yield();
            q.lock();
            continue;
        }
        const int32_t columns = s.columnCount.load();
        // The front of the queue by default, the back with TakeLast.
        const int index = s.takeLast.load() != 0 ? s.int1.count() - 1 : 0;
        row.int1 = s.int1.get(index);
        if (columns >= 2) row.int2 = s.int2.get(index);
        if (columns >= 3) row.int3 = s.int3.get(index);
        if (columns >= 4) row.text1 = s.text1.get(index);
        if (columns >= 5) row.text2 = s.text2.get(index);
        if (columns >= 6) row.text3 = s.text3.get(index);
        // Counted in progress before the row leaves the arrays, both under the lock, so a holder
        // of queueLock sees the row either queued or in progress.
        s.tasksInProgress.fetch_add(1);
        s.int1.removeAt(index);
        if (columns >= 2) s.int2.removeAt(index);
        if (columns >= 3) s.int3.removeAt(index);
        if (columns >= 4) s.text1.removeAt(index);
        if (columns >= 5) s.text2.removeAt(index);
        if (columns >= 6) s.text3.removeAt(index);
        q.unlock();

        // The wait and the event run without queueLock, so other workers take rows meanwhile.
        waitForStartInterval(s);
        // With the stop flag set the row is dropped without firing and still counts as done, so a
        // set flag drains the queue.
        if (!s.stopped()) fireTask(s, columns, row);

        q.lock();
        s.tasksInProgress.fetch_sub(1);
    }
    // Still under queueLock, which the unique_lock releases as the function returns.
    s.runningThreads.fetch_sub(1);
}

}  // namespace

// Each pool has its own state and owner; copies do not share them.
rg_KorvaneXianChengChiLei::rg_KorvaneXianChengChiLei() : state_(std::make_shared<State>()) {
    state_->owner = this;
}

// Delegates so the copy gets a fresh state owned by itself, then takes the rows and settings; no
// threads are started.
rg_KorvaneXianChengChiLei::rg_KorvaneXianChengChiLei(const rg_KorvaneXianChengChiLei& other)
    : rg_KorvaneXianChengChiLei() {
    state_->copySettingsAndRowsFrom(*other.state_);
}

rg_KorvaneXianChengChiLei& rg_KorvaneXianChengChiLei::operator=(const rg_KorvaneXianChengChiLei& other) {
    // The guard keeps copySettingsAndRowsFrom from locking one mutex twice.
    if (this != &other) state_->copySettingsAndRowsFrom(*other.state_);
    return *this;
}

// Workers still running keep the state alive through their shared_ptr. Unbinding the events and
// clearing owner keep them from reaching this object, and clearing stopFlag keeps them off the
// caller's flag. A target of 0 makes each worker leave at its next loop check.
rg_KorvaneXianChengChiLei::~rg_KorvaneXianChengChiLei() {
    state_->taskEvent.unbind();
    state_->taskEventTwoInts.unbind();
    state_->taskEventThreeInts.unbind();
    state_->owner = nullptr;
    state_->stopFlag = nullptr;
    std::lock_guard g(state_->queueLock);
    state_->targetThreads = 0;
}

// Appends to the first ColumnCount arrays only, so the arrays stay aligned by index only while
// ColumnCount is the same when rows are added and when they are taken.
void rg_KorvaneXianChengChiLei::AddTask(intptr_t int1, intptr_t int2, intptr_t int3, const WideText& text1,
                                        const WideText& text2, const WideText& text3) {
    State& s = *state_;
    std::lock_guard g(s.queueLock);
    const int32_t columns = s.columnCount.load();
    s.int1.add(int1);
    if (columns >= 2) s.int2.add(int2);
    if (columns >= 3) s.int3.add(int3);
    if (columns >= 4) s.text1.add(text1);
    if (columns >= 5) s.text2.add(text2);
    if (columns >= 6) s.text3.add(text3);
}

// Raising the count spawns the difference; lowering it spawns nothing and lets workers leave on
// their own. runningThreads is raised before each thread exists so the new worker's loop check
// counts itself. When creation fails, the count is rolled back and no further thread is tried. New
// workers cannot take a row until this returns.
void rg_KorvaneXianChengChiLei::Start(int32_t count) {
    State& s = *state_;
    std::lock_guard g(s.queueLock);
    s.targetThreads = count;
    while (s.runningThreads.load() < s.targetThreads.load()) {
        s.runningThreads.fetch_add(1);
        try {
            std::thread(workerLoop, state_).detach();
        } catch (const std::system_error&) {
            s.runningThreads.fetch_sub(1);
            break;
        }
    }
}

rg_KorvaneXianChengChiLei::TaskSlot& rg_KorvaneXianChengChiLei::TaskEvent() {
    return state_->taskEvent;
}
rg_KorvaneXianChengChiLei::TwoIntsSlot& rg_KorvaneXianChengChiLei::TaskEventTwoInts() {
    return state_->taskEventTwoInts;
}
rg_KorvaneXianChengChiLei::ThreeIntsSlot& rg_KorvaneXianChengChiLei::TaskEventThreeInts() {
    return state_->taskEventThreeInts;
}

int32_t rg_KorvaneXianChengChiLei::TargetThreads() const {
    return state_->targetThreads.load();
}
int32_t rg_KorvaneXianChengChiLei::RunningThreads() const {
    return state_->runningThreads.load();
}
int32_t rg_KorvaneXianChengChiLei::TasksInProgress() const {
    return state_->tasksInProgress.load();
}
// The length of the first array, which every column count fills.
int32_t rg_KorvaneXianChengChiLei::QueueLength() const {
    std::lock_guard g(state_->queueLock);
    return state_->int1.count();
}
// Reads all six arrays, whatever ColumnCount is.
TaskRow rg_KorvaneXianChengChiLei::QueuedRow(int index) const {
    const State& s = *state_;
    std::lock_guard g(state_->queueLock);
    return {s.int1.get(index),  s.int2.get(index),  s.int3.get(index),
            s.text1.get(index), s.text2.get(index), s.text3.get(index)};
}

void rg_KorvaneXianChengChiLei::SetSeedRandomPerThread(int32_t on) {
    state_->seedRandomPerThread = on;
}
int32_t rg_KorvaneXianChengChiLei::SeedRandomPerThread() const {
    return state_->seedRandomPerThread.load();
}
void rg_KorvaneXianChengChiLei::SetStartInterval(int64_t intervalMs) {
    state_->startInterval = intervalMs;
}
int64_t rg_KorvaneXianChengChiLei::StartInterval() const {
    return state_->startInterval.load();
}
int64_t rg_KorvaneXianChengChiLei::LastStartTick() const {
    return state_->lastStartTick.load();
}
void rg_KorvaneXianChengChiLei::SetTakeLast(int32_t on) {
    state_->takeLast = on;
}
int32_t rg_KorvaneXianChengChiLei::TakeLast() const {
    return state_->takeLast.load();
}
void rg_KorvaneXianChengChiLei::SetColumnCount(int32_t count) {
    state_->columnCount = count;
}
int32_t rg_KorvaneXianChengChiLei::ColumnCount() const {
    return state_->columnCount.load();
}
void rg_KorvaneXianChengChiLei::SetNoIdleSleep(int32_t on) {
    state_->noIdleSleep = on;
}
int32_t rg_KorvaneXianChengChiLei::NoIdleSleep() const {
    return state_->noIdleSleep.load();
}
// Only the pointer is kept; the destructor forgets it.
void rg_KorvaneXianChengChiLei::SetStopFlag(const std::atomic<int32_t>* flag) {
    state_->stopFlag = flag;
}
const std::atomic<int32_t>* rg_KorvaneXianChengChiLei::StopFlag() const {
    return state_->stopFlag.load();
}

// Generated members over the stream members of the pool, in their declared order.
namespace {

// One snapshot of a state taken under queueLock, in the order that save and load use; equals and
// debugText work on it.
struct PoolValues {
    int32_t target, running;
    PtrIntArray int1, int2, int3;
    TextArray text1, text2, text3;
    int32_t inProgress, seed;
    int64_t interval, lastStart;
    int32_t takeLast, columns, noIdleSleep;
    bool operator==(const PoolValues&) const = default;
};

// The atomics are read inside the lock, so they match the rows copied alongside them.
PoolValues valuesOf(State& s) {
    std::lock_guard g(s.queueLock);
    return {s.targetThreads.load(),
            s.runningThreads.load(),
            s.int1,
            s.int2,
            s.int3,
            s.text1,
            s.text2,
            s.text3,
            s.tasksInProgress.load(),
            s.seedRandomPerThread.load(),
            s.startInterval.load(),
            s.lastStartTick.load(),
            s.takeLast.load(),
            s.columnCount.load(),
            s.noIdleSleep.load()};
}

}  // namespace

// The descriptor check makes an object of a derived class unequal even when the cast succeeds.
// Each state is snapshotted under its own lock in turn, not both at once. The stop flag is
// compared as a pointer.
bool rg_KorvaneXianChengChiLei::equals(const ObjectBase& other) const {
    const auto* pool = dynamic_cast<const rg_KorvaneXianChengChiLei*>(&other);
    if (!pool || &other.classDescriptor() != &descriptor()) return false;
    if (pool == this) return true;
    return valuesOf(*state_) == valuesOf(*pool->state_) && StopFlag() == pool->StopFlag();
}

std::unique_ptr<ObjectBase> rg_KorvaneXianChengChiLei::clone() const {
    return std::make_unique<rg_KorvaneXianChengChiLei>(*this);
}

// Any pool, derived ones included, is accepted; only rows and settings are taken over, as in
// operator=.
bool rg_KorvaneXianChengChiLei::assignFrom(const ObjectBase& other) {
    const auto* pool = dynamic_cast<const rg_KorvaneXianChengChiLei*>(&other);
    if (!pool) return false;
    *this = *pool;
    return true;
}

// Takes default settings and an empty queue from a temporary; running workers, thread counts and
// event bindings stay, and the temporary's destructor acts only on its own state.
void rg_KorvaneXianChengChiLei::resetToDefault() {
    *this = rg_KorvaneXianChengChiLei();
}

// Prints the queue length, not the rows.
std::string rg_KorvaneXianChengChiLei::debugText() const {
    const PoolValues v = valuesOf(*state_);
    return std::string(className()) + "{TargetThreads=" + std::to_string(v.target) +
           ", RunningThreads=" + std::to_string(v.running) + ", queued=" + std::to_string(v.int1.count()) +
           ", TasksInProgress=" + std::to_string(v.inProgress) +
           ", ColumnCount=" + std::to_string(v.columns) + "}";
}

// The lock objects have no stream form; the stop flag is written as 4 bytes of 0.
void rg_KorvaneXianChengChiLei::save(ObjectStream& stream) const {
    // Fields go out in PoolValues order; load must read them in the same order.
    const PoolValues v = valuesOf(*state_);
    object_detail::saveValue(stream, v.target);
    object_detail::saveValue(stream, v.running);
    object_detail::saveValue(stream, v.int1);
    object_detail::saveValue(stream, v.int2);
    object_detail::saveValue(stream, v.int3);
    object_detail::saveValue(stream, v.text1);
    object_detail::saveValue(stream, v.text2);
    object_detail::saveValue(stream, v.text3);
    object_detail::saveValue(stream, v.inProgress);
    object_detail::saveValue(stream, v.seed);
    object_detail::saveValue(stream, v.interval);
    object_detail::saveValue(stream, v.lastStart);
    object_detail::saveValue(stream, v.takeLast);
    object_detail::saveValue(stream, v.columns);
    object_detail::saveValue(stream, v.noIdleSleep);
    stream.writeInt32(0);
}

// Loads settings and queued rows; the thread counts describe threads of another pool and are read
// over, so a loaded pool is idle.
void rg_KorvaneXianChengChiLei::load(ObjectStream& stream) {
    // Every field is read into a temporary first, so a stream that fails part way leaves the pool
    // untouched.
    PoolValues v{};
    object_detail::loadValue(stream, v.target);
    object_detail::loadValue(stream, v.running);
    object_detail::loadValue(stream, v.int1);
    object_detail::loadValue(stream, v.int2);
    object_detail::loadValue(stream, v.int3);
    object_detail::loadValue(stream, v.text1);
    object_detail::loadValue(stream, v.text2);
    object_detail::loadValue(stream, v.text3);
    object_detail::loadValue(stream, v.inProgress);
    object_detail::loadValue(stream, v.seed);
    object_detail::loadValue(stream, v.interval);
    object_detail::loadValue(stream, v.lastStart);
    object_detail::loadValue(stream, v.takeLast);
    object_detail::loadValue(stream, v.columns);
    object_detail::loadValue(stream, v.noIdleSleep);
    stream.readInt32();
    if (!stream.ok()) return;
    State& s = *state_;
    std::lock_guard g(s.queueLock);
    s.int1 = v.int1;
    s.int2 = v.int2;
    s.int3 = v.int3;
    s.text1 = v.text1;
    s.text2 = v.text2;
    s.text3 = v.text3;
    s.seedRandomPerThread = v.seed;
    s.startInterval = v.interval;
    s.lastStartTick = v.lastStart;
    s.takeLast = v.takeLast;
    s.columnCount = v.columns;
    s.noIdleSleep = v.noIdleSleep;
}

// ---- rg_KorvaneDuiLieLei ----

rg_KorvaneDuiLieLei::rg_KorvaneDuiLieLei() : lock(std::make_shared<CriticalSection>()) {}

// A copy shares the source's lock object rather than getting a new one, and takes over its event
// binding.
rg_KorvaneDuiLieLei::rg_KorvaneDuiLieLei(const rg_KorvaneDuiLieLei& other)
    : elements(other.elements), counter(other.counter), lock(other.lock) {
    event.copyBindingFrom(other.event);
}

rg_KorvaneDuiLieLei& rg_KorvaneDuiLieLei::operator=(const rg_KorvaneDuiLieLei& other) {
    if (this == &other) return *this;
    elements = other.elements;
    counter = other.counter;
    lock = other.lock;
    event.copyBindingFrom(other.event);
    return *this;
}

bool rg_KorvaneDuiLieLei::equals(const ObjectBase& other) const {
    const auto* queue = dynamic_cast<const rg_KorvaneDuiLieLei*>(&other);
    if (!queue || &other.classDescriptor() != &descriptor()) return false;
    // lock is compared as a shared pointer, so two queues are equal only when they share one lock,
    // as a queue and its copies do.
    return elements == queue->elements && counter == queue->counter && lock == queue->lock;
}

std::unique_ptr<ObjectBase> rg_KorvaneDuiLieLei::clone() const {
    return std::make_unique<rg_KorvaneDuiLieLei>(*this);
}

bool rg_KorvaneDuiLieLei::assignFrom(const ObjectBase& other) {
    const auto* queue = dynamic_cast<const rg_KorvaneDuiLieLei*>(&other);
    if (!queue) return false;
    *this = *queue;
    return true;
}

void rg_KorvaneDuiLieLei::resetToDefault() {
    elements.clear();
    counter = 0;
    // A new lock detaches this queue from copies that shared the old one.
    lock = std::make_shared<CriticalSection>();
    event.unbind();
}

std::string rg_KorvaneDuiLieLei::debugText() const {
    return std::string(className()) + "{elements=" + std::to_string(elements.count()) +
           ", counter=" + std::to_string(counter) + "}";
}

// Each element as its class name and its own stream bytes. Elements cannot be rebuilt from a
// stream without their classes, so loading keeps the counter and skips the elements' bytes.
void rg_KorvaneDuiLieLei::save(ObjectStream& stream) const {
    // Layout: element count, then each element's class name and saved bytes, then the counter.
    stream.writeInt32(elements.count());
    for (int i = 0; i < elements.count(); ++i) {
        ObjectStream inner;
        elements.get(i)->save(inner);
        // The narrow class name is widened one char per code unit.
        stream.writeText(WideText(std::u16string(elements.get(i)->classDescriptor().name.begin(),
                                                 elements.get(i)->classDescriptor().name.end())));
        stream.writeBytes(inner.bytes());
    }
    stream.writeInt32(counter);
}

void rg_KorvaneDuiLieLei::load(ObjectStream& stream) {
    const int32_t count = stream.readInt32();
    // A negative count skips no entries; the loop also stops as soon as the stream fails.
    for (int32_t i = 0; i < count && stream.ok(); ++i) {
        (void)stream.readText();
        (void)stream.readBytes();
    }
    const int32_t value = stream.readInt32();
    // On failure nothing changes; on success the elements are emptied, since none were rebuilt.
    if (!stream.ok()) return;
    elements.clear();
    counter = value;
}
