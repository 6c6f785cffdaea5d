#pragma once
// What the main window's benchmarks share: the application and the one main window of the process
// (a benchmark that needs a window of its own on its own data folder ends the other first). Torn
// down by main(), in the order WebEngine needs: the window with its browser, then the application.
#include <memory>

#include "app/main_window.h"
#include "platform/application.h"
#include "relay/relay_address.h"

namespace window_bench {

inline std::unique_ptr<plat::Application> app;
inline std::unique_ptr<rg_ZhuChuangKouLei> window;

// The application; the relay is not reached (port 9 on loopback refuses at once).
inline void EnsureApplication() {
    if (app) return;
    static int argc = 1;
    static char name[] = "quorella_window_bench";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<plat::Application>(argc, argv);
    SetRelayTestOverride(9, u"http://127.0.0.1:9/qxr.txt");
}

inline void EndWindow() {
    if (window) window->Destroy();
    window.reset();
}

}  // namespace window_bench
