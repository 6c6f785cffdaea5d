// Redrawing an open drop-down list: only the visible rows are drawn, so a long list should cost
// about what a short one with the same visible rows costs (goal: at most 1.5 times).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "bench_application.h"
#include "platform/application.h"
#include "widgets/combo_box.h"

namespace {

// A list of `items` rows in a form tall enough for 20 of them, opened downward and redrawn with a
// hot row.
void BM_RedrawOpenList(benchmark::State& state) {
    EnsureBenchApplication();
    const int itemCount = static_cast<int>(state.range(0));
    plat::Window form = plat::Window::createForm(300, 560, nullptr);
    form.show(true);
    rg_KorvaneZuGeKuang1 combo;
    combo.Numbered = 1;
    combo.Create(form, 10, 10, 260, 28, 1);
    WideText lines;
    for (int i = 0; i < itemCount; ++i)
        lines += (i ? u"\r\n" : u"") + WideText(u"列表项 ") + WideText::number(i);
    combo.SetItemsText(lines);
    combo.ToggleDropDown();
    combo.HotRow = 3;
    for (auto _ : state) combo.Refresh(0);
    state.counters["visibleRows"] = combo.VisibleRowCount();
    combo.Destroy();
    form.destroy();
}
BENCHMARK(BM_RedrawOpenList)->Arg(20)->Arg(500);

}  // namespace
