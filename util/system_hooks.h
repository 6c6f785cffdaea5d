#pragma once
#include <cstdint>
#include <functional>

// The few ways the Qt-free libraries reach the outside world. The platform layer installs the real
// ones at start; tests install fakes. Defaults: no message pumping, the steady clock, a real sleep,
// no user-interface thread.
namespace hooks {

using PumpFunction = std::function<void()>;
using TickFunction = std::function<int64_t()>;
using SleepFunction = std::function<void(int)>;
using UserInterfaceThreadCheck = std::function<bool()>;
using WaitFunction = std::function<void(int)>;
using EndListener = std::function<void()>;

void SetPumpMessages(PumpFunction f);
void SetWaitForMessages(WaitFunction f);
void SetTickCount(TickFunction f);
void SetSleep(SleepFunction f);
void SetUserInterfaceThreadCheck(UserInterfaceThreadCheck check);
// Runs once, on the thread that first asks for the program's end, as soon as it asks.
void SetEndListener(EndListener listener);
// Restores all the defaults, an end asked for included.
void ResetAll();

}  // namespace hooks

// Dispatches the window messages waiting on the calling thread (a quit message stays queued);
// returns at once on threads without a message loop.
void ProcessPendingMessages();
// Dispatches the window messages waiting on the calling thread and, when none came, sleeps until
// one comes or `limitMs` passed (a quit message stays queued): a wait for something the windows
// do costs nothing meanwhile. Without a platform: ProcessPendingMessages and a 1 ms sleep.
void WaitForMessages(int limitMs);
// Milliseconds of a monotonic clock.
[[nodiscard]] int64_t GetTickCountMs();
void SleepMs(int milliseconds);
// Whether the calling thread runs the application's message loop. Code that must keep the windows
// responsive while it waits asks this; with no check installed it is false on every thread, so
// waits happen in place.
[[nodiscard]] bool IsUserInterfaceThread();
// Waits up to `milliseconds` (none for 0 or less) in sleeps of 10 ms, dispatching the user-interface
// thread's messages after each; ends early once `done` says so. The milliseconds waited.
int64_t WaitPumpingUntil(int64_t milliseconds, const std::function<bool()>& done);
// Asks for the program's end (the platform does when the quit is asked for): from now on
// ProgramEndRequested() holds, and the end listener runs the first time. Any thread.
void RequestProgramEnd();
// Whether the program's end has been asked for. A wait on the network then ends at once with its
// failure path: the end never waits for a server. Any thread, without a lock.
[[nodiscard]] bool ProgramEndRequested();
