#pragma once
// What the editor's benchmarks share: the application (torn down by main() in the order WebEngine
// needs: the editors with their browsers first, then the application), message pumping, and an
// editor whose page is ready.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "bench/bench_environment.h"
#include "editor/web_page_editor.h"
#include "platform/application.h"
#include "util/system_hooks.h"

namespace editor_bench {

inline std::unique_ptr<plat::Application> app;

inline void ensureApplication() {
    if (app) return;
    setenv("QT_QPA_PLATFORM", bench::OffscreenPlatform(), 0);
    static int argc = 1;
    static char name[] = "quorella_editor_bench";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<plat::Application>(argc, argv);
}

inline bool pumpUntil(const std::function<bool()>& condition, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        ProcessPendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A form with an editor whose page is ready.
struct ReadyEditor {
    plat::Window form = plat::Window::createForm(900, 500, nullptr);
    rg_KorvaneWangYeBianJiQiLei editor;
    bool ready = false;

    ReadyEditor() {
        form.show(true);
        editor.Create(form, 0, 0, -1, -1, 7);
        ready = pumpUntil([this] { return editor.ReadyFlag == 1; }, 30000);
    }
    ~ReadyEditor() {
        editor.Destroy();
        form.destroy();
    }
};

}  // namespace editor_bench
