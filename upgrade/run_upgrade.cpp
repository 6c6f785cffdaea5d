#include "upgrade/run_upgrade.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/outside_world.h"
#include "platform/system_helpers.h"
#include "upgrade/upgrade_context.h"
#include "upgrade/upgrade_files.h"
#include "upgrade/upgrade_names.h"
#include "upgrade/upgrade_signature.h"
#include "upgrade/upgrade_window.h"
#include "util/data_folder_names.h"
#include "util/file_basics.h"
#include "util/files_and_folders.h"
#include "util/globals.h"
#include "util/path_helpers.h"
#include "util/system_hooks.h"
#include "util/text_codec.h"

namespace {

constexpr uint32_t InfoBox = plat::message_box::Ok | plat::message_box::IconInformation;
constexpr int HandOverWaitMs = 1000;
constexpr int CopyDeletionRounds = 5;
constexpr int OtherCopiesPollMs = 100;

namespace fs = std::filesystem;

bool isFolder(const WideText& path) {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(ToFsPath(path), ec));
}

bool isRegularFile(const WideText& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(ToFsPath(path), ec));
}

std::vector<int> otherCopies(const WideText& ownPath) {
    TextArray paths;
    IntArray ids;
    ListProcessPaths(paths, &ids);
    const int ownId = static_cast<int>(::getpid());
    std::vector<int> others;
    for (size_t i = 0; i < paths.size() && i < ids.size(); ++i)
        if (paths[i] == ownPath && ids[i] != ownId) others.push_back(ids[i]);
    return others;
}

// Other copies are asked to close the normal way first, as their close box does, so they save
// their work; only what has not ended after the grace time is killed.
void endOtherCopies(const WideText& ownPath, const WideText& productName, int64_t graceMs) {
    if (otherCopies(ownPath).empty()) return;
    ShowMessageBox(
        u"准备升级的时候发现本程序存在多开！点击确定按钮后，将自动结束所有多开的本程序，请检查多开程序中的内"
        u"容已经保存好再确定",
        InfoBox, productName);
    std::vector<int> others = otherCopies(ownPath);
    for (int id : others) {
        ProcessPendingMessages();
        ::kill(static_cast<pid_t>(id), SIGTERM);
    }
    const int64_t start = GetTickCountMs();
    while (!others.empty() && GetTickCountMs() - start < graceMs) {
        WaitPumpingMessages(false, OtherCopiesPollMs);
        const std::vector<int> running = otherCopies(ownPath);
        std::erase_if(others,
                      [&](int id) { return std::find(running.begin(), running.end(), id) == running.end(); });
    }
    for (int id : others) ::kill(static_cast<pid_t>(id), SIGKILL);
    WaitPumpingMessages(false, HandOverWaitMs);
}

// The edition's own names replace the maker's in the unpacked files. The packaged folder carries
// the same name as the program file it holds, so the folder is renamed first and the program
// file then inside it (or at the top when the archive has no folder).
bool applyEditionNames(const UpgradeNames& names, const WideText& productName, const WideText& editionName) {
    const WideText makerName = WideText(DefaultMakerPrefix) + MakerProductJoiner + productName;
    const WideText editionProgram = editionName + MakerProductJoiner + productName;
    WideText folder = names.upgradeFolder;
    if (isFolder(names.upgradeFolder + makerName)) {
        if (!MoveFileReplacing(names.upgradeFolder + makerName, names.upgradeFolder + editionProgram, true))
            return false;
        folder = names.upgradeFolder + editionProgram + u"/";
    }
    if (!isRegularFile(folder + makerName)) return false;
    return MoveFileReplacing(folder + makerName, folder + editionProgram + ProgramFileExtension, false);
}

// The packaged folder's content moves up into the upgrade folder; it is renamed out of the way
// first, because the program file it holds has the folder's own name.
bool unpackPackagedFolder(const UpgradeNames& names) {
    if (!isFolder(names.packagedFolder)) return true;
    const WideText moved = names.upgradeFolder + u".packaged-" + WideText::number(::getpid());
    if (!MoveFileReplacing(names.packagedFolder, moved, true)) return false;
    return MergeFolderInto(moved, names.upgradeFolder);
}

// The archive's program replaces the running program's own file, whatever its name.
bool takeOwnName(const UpgradeNames& names) {
    const WideText packaged = names.upgradeFolder + names.newProgramName;
    if (!isRegularFile(packaged)) return true;
    const WideText own = names.upgradeFolder + names.ownProgramName;
    if (packaged != own && !ReplaceFileWith(packaged, own)) return false;
    std::error_code ec;
    fs::permissions(ToFsPath(own), fs::perms(0755), fs::perm_options::replace, ec);
    return !ec;
}

const WideText SelfDownloadText = u"请在接下来弹出的浏览器页面自己下载新版本，直接解压覆盖！";

void openDownloadPage(const WideText& downloadPage, const WideText& homePage) {
    if (!BrandEditionName.isEmpty())
        OpenTarget(EnsureUrlScheme(BrandWebsite), {});
    else if (!downloadPage.isEmpty())
        OpenTarget(EnsureUrlScheme(downloadPage), {});
    else
        OpenTarget(homePage, {});
}

