#include "app/workbench_seams.h"

#include <csignal>
#include <cstdlib>
#include <string>

#include "app/start_moments.h"
#include "platform/application.h"
#include "platform/forms.h"
#include "util/system_hooks.h"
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
            window.CloseForEndSignal();
        } else {
            if (endStart) endStart();
            plat::RequestQuit(0);
        }
    });
}

void InstallWorkbenchSeams(rg_ZhuChuangKouLei& window) {
    plat::RunWhenIdle([&window] { writeDump(window); });
}

void InstallStartMomentSeam() {
    const char* setting = std::getenv("QUORELLA_TEST_END_AT");
    if (!setting || !*setting) return;
    const std::string text = setting;
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) return;
    const int signalNumber = std::atoi(text.c_str() + colon + 1);
    AddStartMomentListener([wanted = text.substr(0, colon), signalNumber](std::string_view moment) {
        if (moment != wanted || signalNumber <= 0) return;
        std::raise(signalNumber);
        // Handled here, as inside a wait at this point: the signal arrives through the message loop.
        constexpr int HandledWithinMs = 10'000;
        WaitPumpingUntil(HandledWithinMs, [] { return ProgramEndRequested(); });
    });
}
