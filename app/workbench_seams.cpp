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

void InstallWorkbenchSeams(rg_ZhuChuangKouLei& window) {
    plat::WatchProcessSignals([&window](int signalNumber) {
        if (signalNumber == SIGUSR1) {
            writeDump(window);
        } else if (window.WindowExists()) {
            plat::CloseForm(window.window());
        } else {
            plat::RequestQuit(0);
        }
    });
    plat::RunWhenIdle([&window] { writeDump(window); });
}
