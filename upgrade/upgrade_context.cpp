/*
 * Keeps one process-wide UpgradeContext that the upgrade code reads and the start-up or tests fill
 * in. Its folder and file name fall back to the platform's values while left empty, and the
 * process exit goes through its hook when one is set.
 */
#include "upgrade/upgrade_context.h"

#include <cstdio>
#include <cstdlib>

#include "util/file_basics.h"

WideText UpgradeContext::folder() const {
    return programFolder.isEmpty() ? GetProgramFolder() : programFolder;
}

WideText UpgradeContext::fileName() const {
    return programFileName.isEmpty() ? GetProgramFileName() : programFileName;
}

UpgradeContext& CurrentUpgradeContext() {
    static UpgradeContext context;
    return context;
}

void SetUpgradeSaveHook(std::function<void()> saveState) {
    CurrentUpgradeContext().saveState = std::move(saveState);
}

void EndProcessForUpgrade(int exitCode) {
    const UpgradeContext& context = CurrentUpgradeContext();
    if (context.endProcess) {
        context.endProcess(exitCode);
        return;
    }
    std::fflush(nullptr);
    // Stdio is flushed first because _Exit runs no atexit handlers or destructors and does not
    // flush open streams.
    std::_Exit(exitCode);
}
