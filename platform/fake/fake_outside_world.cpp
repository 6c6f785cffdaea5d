/*
 * Implements the scripted OutsideWorld for tests. Construction installs it as the outside world
 * and replaces the sleep hook, and destruction removes both. Each query returns a public field and
 * each action appends a record. Message boxes and popups take answers from the front of their
 * queues before falling back to a default.
 */
#include "platform/fake/fake_outside_world.h"

#include <chrono>
#include <thread>

#include "platform/application.h"
#include "platform/native_widget.h"
#include "platform/timer.h"
#include "util/system_hooks.h"

namespace plat {

FakeOutsideWorld::FakeOutsideWorld() {
    SetOutsideWorld(this);
    // On the UI thread a sleep takes no real time: it advances the active VirtualClock, which
    // fires due timers, or else adds to tick. A negative wait counts as zero both for tick and for
    // a real sleep.
    hooks::SetSleep([this](int milliseconds) {
        if (!IsUiThread()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::max(milliseconds, 0)));
            return;
        }
        if (VirtualClock* clock = detail::ActiveVirtualClock())
            clock->advance(milliseconds);
        else
            tick += std::max(milliseconds, 0);
    });
}

FakeOutsideWorld::~FakeOutsideWorld() {
    // The hook captures this, so it is cleared before the object goes away.
    hooks::SetSleep(nullptr);
    SetOutsideWorld(nullptr);
}

int64_t FakeOutsideWorld::tickCount() {
    return tick;
}
Point FakeOutsideWorld::cursorPos() {
    return cursor;
}
bool FakeOutsideWorld::asyncKeyDown(int virtualKey) {
    return keysDown.count(virtualKey) != 0;
}
void FakeOutsideWorld::setClipboardText(const WideText& text) {
    clipboard = text;
}
WideText FakeOutsideWorld::clipboardText() {
    return clipboard;
}
void FakeOutsideWorld::setClipboardImage(const Bitmap& image) {
    clipboardBitmap = image;
}
Bitmap FakeOutsideWorld::clipboardImage() {
    return clipboardBitmap;
}

int FakeOutsideWorld::messageBox(const WideText& text, const WideText& caption, uint32_t flags,
                                 const Window&) {
    messageBoxes.push_back(MessageBoxCall{text, caption, flags});
    // The callback runs after the call is recorded, so it sees its own call as messageBoxes.back()
    // and can still queue answers before the queue is read. With {6} queued, the first box returns
    // 6 and later ones return defaultMessageBoxAnswer.
    if (onMessageBox) onMessageBox(messageBoxes.back());
    if (messageBoxAnswers.empty()) return defaultMessageBoxAnswer;
    const int answer = messageBoxAnswers.front();
    messageBoxAnswers.pop_front();
    return answer;
}

bool FakeOutsideWorld::openUrl(const WideText& url) {
    openedUrls.push_back(url);
    return openUrlResult;
}

bool FakeOutsideWorld::openLocalPath(const WideText& path) {
    openedPaths.push_back(path);
    return openPathResult;
}

bool FakeOutsideWorld::startProgram(const WideText& program, const std::vector<WideText>& arguments) {
    startedPrograms.push_back(ProgramStart{program, arguments});
    return startProgramResult;
}

int FakeOutsideWorld::trackPopupMenu(const PopupMenu& menu, int topLevelId, Point screen, const Window&) {
    // Records the items the menu gives for topLevelId at this moment; with no queued answer the
    // result is 0.
    popups.push_back(PopupCall{menu.popupItems(topLevelId), topLevelId, screen});
    if (popupAnswers.empty()) return 0;
    const int answer = popupAnswers.front();
    popupAnswers.pop_front();
    return answer;
}

void FakeOutsideWorld::playSound(int resourceId) {
    sounds.push_back(resourceId);
}

}  // namespace plat
