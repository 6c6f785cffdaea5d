#pragma once
#include <functional>
#include <memory>

#include "platform/geometry.h"
#include "platform/window.h"

namespace plat {

// The process's window framework. Construct one on the main thread before any window; it
// prepares the environment (Qt's own high-DPI scaling off, WebEngine's sandbox off as root, GL contexts
// shared), substitutes fonts, sets the 500 ms double-click interval and installs the real message pump, tick
// count and sleep into util/system_hooks.h.
class Application {
public:
    Application(int& argc, char** argv);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Runs the message loop until a quit request; returns its exit code.
    int exec();
    // The main window that owns message boxes without an owner.
    void setMainWindow(const Window& window);
    [[nodiscard]] static Window mainWindow();
    [[nodiscard]] static bool exists();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// While it lives, calls its handler on the UI thread each time the program loses the user: no
// window of the program is active any more, or the pointer left the last of its windows (a press
// outside the program is seen by neither the program's windows nor, on every platform, the
// button state it can read).
class AttentionLossWatch {
public:
    explicit AttentionLossWatch(std::function<void()> handler);
    ~AttentionLossWatch();
    AttentionLossWatch(const AttentionLossWatch&) = delete;
    AttentionLossWatch& operator=(const AttentionLossWatch&) = delete;

private:
    int id_ = 0;
};

// Asks the message loop to end; a request made inside a wait takes effect when the wait returned.
// The program's end counts as asked for at once (RequestProgramEnd, util/system_hooks.h).
void RequestQuit(int exitCode = 0);
[[nodiscard]] bool IsUiThread();

// Environment variable that overrides the measured DPI factor (tests use 1 and 1.5).
constexpr const char* DpiScaleVariable = "QUORELLA_DPI_SCALE";
// Logical DPI of the primary screen / 96, at least 1; measured once.
[[nodiscard]] double DpiScale();
// For tests that render at several factors in one process.
void SetDpiScaleForTesting(double factor);
[[nodiscard]] int DesignToPixels(double length);

[[nodiscard]] Rect ScreenRect(const Window& nearWindow);
// COLOR_BTNFACE and friends are fixed.
[[nodiscard]] ColourRef SystemColour(int index);
constexpr int ColourButtonFace = 15;

}  // namespace plat
