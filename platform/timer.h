#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/window.h"

namespace plat {

namespace detail {
struct TimerCore;
}

// The Windows timer id every timer child uses.
constexpr int TimerChildId = 1000;

// A timer child: a hidden window under a parent whose ticks reach its listener's onTimer
// (with TimerChildId) on the UI thread.
class Timer {
public:
    Timer();
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    bool create(const Window& parent, int id, WindowListener* listener);
    // The same, but the window comes with the first start: most controls never start theirs, and
    // a window each is a cost long lists feel. Until then window() does not exist.
    bool createOnFirstStart(const Window& parent, int id, WindowListener* listener);
    [[nodiscard]] const Window& window() const { return window_; }
    // 0 stops; a positive interval starts or restarts.
    void setInterval(int intervalMs);
    [[nodiscard]] int interval() const;

private:
    struct Pending {
        Window parent;
        int id = 0;
        WindowListener* listener = nullptr;
    };
    Window window_;
    std::unique_ptr<detail::TimerCore> core_;
    std::optional<Pending> pending_;
};

// A timer without a window, ticking on the UI thread.
class WindowlessTimer {
public:
    explicit WindowlessTimer(std::function<void()> onTick);
    ~WindowlessTimer();
    WindowlessTimer(const WindowlessTimer&) = delete;
    WindowlessTimer& operator=(const WindowlessTimer&) = delete;

    void setInterval(int intervalMs);  // 0 stops
    [[nodiscard]] int interval() const;

private:
    std::unique_ptr<detail::TimerCore> core_;
};

// For tests: while one exists, timers do not run on their own and the tick count is virtual;
// advance() moves the clock and fires every due timer in time order.
class VirtualClock {
public:
    explicit VirtualClock(int64_t startMs = 1'000'000);
    ~VirtualClock();
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    [[nodiscard]] int64_t now() const;
    void advance(int64_t milliseconds);
    [[nodiscard]] int runningTimers() const;
};

}  // namespace plat
