// The colour chooser's grid: a full drawing served from the spectrum cache against one drawing
// all 900 cells, and one hover step (two cells redrawn) against a full drawing. Goal: at least
// 10x in both.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "bench_application.h"
#include "platform/application.h"
#include "platform/window.h"
#include "widgets/colour_chooser.h"
#include "widgets/colour_helpers.h"
#include "widgets/spectrum_cache.h"

namespace {

using Chooser = rg_KorvaneYanSeXuanZeChuangKouLei;

// One shown chooser for the whole run, offscreen, next to a form of its own.
Chooser& sharedChooser() {
    struct Shared {
        plat::Window anchor;
        Chooser chooser;
    };
    static Shared* shared = [] {
        EnsureBenchApplication();
        auto* made = new Shared{plat::Window::createForm(100, 30, nullptr), {}};
        made->anchor.show(true);
        AtBenchEnd([made] {
            made->chooser.form().destroy();
            made->anchor.destroy();
            delete made;
        });
        return made;
    }();
    if (!shared->chooser.form().exists()) shared->chooser.ShowNextTo(shared->anchor, -1);
    return shared->chooser;
}

int32_t gridKey(Chooser& chooser) {
    const plat::Rect r = chooser.form().windowRect();
    return MakeLong(r.width(), r.height());
}

// A point in the gap left of the first cell: no cell hovered, so full drawings draw no highlight.
void leaveGrid(Chooser& chooser) {
    chooser.DrawGrid(0, 0);
}

void BM_ColourGridFromCache(benchmark::State& state) {
    Chooser& chooser = sharedChooser();
    leaveGrid(chooser);
    chooser.DrawGrid(-1, 0);
    for (auto _ : state) chooser.DrawGrid(-1, 0);
}
BENCHMARK(BM_ColourGridFromCache)->Unit(benchmark::kMicrosecond);

void BM_ColourGridAllCells(benchmark::State& state) {
    Chooser& chooser = sharedChooser();
    leaveGrid(chooser);
    const int32_t key = gridKey(chooser);
    for (auto _ : state) {
        SpectrumBitmapCache().erase(key);
        chooser.DrawGrid(-1, 0);
    }
}
BENCHMARK(BM_ColourGridAllCells)->Unit(benchmark::kMicrosecond);

// Between two neighbouring cells: each step covers the old cell, draws it plainly and draws the
// new one enlarged, and puts the new values into the fields.
void BM_ColourGridHoverStep(benchmark::State& state) {
    Chooser& chooser = sharedChooser();
    const plat::Rect a = chooser.CellRect(10, 10);
    const plat::Rect b = chooser.CellRect(10, 11);
    bool toB = true;
    for (auto _ : state) {
        const plat::Rect& r = toB ? b : a;
        chooser.DrawGrid((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        toB = !toB;
    }
    leaveGrid(chooser);
}
BENCHMARK(BM_ColourGridHoverStep)->Unit(benchmark::kMicrosecond);

}  // namespace