void offerDownloadPage(const WideText& productName, const WideText& downloadPage, const WideText& homePage) {
    ShowMessageBox(u"升级失败！" + SelfDownloadText, InfoBox, productName);
    openDownloadPage(downloadPage, homePage);
}

}  // namespace

int32_t RunUpgrade(const WideText& downloadAddress, const WideText& downloadPageAddress,
                   const WideText& homePageAddress, const WideText& productName) {
    const UpgradeContext& context = CurrentUpgradeContext();
    const WideText folder = context.folder();
    const WideText ownName = context.fileName();

    // Without a usable key nothing could ever be verified: the offer is not taken at all, and the
    // user learns that this build has upgrades off, not that some signature failed.
    if (!ConfiguredUpgradeKey(context.settings)) {
        const WideText why = UpgradeKeyGiven(context.settings) ? u"升级签名公钥的设置格式不正确"
                                                               : u"此版本没有配置升级签名公钥";
        ShowMessageBox(why + u"，在线升级已关闭，本次不升级。" + SelfDownloadText, InfoBox,
                       productName.isEmpty() ? WideText(DefaultUpgradeProductName) : productName);
        openDownloadPage(downloadPageAddress, homePageAddress);
        return 0;
    }

    rg_KorvaneZaiXianShengJiChuangKouLei window;
    window.programFolder = folder;
    window.programFileName = ownName;
    if (!productName.isEmpty()) window.productName = productName;
    window.downloadAddress = downloadAddress;
    window.ShowModal();
    // The program's end came meanwhile (a logout, the close box): no box, no page, no new program
    // started. The upgrade stays undone for a later start to find.
    if (ProgramEndRequested()) return 0;
    bool succeeded = window.succeeded != 0;

    const UpgradeNames names =
        MakeUpgradeNames(folder, ownName, window.upgradeFolderName, window.productName, BrandEditionName);
    if (succeeded && !BrandEditionName.isEmpty())
        succeeded = applyEditionNames(names, window.productName, BrandEditionName);
    if (succeeded) succeeded = unpackPackagedFolder(names) && takeOwnName(names);
    if (!succeeded) {
        offerDownloadPage(window.productName, downloadPageAddress, homePageAddress);
        return 0;
    }

    bool copied = CopyExecutableFile(names.ownProgram, names.upgradeCopy);
    if (!copied && !PathExists(folder)) {
        CreateFolderPath(folder);
        copied = CopyExecutableFile(names.ownProgram, names.upgradeCopy);
    }
    if (!copied) {
        ShowMessageBox(u"创建升级自身程序失败！请检查是否被杀毒拦截", InfoBox, InformationCaption);
        return 0;
    }
    // Only an upgrade that is verified and about to be applied ends the other copies.
    endOtherCopies(names.ownProgram, productName, context.otherCopiesGraceMs);
    // Unlike a plain exit, the upgrade keeps the user's work: the state is saved as a close saves it.
    if (context.saveState) context.saveState();
    if (context.releaseDataFolder) context.releaseDataFolder();
    plat::Outside().startProgram(names.upgradeCopy, UpgradeCommandLine(1, names.upgradeFolder, ownName));
    EndProcessForUpgrade(0);
    return 0;
}

bool HandleUpgradeCommandLine(const std::vector<WideText>& arguments) {
    if (arguments.size() < 2) return false;
    const int64_t mode = arguments[0].toInt64();
    const UpgradeContext& context = CurrentUpgradeContext();
    const WideText folder = context.folder();
    const WideText ownName = context.fileName();
    if (mode == 1) {
        const WideText& upgradeFolder = arguments[1];
        WideText program = arguments.size() >= 3 ? arguments[2] : ownName;
        if (arguments.size() < 3) program.replaceText(UpgradeCopyPrefix, u"", 1);
        WaitPumpingMessages(false, HandOverWaitMs);
        // The program folder is also the default data folder: what the archive holds under the
        // names of the user's files never replaces them.
        std::vector<WideText> dropped;
        const bool merged = MergeFolderInto(upgradeFolder, folder, IsUsersDataFolderEntry, &dropped);
        for (const WideText& name : dropped)
            std::fprintf(stderr,
                         "quorella: upgrade: %s left as it is in the program folder; the archive's copy "
                         "was dropped\n",
                         ToUtf8(name).c_str());
        if (merged)
            plat::Outside().startProgram(folder + program, UpgradeCommandLine(2, folder + ownName));
        else
            ShowMessageBox(u"已成功下载并解压，但是自动覆盖旧版本时失败，请检查杀毒拦截，手动下载新版本覆盖!",
                           InfoBox, InformationCaption);
        return true;
    }
    if (mode == 2) {
        const WideText& copy = arguments[1];
        for (int round = 0; round < CopyDeletionRounds; ++round) {
            WaitPumpingMessages(false, HandOverWaitMs);
            if (copy.isEmpty() || !PathExists(copy)) break;
            std::error_code ec;
            if (fs::remove(ToFsPath(copy), ec) && !ec) break;
        }
    }
    return false;
}

bool HandleUpgradeCommandLine(int argc, const char* const* argv) {
    std::vector<WideText> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(FromUtf8(argv[i]));
    return HandleUpgradeCommandLine(arguments);
}
