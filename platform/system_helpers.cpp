/*
 * Routes the program's system helpers to plat::Outside(): opening addresses, files and programs,
 * message boxes, the clipboard, sounds and key state. The waits poll a flag through
 * WaitPumpingUntil. OpenTarget sends http/https to the browser; otherwise it needs an existing
 * path, which it starts as a program when executable and hands to the desktop when not. Any miss
 * copies the target to the clipboard and shows a message.
 */
#include "platform/system_helpers.h"

#include <sys/stat.h>

#include <QProcess>

#include "platform/application.h"
#include "platform/outside_world.h"
#include "platform/qt_text.h"
#include "util/file_basics.h"
#include "util/system_hooks.h"

namespace {

bool isExecutableFile(const WideText& path) {
    struct stat info {};
    const std::string native = ToFsPath(path).string();
    // Only a regular file with execute permission counts, so a folder, whose execute bit means
    // searchable, goes to the desktop opener instead.
    return ::stat(native.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(native.c_str(), X_OK) == 0;
}

bool startsWithAsciiNoCase(const WideText& text, const char16_t* prefix) {
    const WideText p(prefix);
    return text.size() >= p.size() && text.left(static_cast<int>(p.size())).toLowerAscii() == p;
}

bool isWebAddress(const WideText& target) {
    return startsWithAsciiNoCase(target, u"http://") || startsWithAsciiNoCase(target, u"https://");
}

}  // namespace

void WaitPumpingMessages(const std::atomic<bool>& stopFlag, int64_t milliseconds) {
    WaitPumpingUntil(milliseconds, [&] { return stopFlag.load(); });
}

void WaitPumpingMessages(const bool& stopFlag, int64_t milliseconds) {
    // The volatile read loads the flag anew at each poll rather than reusing a value from before
    // the wait.
    WaitPumpingUntil(milliseconds, [&] { return *static_cast<const volatile bool*>(&stopFlag); });
}

int64_t WaitForFlagPumpingMessages(const std::atomic<int32_t>& flag) {
    // Capped at 10,000 ms; the result is what WaitPumpingUntil returns.
    return WaitPumpingUntil(10'000, [&] { return flag.load() != 0; });
}

int64_t WaitForFlagPumpingMessages(const int32_t& flag) {
    return WaitPumpingUntil(10'000, [&] { return *static_cast<const volatile int32_t*>(&flag) != 0; });
}

bool OpenWithShell(const WideText& target) {
    // A target with a scheme opens only when it is http or https; a path must exist first.
    if (target.indexOf(u"://") >= 0) return isWebAddress(target) && plat::Outside().openUrl(target);
    return !target.empty() && PathExists(target) && plat::Outside().openLocalPath(target);
}

int OpenTarget(const WideText& target, const WideText& parameters) {
    bool opened = false;
    if (target.indexOf(u"://") >= 0) {
        // Only web addresses open; another scheme could start anything the desktop knows.
        if (isWebAddress(target)) {
            WideText address = target;
            address.replaceText(u"://www." + WideText(SearchEngineDomain) + u"/",
                                u"://" + WideText(SearchEngineDomain) + u"/");
            plat::Outside().openUrl(address);
            return 1;
        }
    } else if (!target.empty() && PathExists(target)) {
        // The desktop's opener reports success even for missing files, hence the check above.
        if (isExecutableFile(target)) {
            std::vector<WideText> arguments;
            // splitCommand honours quotes: the parameters -a "b c" give the two arguments -a and b
            // c.
            for (const QString& a : QProcess::splitCommand(plat::detail::ToQString(parameters)))
                arguments.push_back(plat::detail::FromQString(a));
            opened = plat::Outside().startProgram(target, arguments);
        } else {
            opened = plat::Outside().openLocalPath(target);
        }
    }
    if (opened) return 1;
    // Reached also for a non-web scheme and for a missing path.
    SetClipboardText(target);
    ShowMessageBox(u"打开失败：" + target + u"\r\n\r\n已将该地址复制，请手动到" + u"我的电脑" + u"粘贴打开！",
                   plat::message_box::Ok | plat::message_box::IconInformation, InformationCaption);
    return 0;
}

int IsKeyDown(int virtualKey) {
    (void)plat::Outside().asyncKeyDown(virtualKey);
    return plat::Outside().asyncKeyDown(virtualKey) ? 1 : 0;
}

WideText GetProgramFolderWithoutBackslash() {
    WideText folder = GetProgramFolder();
    // Removes one trailing slash: /opt/app/ becomes /opt/app.
    if (!folder.empty() && folder.back() == u'/') folder.pop_back();
    return folder;
}

int ShowMessageBox(const WideText& text, uint32_t flags, const WideText& caption, const plat::Window& owner) {
    return plat::Outside().messageBox(text, caption, flags, owner);
}

int ShowInformation(const WideText& text, const WideText& caption) {
    return ShowMessageBox(text, plat::message_box::IconInformation, caption);
}

void SetClipboardText(const WideText& text) {
    plat::Outside().setClipboardText(text);
}
WideText GetClipboardText() {
    return plat::Outside().clipboardText();
}
void PlayResourceSound(int id) {
    plat::Outside().playSound(id);
}
