#include "app/workbench_seams.h"

#include <csignal>
#include <cstdlib>

#include "platform/application.h"
#include "platform/forms.h"
#include "util/text_codec.h"

namespace {

void writeDump(rg_ZhuChuangKouLei& window) {
    const char* prefix = std::getenv(plat::UiDumpVariable);
    if (!prefix || !*prefix || !window.WindowExists()) return;
    plat::WriteUiDump(FromUtf8(prefix), window.window(), window.UiDumpEntries());
}

}  // namespace

void InstallWorkbenchSignals(rg_ZhuChuangKouLei& window, std::function<void()> endStart) {
    plat::WatchProcessSignals([&window, endStart = std::move(endStart)](int signalNumber) {
        if (signalNumber == SIGUSR1) {
            writeDump(window);
        } else if (window.WindowExists()) {
            // A box waiting inside the start (the disclaimer) would keep the program running.
            plat::CloseAllForms(window.window());
        } else {
            if (endStart) endStart();
            plat::RequestQuit(0);
        }
    });
}

void InstallWorkbenchSeams(rg_ZhuChuangKouLei& window) {
    plat::RunWhenIdle([&window] { writeDump(window); });
}
