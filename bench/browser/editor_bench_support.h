#pragma once
// What the editor's benchmarks share: the application (torn down by main() in the order WebEngine
// needs: the editors with their browsers first, then the application), and an editor whose page is
// ready; with keyed_page.h's message pumping, articles and pages that take keys.
#include <cstdlib>
#include <memory>

#include "bench/bench_environment.h"
#include "bench/browser/keyed_page.h"
#include "editor/web_page_editor.h"
#include "platform/application.h"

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
