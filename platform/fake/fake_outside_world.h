#pragma once
#include <deque>
#include <functional>
#include <set>
#include <vector>

#include "platform/outside_world.h"
#include "platform/popup_menu.h"

namespace plat {

// A scripted outside world for tests; installs itself for its lifetime. Every call is recorded;
// answers come from the public fields (queues are used first, then the default answer).
// Time is virtual too: a sleep on the UI thread (as in WaitPumpingMessages) does not sleep but
// moves `tick` on, or advances the running VirtualClock, which fires the timers that fall due.
// Other threads sleep for real.
class FakeOutsideWorld : public OutsideWorld {
public:
    FakeOutsideWorld();
    ~FakeOutsideWorld() override;

    struct MessageBoxCall {
        WideText text;
        WideText caption;
        uint32_t flags = 0;
    };
    struct PopupCall {
        std::vector<PopupMenu::Item> items;  // the popup's items as shown
        int topLevelId = 0;
        Point screen;
    };
    struct ProgramStart {
        WideText program;
        std::vector<WideText> arguments;
    };

    // Answers.
    int64_t tick = 1'000'000;  // used when no VirtualClock runs
    Point cursor;
    std::set<int> keysDown;
    WideText clipboard;
    Bitmap clipboardBitmap;
    std::deque<int> messageBoxAnswers;
    int defaultMessageBoxAnswer = 1;
    std::function<void(const MessageBoxCall&)> onMessageBox;  // runs inside the "modal" box
    std::deque<int> popupAnswers;
    bool openUrlResult = true;
    bool openPathResult = true;
    bool startProgramResult = true;

    // Records.
    std::vector<MessageBoxCall> messageBoxes;
    std::vector<PopupCall> popups;
    std::vector<WideText> openedUrls;
    std::vector<WideText> openedPaths;
    std::vector<ProgramStart> startedPrograms;
    std::vector<int> sounds;

    int64_t tickCount() override;
    Point cursorPos() override;
    bool asyncKeyDown(int virtualKey) override;
    void setClipboardText(const WideText& text) override;
    WideText clipboardText() override;
    void setClipboardImage(const Bitmap& image) override;
    Bitmap clipboardImage() override;
    int messageBox(const WideText& text, const WideText& caption, uint32_t flags,
                   const Window& owner) override;
    bool openUrl(const WideText& url) override;
    bool openLocalPath(const WideText& path) override;
    bool startProgram(const WideText& program, const std::vector<WideText>& arguments) override;
    int trackPopupMenu(const PopupMenu& menu, int topLevelId, Point screen, const Window& owner) override;
    void playSound(int resourceId) override;
};

}  // namespace plat
