// quorella: the workbench.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <thread>

#include "app/start_moments.h"
#include "app/startup.h"
#include "app/system_function_table.h"
#include "app/workbench_seams.h"
#include "platform/application.h"
#include "platform/browser/browser_window.h"
#include "platform/forms.h"
#include "relay/relay_log.h"
#include "upgrade/run_upgrade.h"
#include "upgrade/upgrade_context.h"
#include "util/file_basics.h"
#include "util/globals.h"
#include "util/process_clock.h"
#include "util/system_hooks.h"
#include "util/text_codec.h"
#include "web/http_client.h"
#include "widgets/control_states.h"

namespace {

// On a quiet machine; a test on a busy one lengthens it (EndGuardFactor) as it does its own deadlines,
// and keeps a limit of its own for an end that must be prompt.
constexpr int TeardownLimitMs = 5000;
std::atomic<int64_t> teardownLimitMs{TeardownLimitMs};
// How long the guard waits for its line in the relay log before it ends the process all the same.
constexpr int LogLineWaitMs = 1000;
// The status the guard ends the process with: an orderly end's, or the loop's once it returned.
std::atomic<int> endStatus{0};

// From the moment the end is asked for, whatever still waits gets TeardownLimitMs: the close's own
// waits (a handler the close interrupted), and the browser's teardown, which waits for its loads
// (a file that never answers).
// The guard is the last resort: an end it had to cut short says so, on standard error and in the
// relay log (written where every write of the workbench goes: into the data folder it holds), so
// that a slow end is seen rather than passing for an orderly one. The log's line is written on a
// thread of its own and waited for a moment only: a disk that hangs (what the end may be stuck on)
// never keeps the guard from ending the process.
void guardTheEnd() {
    std::thread([] {
        const int64_t limitMs = teardownLimitMs.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(limitMs));
        std::fprintf(stderr, "quorella: the end's guard ended the process after %lld ms\n",
                     static_cast<long long>(limitMs));
        std::fflush(stderr);
        static std::atomic<bool> logged{false};
        std::thread([limitMs] {
            RelayLogWriter log;
            log.Open();
            log.Write(u"程序结束超过 " + WideText::number(limitMs) + u" 毫秒仍未完成，由结束保护强制结束");
            log.Close();
            logged = true;
        }).detach();
        for (int waited = 0; waited < LogLineWaitMs && !logged; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::_Exit(endStatus.load());
    }).detach();
}

// Signals are caught from before any library's initialisers run, the earliest a program's own code
// can (right after the loader has placed the libraries): a signal in the first moments of the
// start must neither kill the program (SIGUSR1's default) nor end it without its close.
void catchSignalsFirst(int, char**, char**) {
    plat::CatchProcessSignals();
}
[[gnu::used,
  gnu::section(".preinit_array")]] void (*const catchSignalsFirstEntry)(int, char**,
                                                                        char**) = &catchSignalsFirst;

}  // namespace

int main(int argc, char** argv) {
    plat::CatchProcessSignals();  // already done by the pre-init entry; does nothing twice
    // Whoever watches the start sees each of its moments (start_moments.h), the test seam's
    // end at one of them included.
    AddStartMomentListener([](std::string_view moment) {
        std::fprintf(stderr, "quorella: %.*s, %lld ms after start\n", static_cast<int>(moment.size()),
                     moment.data(), static_cast<long long>(MsSinceProcessStart()));
    });
    // Test seams, read before anything is written: a seam set wrongly ends the program at once.
    if (!InstallStartMomentSeam()) return 2;
    teardownLimitMs = static_cast<int64_t>(TeardownLimitMs * EndGuardFactor());
    // A test on a busy machine waits as much longer for the page's answers too: a read the page
    // answers late (the selection that 插入 reads) is otherwise a click that does nothing.
    plat::BrowserWindow::SetScriptWaitScaleForTesting(EndGuardFactor());
    InstallOutOfMemoryHandler();
    HttpGlobalInit();
    hooks::SetEndListener(guardTheEnd);
    plat::Application application(argc, argv);
    // Test seam: the start behaves as if this runtime library were missing.
    if (const char* library = std::getenv("QUORELLA_TEST_MISSING_LIBRARY"))
        SetSystemFunctionOverrideForTesting(library, {});
    // Test seam: the maker's web host (the relay's info file, the banner's news) at another address,
    // so that a test never meets the web host of a relay it did not start.
    if (const char* host = std::getenv("QUORELLA_WEB_HOST"); host && *host)
        MakerWebHostAddress = FromUtf8(host);

    auto startup = std::make_unique<rg_startup_class>();
    startup->SetApplication(&application);
    // The signing key may be configured in the settings, which the start sequence loads.
    CurrentUpgradeContext().settings = &GlobalSettings;
    startup->hooks().handleUpgradeCommandLine = [argc, argv] {
        return HandleUpgradeCommandLine(argc, argv) ? 1 : 0;
    };
    // One line for whoever watches the start: when the article editor could first be used.
    startup->MainWindow.ArticleEditor.SetReadyObserver([&editor = startup->MainWindow.ArticleEditor] {
        std::fprintf(stderr, "quorella: editor ready, %lld ms after start\n",
                     static_cast<long long>(editor.ReadyAtMs()));
    });
    // A finished upgrade saves what a normal close saves before the new program starts.
    SetUpgradeSaveHook([&window = startup->MainWindow] {
        if (window.WindowExists()) window.OnDestroy(&window, 0);
    });
    // The upgrade's new program takes the data folder over once this one has saved.
    CurrentUpgradeContext().releaseDataFolder = [&startup = *startup] { startup.ReleaseDataFolder(); };
    // Signals can come while the first connect or the disclaimer waits inside the start.
    InstallWorkbenchSignals(startup->MainWindow, [&startup = *startup] { startup.RequestEnd(); });
    const int32_t result = startup->RunGuarded();
    // A start that could not lock its data folder ends as a failure, not as a normal end.
    int exitCode = startup->StartRefused() ? 1 : 0;
    if (result != 0 && plat::Application::mainWindow().exists()) {
        InstallWorkbenchSeams(startup->MainWindow);
        exitCode = application.exec();
    }
    // What a close keeps is saved by now. An end that came some other way (a start without a
    // window) is guarded from here.
    endStatus = exitCode;
    RequestProgramEnd();
    // The windows, the editor's browser among them, go before the framework that owns them, and
    // the framework before main() returns: WebEngine cannot end inside exit().
    startup.reset();
    return exitCode;
}
