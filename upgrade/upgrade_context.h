#pragma once
#include <cstdint>
#include <functional>

#include "util/wide_text.h"

class rg_KorvaneNeiCunPeiZhiJiLei;

// What the upgrade takes from the running program. Tests and the start-up replace parts of it.
struct UpgradeContext {
    // Empty: GetProgramFolder() (with its trailing "/") and GetProgramFileName().
    WideText programFolder;
    WideText programFileName;
    // The program's settings (GlobalSettings), where the signing key may be configured; null
    // leaves only the compiled-in key.
    const rg_KorvaneNeiCunPeiZhiJiLei* settings = nullptr;
    // Saves the program's state as a normal close does; the main window registers it. Runs once
    // a successful upgrade has made its copy, before the copy is started.
    std::function<void()> saveState;
    // Lets the data folder go once the state is saved, before the copy starts, so that the new
    // program it starts finds the folder free while this one is still ending.
    std::function<void()> releaseDataFolder;
    // How long other copies of the program get to close the normal way before they are killed.
    int64_t otherCopiesGraceMs = 20'000;
    // Ends the process at once with the exit code; empty: the process ends without unwinding.
    std::function<void(int)> endProcess;

    [[nodiscard]] WideText folder() const;
    [[nodiscard]] WideText fileName() const;
};

[[nodiscard]] UpgradeContext& CurrentUpgradeContext();
// The main window's save hook (see UpgradeContext::saveState).
void SetUpgradeSaveHook(std::function<void()> saveState);
// Ends the process through the context's exit.
void EndProcessForUpgrade(int exitCode);
