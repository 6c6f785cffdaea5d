#include "windows/relay_push.h"

#include <memory>

#include "platform/forms.h"
#include "platform/outside_world.h"
#include "platform/system_helpers.h"
#include "relay/relay_frame.h"
#include "upgrade/run_upgrade.h"
#include "upgrade/upgrade_context.h"
#include "util/system_hooks.h"
#include "widgets/control_states.h"
#include "windows/relay_holder.h"

namespace box = plat::message_box;

WideText ShownPushedText(const WideText& text) {
    if (text.length() <= PushedTextShownChars) return text;
    int end = PushedTextShownChars;
    // A surrogate pair is never split.
    if (const char16_t last = text[static_cast<size_t>(end - 1)]; last >= 0xD800 && last <= 0xDBFF) --end;
    return text.left(end) + PushedTextCutMark;
}

void RelayHolder::OnPush(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message != RelayPushMessage) return;
    ByteBuffer frame;
    {
        const std::unique_ptr<ByteBuffer> packet(reinterpret_cast<ByteBuffer*>(lParam));
        if (packet) frame = std::move(*packet);
    }
    const auto type = static_cast<uint32_t>(wParam);

    if (type == RelayNoticePush) {
        if (frame.size() < RelayNoticeHeaderBytes) return;
        Connection.WriteLog(
            DecodeFrameText(frame.data() + RelayNoticeHeaderBytes, frame.size() - RelayNoticeHeaderBytes));
        return;
    }
    if (type != RelayVersionPush) return;
    // The boxes and the upgrade window below dispatch messages while they are open. A push they
    // dispatch opens no box of its own: the newest one waits and is handled once the open one is
    // done, unless it announces exactly what was just answered.
    if (versionPushBusy_) {
        waitingVersionPush_ = std::move(frame);
        return;
    }
    versionPushBusy_ = true;
    HandleVersionPush(frame);
    while (waitingVersionPush_ && controlsWindow_.exists()) {
        ByteBuffer next = std::move(*waitingVersionPush_);
        waitingVersionPush_.reset();
        if (next == frame) continue;
        frame = std::move(next);
        HandleVersionPush(frame);
    }
    waitingVersionPush_.reset();
    versionPushBusy_ = false;
}

void RelayHolder::HandleVersionPush(const ByteBuffer& frame) {
    const auto version = DecodeVersionPush(frame.data(), frame.size());
    if (!version || version->version <= OwnVersionNumber) return;
    if (version->address.isEmpty()) {
        ShowMessageBox(MissingUpgradeAddressText, box::Ok | box::IconInformation, InformationCaption);
        return;
    }
    // Read when it is used: the banner may learn its address while a box is open.
    const auto homePage = [this] { return HomePageSource ? HomePageSource() : WideText(); };

    bool forced = false;
    if (version->askFlag != 0) {
        if (ShowMessageBox(UpgradeOfferText + UpgradeNotesHeading + ShownPushedText(version->notes),
                           box::YesNo, u"程序升级") != box::IdYes)
            return;
    } else if (GlobalSettings.GetValue(UpgradeControlSection, ForcedUpgradeVersionKey, {}) ==
               OwnVersionNumberText) {
        // The last forced upgrade never started the new version: send the user to the home page
        // instead of trying again.
        GlobalSettings.SetValue(UpgradeControlSection, ForcedUpgradeVersionKey, {});
        GlobalSettings.Save();
        plat::Window focused = plat::Window::focusWindow();
        ShowMessageBox(ForcedUpgradeFailedText, box::Ok, InformationCaption, controlsWindow_);
        if (focused.exists()) focused.setFocus();
        OpenTarget(homePage(), {});
        // The program ends as a close ends it: the main window's destroy handler stops this
        // session and saves the window state and the settings first.
        const plat::Window mainWindow = controlsWindow_.topLevel();
        if (mainWindow.exists() && !(mainWindow == controlsWindow_)) {
            plat::CloseForm(mainWindow);
            // The user kept the window because its article could not be read or saved: ending
            // now would lose it.
            if (mainWindow.exists() && mainWindow.isVisible()) return;
        }
        EndProcessForUpgrade(0);
        return;
    } else {
        GlobalSettings.SetValue(UpgradeControlSection, ForcedUpgradeVersionKey, OwnVersionNumberText);
        GlobalSettings.Save();
        forced = true;
    }
    RunUpgrade(version->address, {}, homePage(), UpgradeProductName);
    // A returning upgrade failed and has told the user so: it is no longer pending, and the next
    // start must not take it for one that never started the new version. One that the program's
    // end cut short told nothing and did not finish: its mark stays.
    if (forced && !ProgramEndRequested()) {
        GlobalSettings.SetValue(UpgradeControlSection, ForcedUpgradeVersionKey, {});
        GlobalSettings.Save();
    }
}
