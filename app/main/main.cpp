// quorella: the workbench.
#include <cstdlib>
#include <memory>

#include "app/startup.h"
#include "app/system_function_table.h"
#include "app/workbench_seams.h"
#include "platform/application.h"
#include "upgrade/run_upgrade.h"
#include "upgrade/upgrade_context.h"
#include "util/globals.h"
#include "widgets/control_states.h"
#include "util/file_basics.h"
#include "web/http_client.h"

int main(int argc, char** argv) {
    InstallOutOfMemoryHandler();
    HttpGlobalInit();
    plat::Application application(argc, argv);
    // Test seam: the start behaves as if this runtime library were missing.
    if (const char* library = std::getenv("QUORELLA_TEST_MISSING_LIBRARY"))
        SetSystemFunctionOverrideForTesting(library, {});

    auto startup = std::make_unique<rg_startup_class>();
    startup->SetApplication(&application);
    // The signing key may be configured in the settings, which the start sequence loads.
    CurrentUpgradeContext().settings = &GlobalSettings;
    startup->hooks().handleUpgradeCommandLine = [argc, argv] {
        return HandleUpgradeCommandLine(argc, argv) ? 1 : 0;
    };
    // A finished upgrade saves what a normal close saves before the new program starts.
    SetUpgradeSaveHook([&window = startup->MainWindow] {
        if (window.WindowExists()) window.OnDestroy(&window, 0);
    });
    // Signals can come while the first connect or the disclaimer waits inside the start.
    InstallWorkbenchSignals(startup->MainWindow, [&startup = *startup] { startup.RequestEnd(); });
    const int32_t result = startup->RunGuarded();
    if (result == 0 || !plat::Application::mainWindow().exists()) return 0;
    InstallWorkbenchSeams(startup->MainWindow);
    const int exitCode = application.exec();
    // The windows go before the framework that owns them.
    startup.reset();
    return exitCode;
}
