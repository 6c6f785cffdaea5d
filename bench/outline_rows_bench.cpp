// Laying out the outline rows of the main window: 500 rows, goal under 16 ms (one frame).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "app/main_window.h"
#include "platform/application.h"

namespace {

void ensureApplication() {
    static std::unique_ptr<plat::Application> app = []() -> std::unique_ptr<plat::Application> {
        if (plat::Application::exists()) return nullptr;
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "quorella_bench";
        static char* argv[] = {name, nullptr};
        return std::make_unique<plat::Application>(argc, argv);
    }();
}

void BM_LayoutOutlineRows(benchmark::State& state) {
    ensureApplication();
    auto window = std::make_unique<rg_ZhuChuangKouLei>();
    if (!window->CreateForm()) {
        state.SkipWithError("main window not created");
        return;
    }
    window->OutlineScrollBox.window().show(true);
    const int rows = static_cast<int>(state.range(0));
    for (int i = 0; i < rows; ++i) window->SetOutlineRow(i, i % 5 == 4 ? u"-" : u"", 1 + i % 4, -1);
    // The scroll box alternates between two widths, so every row really moves.
    plat::Window box = window->OutlineScrollBox.window();
    const int width = box.windowRect().width();
    const int height = box.windowRect().height();
    bool wide = false;
    for (auto _ : state) {
        state.PauseTiming();
        wide = !wide;
        box.moveSize(plat::KeepPosition, plat::KeepPosition, width + (wide ? 40 : 0), height);
        state.ResumeTiming();
        window->LayoutOutlineRows();
    }
    window->Destroy();
}
BENCHMARK(BM_LayoutOutlineRows)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
