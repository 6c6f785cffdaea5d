// quorella: the workbench.
#include <cstdlib>
#include <memory>

#include "app/startup.h"
#include "app/system_function_table.h"
#include "app/workbench_seams.h"
#include "platform/application.h"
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
    const int32_t result = startup->RunGuarded();
    if (result == 0 || !plat::Application::mainWindow().exists()) return 0;
    InstallWorkbenchSeams(startup->MainWindow);
    const int exitCode = application.exec();
    // The windows go before the framework that owns them.
    startup.reset();
    return exitCode;
}
