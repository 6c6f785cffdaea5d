// The main window's resize layout at 1600 x 900 (goal: under 16 ms, one frame).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "app/main_window.h"
#include "bench/bench_environment.h"
#include "platform/application.h"
#include "relay/relay_address.h"
#include "util/system_hooks.h"

namespace {

// The whole window, offscreen; its boxes are answered by the dialog seam (bench_environment.h) and
// the relay is not reached (port 9 on loopback refuses at once).
// Torn down by main(), in the order WebEngine needs: the window with its browser, then the application.
std::unique_ptr<plat::Application> app;
std::unique_ptr<rg_ZhuChuangKouLei> window;

rg_ZhuChuangKouLei& Window() {
    if (!window) {
        static int argc = 1;
        static char name[] = "quorella_window_bench";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<plat::Application>(argc, argv);
        SetRelayTestOverride(9, u"http://127.0.0.1:9/qxr.txt");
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
    window.reset();
    app.reset();
    return 0;
}
