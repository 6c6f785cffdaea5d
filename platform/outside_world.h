#pragma once
#include <cstdint>

#include "platform/bitmap.h"
#include "platform/geometry.h"
#include "platform/window.h"
#include "util/wide_text.h"

namespace plat {

class PopupMenu;

// Win32 message box flags and results.
namespace message_box {
constexpr uint32_t Ok = 0x0;
constexpr uint32_t OkCancel = 0x1;
constexpr uint32_t YesNoCancel = 0x3;
constexpr uint32_t YesNo = 0x4;
constexpr uint32_t IconError = 0x10;
constexpr uint32_t IconQuestion = 0x20;
constexpr uint32_t IconWarning = 0x30;
constexpr uint32_t IconInformation = 0x40;
// Kept above every window, as the input boxes are: a box of a start that has no window of its own.
constexpr uint32_t Topmost = 0x40000;
constexpr int IdOk = 1;
constexpr int IdCancel = 2;
constexpr int IdYes = 6;
constexpr int IdNo = 7;
}  // namespace message_box

// Everything the program reads from or does to the world outside its own windows. The real one
// talks to the desktop; tests install a fake (platform/fake/, library platform_fake, which no
// program links) to control every answer.
class OutsideWorld {
public:
    virtual ~OutsideWorld() = default;

    [[nodiscard]] virtual int64_t tickCount() = 0;
    [[nodiscard]] virtual Point cursorPos() = 0;
    // Mouse buttons (vk::LeftButton ...) and keys by virtual-key code.
    [[nodiscard]] virtual bool asyncKeyDown(int virtualKey) = 0;

    virtual void setClipboardText(const WideText& text) = 0;
    [[nodiscard]] virtual WideText clipboardText() = 0;
    // An empty image empties the clipboard.
    virtual void setClipboardImage(const Bitmap& image) = 0;
    [[nodiscard]] virtual Bitmap clipboardImage() = 0;

    virtual int messageBox(const WideText& text, const WideText& caption, uint32_t flags,
                           const Window& owner) = 0;

    // An http or https address in the desktop's browser.
    virtual bool openUrl(const WideText& url) = 0;
    // An existing local file or folder with the desktop's handler.
    virtual bool openLocalPath(const WideText& path) = 0;
    // A program with an argument list, never through a shell.
    virtual bool startProgram(const WideText& program, const std::vector<WideText>& arguments) = 0;

    // The chosen command id, 0 when nothing was chosen.
    virtual int trackPopupMenu(const PopupMenu& menu, int topLevelId, Point screen, const Window& owner) = 0;

    virtual void playSound(int resourceId) = 0;
};

// The installed outside world (the real one unless a fake is installed).
[[nodiscard]] OutsideWorld& Outside();
// Installs a fake; nullptr restores the real one. The caller keeps ownership.
void SetOutsideWorld(OutsideWorld* world);

}  // namespace plat
