#pragma once
#include <atomic>
#include <cstdint>

#include "platform/window.h"
#include "util/containers.h"
#include "util/wide_text.h"

// Message pumping, waits and the program's system helpers. All may be called on any thread;
// message dispatching happens on the UI thread only, other threads just sleep.

// ProcessPendingMessages() (util/system_hooks.h) dispatches the UI thread's waiting messages once
// a plat::Application exists; a quit request stays pending.

// Waits `milliseconds` (returns at once for 0 or less), dispatching messages every 10 ms; ends
// early when stopFlag becomes true.
void WaitPumpingMessages(const std::atomic<bool>& stopFlag, int64_t milliseconds);
void WaitPumpingMessages(const bool& stopFlag, int64_t milliseconds);
// Waits until flag is non-zero, at most 10,000 ms; the elapsed milliseconds.
int64_t WaitForFlagPumpingMessages(const std::atomic<int32_t>& flag);
int64_t WaitForFlagPumpingMessages(const int32_t& flag);

// Opens a web address (http/https only), an existing file or folder, or starts a program with
// the parameters as its argument list. 1 when opened; 0 after a failure, which puts the target on
// the clipboard and tells the user.
int OpenTarget(const WideText& target, const WideText& parameters);
// An http/https address in the browser, or an existing file or folder with the desktop's handler.
bool OpenWithShell(const WideText& target);
// The search engine address whose "www." label OpenTarget drops.
constexpr const char16_t* SearchEngineDomain = u"baidu.com";

// 1 when the key (virtual-key code) is down, else 0.
int IsKeyDown(int virtualKey);
[[nodiscard]] WideText GetProgramFolderWithoutBackslash();

// The caption of the program's information and question boxes.
inline const WideText InformationCaption = u"信息:";
// The button pressed: 1 OK, 2 Cancel, 6 Yes, 7 No.
int ShowMessageBox(const WideText& text, uint32_t flags, const WideText& caption,
                   const plat::Window& owner = {});
// An information box with the information icon, owned by no window.
int ShowInformation(const WideText& text, const WideText& caption = InformationCaption);
void SetClipboardText(const WideText& text);
[[nodiscard]] WideText GetClipboardText();

// The program's signals: the WAVE resources the creation steps and the picture run play.
enum Sound : int {
    SoundStillRunning = 524,     // the button of a step that is still running was clicked again
    SoundFailure = 525,          // goes with a failure message
    SoundFinished = 526,         // a creation step or a picture run has finished
    SoundPictureInserted = 527,  // a picture was inserted and more are planned
};

// Plays a WAVE resource (a Sound) asynchronously, cutting off a sound already playing; silent
// without an audio device or for a missing resource.
void PlayResourceSound(int id);

// The executable paths of the running processes that can be read, with their ids (parallel).
int ListProcessPaths(TextArray& paths, IntArray* ids = nullptr);
bool EnumerateProcessIds(IntArray& ids);
[[nodiscard]] WideText GetProcessImagePath(int processId);
[[nodiscard]] bool IsDebuggerPresent();
