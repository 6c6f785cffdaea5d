#include "app/startup.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/program_texts.h"
#include "app/start_guard.h"
#include "app/start_moments.h"
#include "app/system_function_table.h"
#include "platform/application.h"
#include "platform/forms.h"
#include "platform/outside_world.h"
#include "platform/system_helpers.h"
#include "util/file_basics.h"
#include "util/globals.h"
#include "util/safe_file_write.h"
#include "util/text_codec.h"
#include "widgets/control_states.h"

rg_startup_class::rg_startup_class() {
    hooks_.debuggerPresent = [] { return IsDebuggerPresent(); };
    // main() hands the process's arguments over; without them no start is an upgrade step.
    hooks_.handleUpgradeCommandLine = [] { return 0; };
    hooks_.nowSeconds = [] { return static_cast<int64_t>(std::time(nullptr)); };
    hooks_.exitProcess = [](int exitCode) { std::exit(exitCode); };
}

rg_startup_class::~rg_startup_class() = default;

int32_t rg_startup_class::RunGuarded() {
    if (hooks_.debuggerPresent()) return RunStartSequence();
    constexpr uint32_t flags = plat::message_box::Ok | plat::message_box::IconError;
    try {
        return RunStartSequence();
    } catch (const RuntimeError& error) {
        ShowMessageBox(u"俘获到异常,代码值为: " + FromUtf8(std::to_string(error.code())) + u", 描述为: " +
                           error.description(),
                       flags, u"运行时异常", plat::Window{});
    } catch (...) {
        ShowMessageBox(u"程序在运行时抛出了未被管理的异常", flags, u"运行时异常", plat::Window{});
    }
    hooks_.exitProcess(-1);
    return 0;
}

int32_t rg_startup_class::RunStartSequence() {
    // A missing runtime library or function ends here with a RuntimeError.
    ResolveSystemFunctionTable();
    // A self-upgrade step has done its work.
    if (hooks_.handleUpgradeCommandLine() != 0) return 1;
    const WideText dataFolder = GetDataFolder();
    const WideText stampPath = dataFolder + LastStartStampName;
    // One workbench per data folder, or the one that ends last writes its old state over the
    // other's. Taken before anything is written: a start that finds the folder in use writes
    // nothing there, the stamp included. The lock is also what tells a double-click from a start
    // after a crash: a start that holds the folder goes on whatever the stamp says, since no other
    // start of the folder runs (a killed one let it go with its process).
    switch (folderLock_.Acquire(dataFolder)) {
        case FolderLock::Outcome::Held:
            // Every save goes into the folder locked here, never into one put under its path later.
            folderLock_.TakeWrites();
            break;
        case FolderLock::Outcome::InUse:
            // The second start of a double-click, with the first running: as quiet as it always was.
            if (!StartStampPasses(stampPath, hooks_.nowSeconds())) return 1;
            // The other comes forward now, with the box it may wait on (kept on top, as the
            // disclaimer is); this start's box then shows in front of everything, its own too.
            plat::AskCopyToComeForward(folderLock_.HolderProcessId());
            ShowMessageBox(
                FolderInUseText(dataFolder),
                plat::message_box::Ok | plat::message_box::IconInformation | plat::message_box::Topmost,
                InformationCaption, plat::Window{});
            return 1;
        case FolderLock::Outcome::Refused:
            // A lock this start could not take is no lock skipped: it ends as a start in use does.
            ShowMessageBox(FolderNotLockedText(dataFolder, folderLock_.Problem()),
                           plat::message_box::Ok | plat::message_box::IconError, InformationCaption,
                           plat::Window{});
            startRefused_ = true;
            return 1;
        case FolderLock::Outcome::NoLocking:
            // Nothing can tell whether another start runs: the stamp alone keeps a double-click to
            // one workbench, as it did before the lock.
            if (!StartStampPasses(stampPath, hooks_.nowSeconds())) return 1;
            // The start goes on without the guard, and says so.
            std::fprintf(stderr,
                         "quorella: the data folder %s cannot be locked on its file system (%s); "
                         "a second workbench on it is not stopped\n",
                         ToUtf8(dataFolder).c_str(), ToUtf8(folderLock_.Problem()).c_str());
            break;
    }
    RenewStartStamp(stampPath, hooks_.nowSeconds());
    // Before the window: the banner brands this text when it is created.
    AboutText = BuildAboutText(MakerWebHostAddress);
    // A missing, unreadable or damaged file gives empty settings (the window tells which, and a
    // damaged one is copied first). What a killed save left half written is removed first; the
    // files it was meant to replace are whole.
    RemoveStaleTemporaryFiles(dataFolder);
    RemoveStaleTemporaryFiles(dataFolder + LongValuesFolderName);
    GlobalSettings.Load(dataFolder + SettingsFileName);
    ReachStartMoment("settings-loaded");
    if (endRequested_) return 1;
    // A close during the start (the first connect, a box) ends the program as a later one does:
    // its waits on the network end with it.
    if (application_) {
        MainWindow.SetQuitOnDestroy(true);
        // The main window from the moment it exists: a second start's request to come forward may
        // come while this start still waits (the disclaimer, the first connect).
        MainWindow.SetWhenMade(
            [application = application_](const plat::Window& window) { application->setMainWindow(window); });
    }
    // Binding, builder, created handler, shown, first activation.
    MainWindow.CreateForm();
    return 1;
}

bool rg_startup_class::equals(const ObjectBase& other) const {
    return &other == this;
}
std::unique_ptr<ObjectBase> rg_startup_class::clone() const {
    return nullptr;
}
bool rg_startup_class::assignFrom(const ObjectBase& other) {
    return &other == this;
}
void rg_startup_class::resetToDefault() {}
std::string rg_startup_class::debugText() const {
    return "rg_startup_class{" + MainWindow.debugText() + "}";
}
void rg_startup_class::save(ObjectStream& stream) const {
    MainWindow.save(stream);
}
void rg_startup_class::load(ObjectStream& stream) {
    MainWindow.load(stream);
}
