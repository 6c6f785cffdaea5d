#pragma once
#include <chrono>
#include <functional>
#include <thread>

#include "time_factor.h"
#include "util/system_hooks.h"

// Deadlines below are for a quiet machine; QUORELLA_TEST_TIME_FACTOR raises them (time_factor.h).

// Polls until the condition holds or the time is up; true when it holds.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000) {
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(test_support::ScaledMs(timeoutMs));
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Dispatches the UI thread's messages until the condition holds or the time is up; true when it
// holds. Real time passes while the messages keep flowing.
inline bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 60'000) {
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(test_support::ScaledMs(timeoutMs));
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        ProcessPendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Dispatches the UI thread's messages for the time given (a duration, not a deadline: not scaled).
inline void PumpFor(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() <= end) {
        ProcessPendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
