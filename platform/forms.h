#pragma once
#include <functional>

#include "platform/geometry.h"
#include "platform/window.h"

namespace plat {

// The primary screen without the desktop's panels.
[[nodiscard]] Rect WorkArea();
// The same for the screen that shows `nearWindow` (the primary screen for none).
[[nodiscard]] Rect WorkArea(const Window& nearWindow);

// What the desktop's frame adds on each side of a form's client area.
struct FrameMargins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const FrameMargins&, const FrameMargins&) = default;
};

// The frame a new form will get: it is known only once the form is shown in its frame, so a
// caption and a border of the usual size stand in.
[[nodiscard]] FrameMargins ExpectedFormFrame();

// The client rectangle, on the screen, of a form whose client area would be width x height: centred
// on the work area when it fits there with its frame, moved only as far as its frame needs to lie
// inside; in a direction where it does not fit, as large as the work area allows with the frame.
[[nodiscard]] Rect PlaceFormClient(int width, int height, const Rect& workArea, const FrameMargins& frame);
// The same, centred on `around` (an owner's rectangle) instead of the work area.
[[nodiscard]] Rect PlaceFormClient(int width, int height, const Rect& workArea, const FrameMargins& frame,
                                   const Rect& around);

// The frame of a captioned top-level form.
struct FormOptions {
    bool maximiseBox = true;
    bool minimiseBox = true;
    bool systemMenu = true;
    bool resizable = true;
};

// A top-level form with a caption and the given client size, hidden; the desktop adds its frame.
// Esc does not close it; its close box asks the listener's onClosing.
[[nodiscard]] Window CreateCaptionedForm(int clientWidth, int clientHeight, WindowListener* listener,
                                         const FormOptions& options);
// Moves a top-level form so that its client area's top-left corner is at (x, y) on screen.
void MoveFormClientTo(const Window& form, int x, int y);
// On: an Esc that the focused control leaves unused closes the form as its close box does.
void SetCloseOnEsc(const Window& form, bool on);
// An Enter that the focused control leaves unused, where the focus is not in a text that takes
// Enter as a line break, clicks `button` (a window that takes the mouse) as a left click at its
// centre would; an empty window: Enter does nothing special.
void SetDefaultButton(const Window& form, const Window& button);
// The form's first activation has been handled by its owner; the platform will not deliver it.
void MarkFirstActivationDone(const Window& form);
// Closes a form as its close box does (the listener may refuse).
void CloseForm(const Window& form);
// Whether another program destroyed the form's native window: its close (which follows at once)
// cannot keep it, whatever the listener says.
[[nodiscard]] bool FormWindowLost(const Window& form);
// Closes `first`, then every other shown top-level window of the program, each as its close box
// does, so that no box waits on after its program window is gone. Where `first` refused to close
// (the user kept it), nothing else is closed.
void CloseAllForms(const Window& first);

// Catches SIGTERM, SIGINT, SIGHUP, SIGUSR1 and SIGUSR2 from now on, before any framework exists:
// each is kept until WatchProcessSignals hands it on (none of them ends the process meanwhile). The
// signal handler itself only writes to a pipe. Call it first thing in main().
void CatchProcessSignals();
// Runs `onSignal` on the UI thread for the caught signals (CatchProcessSignals, done here when it
// was not), those caught before this call at once, later ones from the message loop. A later call
// replaces the handler. SIGUSR2 is another start's request (AskCopyToComeForward): it brings the
// application's main window forward, when there is one, and in front of it the box the program waits
// on (a modal box, else its last shown topmost box), then answers the asking copy, which brings its
// own box in front of ours in turn; it never reaches `onSignal`.
void WatchProcessSignals(std::function<void(int signalNumber)> onSignal);
// Asks the process `processId` to bring its main window forward, when it runs this very program
// file (whose every copy catches the request from its first moment; any other process is left
// alone). True when the request was sent. Once it came forward it answers, and this program's own
// box (a modal or topmost one shown by then) comes in front of it.
bool AskCopyToComeForward(int processId);
// Runs `task` once when the message loop is first idle.
void RunWhenIdle(std::function<void()> task);

}  // namespace plat
