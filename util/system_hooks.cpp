/*
 * Holds one process-wide table of replaceable functions for message pumping, waiting, the clock,
 * sleeping, the user-interface-thread check and the end listener, behind one shared_mutex. Setters
 * and ResetAll take the lock exclusively. Each public function takes it shared, copies the
 * installed function out and calls it after the lock is dropped, falling back to a built-in
 * behavior when nothing is installed. The end flag is an atomic outside the lock, which lets
 * ProgramEndRequested read it without locking.
 */
#include "util/system_hooks.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <thread>

namespace {

struct Hooks {
    std::shared_mutex lock;
    hooks::PumpFunction pump;
    hooks::WaitFunction wait;
    hooks::TickFunction tick;
    hooks::SleepFunction sleep;
    hooks::UserInterfaceThreadCheck userInterfaceThread;
    hooks::EndListener endListener;
    std::atomic<bool> endRequested{false};
};

Hooks& state() {
    // A function-local static is built on first use, so hooks set during other static
    // initialization still find it.
    static Hooks h;
    return h;
}

}  // namespace

namespace hooks {

void SetPumpMessages(PumpFunction f) {
    std::unique_lock g(state().lock);
    state().pump = std::move(f);
}
void SetWaitForMessages(WaitFunction f) {
    std::unique_lock g(state().lock);
    state().wait = std::move(f);
}
void SetTickCount(TickFunction f) {
    std::unique_lock g(state().lock);
    state().tick = std::move(f);
}
void SetSleep(SleepFunction f) {
    std::unique_lock g(state().lock);
    state().sleep = std::move(f);
}
void SetUserInterfaceThreadCheck(UserInterfaceThreadCheck check) {
    std::unique_lock g(state().lock);
    state().userInterfaceThread = std::move(check);
}
void SetEndListener(EndListener listener) {
    std::unique_lock g(state().lock);
    state().endListener = std::move(listener);
}
void ResetAll() {
    std::unique_lock g(state().lock);
    state().endRequested = false;
    state().endListener = nullptr;
    state().pump = nullptr;
    state().wait = nullptr;
    state().tick = nullptr;
    state().sleep = nullptr;
    state().userInterfaceThread = nullptr;
}

}  // namespace hooks

void ProcessPendingMessages() {
    hooks::PumpFunction f;
    {
        std::shared_lock g(state().lock);
        f = state().pump;
    }
    // Calling the copy after the lock is dropped lets a hook install other hooks without
    // deadlocking on the exclusive lock.
    if (f) f();
}

void WaitForMessages(int limitMs) {
    hooks::WaitFunction f;
    {
        std::shared_lock g(state().lock);
        f = state().wait;
    }
    if (f) return f(limitMs);
    ProcessPendingMessages();
    SleepMs(1);
}

int64_t GetTickCountMs() {
    {
        std::shared_lock g(state().lock);
        // Unlike the other hooks, the clock is called while the shared lock is held, without a
        // copy.
        if (state().tick) return state().tick();
    }
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SleepMs(int milliseconds) {
    hooks::SleepFunction f;
    {
        std::shared_lock g(state().lock);
        f = state().sleep;
    }
    if (f) return f(milliseconds);
    // Negative durations are clamped to 0.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(milliseconds, 0)));
}

bool IsUserInterfaceThread() {
    hooks::UserInterfaceThreadCheck check;
    {
        std::shared_lock g(state().lock);
        check = state().userInterfaceThread;
    }
    return check ? check() : false;
}

int64_t WaitPumpingUntil(int64_t milliseconds, const std::function<bool()>& done) {
    // Elapsed time comes from GetTickCountMs, so an installed fake clock drives the loop: one that
    // never advances keeps it going until `done` returns true.
    const int64_t start = GetTickCountMs();
    int64_t elapsed = 0;
    // With 0 or less, `done` is never called and 0 is returned. The result can exceed
    // `milliseconds` by about one sleep: for 25, `done` is asked at about 0, 10 and 20 ms and the
    // loop ends near 30.
    while (elapsed < milliseconds) {
        if (done()) return elapsed;
        SleepMs(10);
        if (IsUserInterfaceThread()) ProcessPendingMessages();
        elapsed = GetTickCountMs() - start;
    }
    return elapsed;
}

void RequestProgramEnd() {
    // exchange lets only the first caller see false and run the listener; later calls return at
    // once. ResetAll clears the flag, so the listener can run again after it.
    if (state().endRequested.exchange(true)) return;
    hooks::EndListener listener;
    {
        std::shared_lock g(state().lock);
        listener = state().endListener;
    }
    if (listener) listener();
}

bool ProgramEndRequested() {
    return state().endRequested.load();
}
