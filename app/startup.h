#pragma once
#include <cstdint>
#include <functional>

#include "app/main_window.h"
#include "platform/application.h"
#include "util/data_folder_names.h"
#include "util/folder_lock.h"

// The program's application object: it owns the main window object and runs the start sequence.
class rg_startup_class : public ObjectBase {
public:
    QUORELLA_HAND_WRITTEN_OBJECT(rg_startup_class)

    // What the start reads from or does to the process; tests replace single entries.
    struct Hooks {
        std::function<bool()> debuggerPresent;
        // Non-zero: this process was a step of a self-upgrade and is done.
        std::function<int32_t()> handleUpgradeCommandLine;
        std::function<int64_t()> nowSeconds;
        // Ends the process after an escaped error (normal C runtime exit, clean-ups run).
        std::function<void(int exitCode)> exitProcess;
    };

    rg_startup_class();
    rg_startup_class(const rg_startup_class&) = delete;
    rg_startup_class& operator=(const rg_startup_class&) = delete;
    ~rg_startup_class() override;

    // The framework's entry: the start sequence, inside a catch-all unless a debugger is attached.
    // An escaped error is shown in a box and ends the process with exit code -1.
    int32_t RunGuarded();
    // 1 after every orderly end, with or without a main window.
    int32_t RunStartSequence();

    // Asked to end (a signal) before the main window exists: the start goes no further.
    void RequestEnd() { endRequested_ = true; }

    // Lets the data folder go for the program that follows this one (an upgrade's).
    void ReleaseDataFolder() { folderLock_.Release(); }
    [[nodiscard]] bool HoldsDataFolder() const { return folderLock_.Held(); }
    // The start ended because the data folder could not be locked: an end that is no normal one.
    [[nodiscard]] bool StartRefused() const { return startRefused_; }

    [[nodiscard]] Hooks& hooks() { return hooks_; }
    // The framework whose main window the created form becomes; none in tests.
    void SetApplication(plat::Application* application) { application_ = application; }

    rg_ZhuChuangKouLei MainWindow;

private:
    Hooks hooks_;
    // Held once the start guard passed, until the process ends or an upgrade lets it go.
    FolderLock folderLock_;
    plat::Application* application_ = nullptr;
    bool endRequested_ = false;
    bool startRefused_ = false;
};
