// The main window's resize layout at 1600 x 900 (goal: under 16 ms, one frame).
#include <benchmark/benchmark.h>

#include "bench/bench_environment.h"
#include "bench/window/window_bench_support.h"
#include "util/system_hooks.h"

namespace {

using window_bench::window;

// The whole window, offscreen; its boxes are answered by the dialog seam (bench_environment.h).
rg_ZhuChuangKouLei& Window() {
    if (!window) {
        window_bench::EnsureApplication();
        window = std::make_unique<rg_ZhuChuangKouLei>();
        window->CreateForm();
    }
    return *window;
}

void ResizeClient(rg_ZhuChuangKouLei& w, int width, int height) {
    plat::Window form = w.window();
    const plat::Rect outer = form.windowRect();
    const plat::Rect client = form.clientRect();
    form.moveSize(plat::KeepPosition, plat::KeepPosition, width + outer.width() - client.width(),
                  height + outer.height() - client.height());
}

// Every control moves: each run starts from the layout of a smaller client area. The form's own
// resize notice is unbound, so the timed call is the layout alone (the repaint follows later in
// the message loop, untimed).
void BM_LayoutOnResize1600x900(benchmark::State& state) {
    rg_ZhuChuangKouLei& w = Window();
    w.Resized.unbind();
    for (auto _ : state) {
        state.PauseTiming();
        ResizeClient(w, 1500, 850);
        w.LayoutOnResize(nullptr, 0, 0, 0);
        ResizeClient(w, 1600, 900);
        ProcessPendingMessages();
        state.ResumeTiming();
        w.LayoutOnResize(nullptr, 0, 0, 0);
    }
}
// The median shows the layout's own cost; single runs suffer from a busy machine.
BENCHMARK(BM_LayoutOnResize1600x900)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    // Outlives the window and the framework: its data folder goes last.
    const bench::WindowBenchEnvironment environment;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Before the program's static objects go: WebEngine cannot end inside exit().
    window_bench::EndWindow();
    window_bench::app.reset();
    return 0;
}
