/*
 * Runs timers either on QTimer or, while a VirtualClock exists, on a virtual clock: TimerCore
 * registers itself in a static list that VirtualClock::advance scans, firing the earliest due
 * timer first. Timer binds a core to a hidden child window whose listener receives onTimer, and
 * createOnFirstStart postpones that window until the first positive interval; WindowlessTimer
 * calls its function directly. The file-scope clock pointer, virtual time and sequence counter are
 * shared by every timer.
 */
#include "platform/timer.h"

#include <QTimer>
#include <algorithm>
#include <vector>

#include "platform/native_widget.h"

namespace plat {

namespace {

// The clock most recently constructed; null after a clock is destroyed.
VirtualClock* activeClock = nullptr;
int64_t clockNow = 0;
// Ordering stamp: among timers due at the same moment, the one scheduled earlier fires first.
uint64_t nextSequence = 0;

}  // namespace

namespace detail {

// One running timer: a QTimer normally, an entry of the virtual clock in tests.
struct TimerCore {
    explicit TimerCore(std::function<void()> fire) : fire(std::move(fire)) {
        QObject::connect(&timer, &QTimer::timeout, [this] { this->fire(); });
    }
    // Leaving the list keeps advance from calling a destroyed core.
    ~TimerCore() { unregister(); }

    void setInterval(int ms) {
        // A negative interval counts as 0, which stops the timer.
        intervalMs = std::max(0, ms);
        timer.stop();
        unregister();
        if (intervalMs == 0) return;
        if (activeClock) {
            // From virtual time 1,000,000 an interval of 250 is due at 1,000,250.
            dueMs = clockNow + intervalMs;
            sequence = nextSequence++;
            all().push_back(this);
        } else {
            timer.start(intervalMs);
        }
    }

    void unregister() {
        auto& list = all();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }

    static std::vector<TimerCore*>& all() {
        static std::vector<TimerCore*> cores;
        return cores;
    }

    std::function<void()> fire;
    QTimer timer;
    int intervalMs = 0;
    int64_t dueMs = 0;
    uint64_t sequence = 0;
};

}  // namespace detail

using detail::TimerCore;

Timer::Timer() = default;
Timer::~Timer() {
    pending_.reset();
    core_.reset();
    window_.destroy();
}

bool Timer::create(const Window& parent, int id, WindowListener* listener) {
    pending_.reset();
    core_.reset();
    window_.destroy();
    window_ = Window::createChild(WindowKind::Timer, parent, 0, 0, 0, 0, id, 0, listener);
    if (!window_.exists()) return false;
    std::weak_ptr<detail::WindowRef> weak = window_.ref_;
    core_ = std::make_unique<TimerCore>([weak] {
        detail::NotifyListener(weak, [](WindowListener& l, const Window& w) { l.onTimer(w, TimerChildId); });
    });
    return true;
}

bool Timer::createOnFirstStart(const Window& parent, int id, WindowListener* listener) {
    core_.reset();
    window_.destroy();
    window_ = {};
    pending_ = Pending{parent, id, listener};
    return parent.exists();
}

void Timer::setInterval(int intervalMs) {
    // Only a positive interval creates the pending window; 0 leaves it pending.
    if (pending_ && intervalMs > 0) {
        // Copied first: create resets pending_, which would destroy the parent it was handed by
        // reference.
        const Pending pending = *pending_;
        pending_.reset();
        create(pending.parent, pending.id, pending.listener);
    }
    if (core_ && window_.exists()) core_->setInterval(intervalMs);
}

int Timer::interval() const {
    return core_ ? core_->intervalMs : 0;
}

WindowlessTimer::WindowlessTimer(std::function<void()> onTick)
    : core_(std::make_unique<TimerCore>([tick = std::move(onTick)] {
          detail::DispatchScope scope;
          if (tick) tick();
      })) {}

WindowlessTimer::~WindowlessTimer() = default;
void WindowlessTimer::setInterval(int intervalMs) {
    core_->setInterval(intervalMs);
}
int WindowlessTimer::interval() const {
    return core_->intervalMs;
}

VirtualClock::VirtualClock(int64_t startMs) {
    activeClock = this;
    clockNow = startMs;
}

VirtualClock::~VirtualClock() {
    activeClock = nullptr;
    // Timers still running go on with real time.
    auto cores = TimerCore::all();
    TimerCore::all().clear();
    // Restarted with their full interval; the virtual time already waited is not carried over.
    for (TimerCore* core : cores) core->timer.start(core->intervalMs);
}

int64_t VirtualClock::now() const {
    return clockNow;
}

void VirtualClock::advance(int64_t milliseconds) {
    const int64_t target = clockNow + std::max<int64_t>(0, milliseconds);
    for (;;) {
        // Fetched again each round, as a handler may add or remove timers.
        auto& cores = TimerCore::all();
        TimerCore* next = nullptr;
        for (TimerCore* core : cores)
            if (core->dueMs <= target && (!next || core->dueMs < next->dueMs ||
                                          (core->dueMs == next->dueMs && core->sequence < next->sequence)))
                next = core;
        if (!next) break;
        clockNow = next->dueMs;
        // Rescheduled before firing so a handler's own setInterval replaces it; from 0, an
        // interval of 100 with advance(250) fires at 100 and 200.
        next->dueMs += next->intervalMs;
        next->sequence = nextSequence++;
        next->fire();  // may stop, restart or delete any timer
    }
    // A handler that slept inside (a nested advance) may have moved the clock further already;
    // going back would strand the timers it started.
    clockNow = std::max(clockNow, target);
}

int VirtualClock::runningTimers() const {
    return static_cast<int>(TimerCore::all().size());
}

namespace detail {
bool VirtualClockRunning() {
    return activeClock != nullptr;
}
VirtualClock* ActiveVirtualClock() {
    return activeClock;
}
int64_t VirtualClockNow() {
    return clockNow;
}
}  // namespace detail

}  // namespace plat
