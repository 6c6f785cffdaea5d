// The outline rows of the main window: building and first painting the rows of an outline answer
// (5,000 lines: no block of the UI thread over 1 s, at most 50 KiB per row; 500 lines: under
// 100 ms), and laying out 500 rows that move (under 16 ms, one frame). Each has a baseline in the
// same run: as many rows of plain Qt widgets (a line edit and two plain squares per row), built,
// painted and moved the same way, so the ratio says what the controls add to Qt's own cost.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/main_window.h"
#include "bench_application.h"
#include "creation/outline.h"
#include "platform/application.h"
#include "platform/deferred_paint.h"
#include "relay/relay_address.h"
#include "util/system_hooks.h"

namespace {

// The process's resident memory in KiB.
double residentKiB() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * 4.0;
}

// The longest time between two turns of the event loop while it lives: a zero timer fires on
// every turn, so a gap between its shots is time the UI thread spent without looking at input.
class LoopGapMeter {
public:
    LoopGapMeter() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { turn(); });
        timer_.start(0);
        clock_.start();
    }
    // Lets the loop turn once more, so the last block is counted too.
    double longestMs() {
        ProcessPendingMessages();
        turn();
        return static_cast<double>(longestNs_) / 1e6;
    }

private:
    void turn() {
        const qint64 now = clock_.nsecsElapsed();
        longestNs_ = std::max(longestNs_, now - lastNs_);
        lastNs_ = now;
    }
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastNs_ = 0;
    qint64 longestNs_ = 0;
};

// Paints whatever waits to be painted, as the event loop does after a change.
void paintNow() {
    for (int i = 0; i < 3; ++i) {
        QApplication::sendPostedEvents();
        ProcessPendingMessages();
    }
}

// An outline answer of `lines` lines, half headings and half descriptions, as marked lines.
TextArray markedLines(int lines) {
    WideText answer = u"# 春天";
    for (int i = 0; i < lines; ++i)
        answer += (i % 2 == 0 ? WideText(u"\n## 标题") : WideText(u"\n- 说明")) + WideText::number(i);
    return ParseOutlineAnswer(answer, u"春天", true);
}

// The whole main window; its boxes are answered by the dialog seam (bench_environment.h) and the
// relay is not reached (port 9 on loopback refuses at once), whatever runs on this machine.
std::unique_ptr<rg_ZhuChuangKouLei> openWindow(benchmark::State& state) {
    EnsureBenchApplication();
    SetRelayTestOverride(9, u"http://127.0.0.1:9/qxr.txt");
    auto window = std::make_unique<rg_ZhuChuangKouLei>();
    if (!window->CreateForm()) {
        state.SkipWithError("main window not created");
        return nullptr;
    }
    window->OutlineScrollBox.window().show(true);
    paintNow();
    // The editor's page loads meanwhile; once ready it takes its first article, work that belongs
    // to the start and not to the rows.
    QElapsedTimer waited;
    waited.start();
    while (window->ArticleEditor.ReadyAtMs() < 0 && waited.elapsed() < 30000) ProcessPendingMessages();
    paintNow();
    return window;
}

void BM_BuildOutlineRows(benchmark::State& state) {
    auto window = openWindow(state);
    if (!window) return;
    const int rows = static_cast<int>(state.range(0));
    const TextArray lines = markedLines(rows);
    // The first build pays once for fonts and icons.
    window->BuildOutlineRows(markedLines(20));
    paintNow();
    window->BuildOutlineRows({});
    paintNow();
    double longestBlockMs = 0;
    double kibPerRow = 0;
    int paintedRows = 0;
    bool first = true;
    for (auto _ : state) {
        const double before = residentKiB();
        LoopGapMeter meter;
        window->BuildOutlineRows(lines);
        paintNow();
        state.PauseTiming();
        longestBlockMs = std::max(longestBlockMs, meter.longestMs());
        // Freed rows are reused by the next round: only the first says what a row costs.
        if (first) kibPerRow = (residentKiB() - before) / rows;
        first = false;
        if (window->OutlineValueBoxes.count() != rows) state.SkipWithError("rows missing");
        paintedRows = 0;
        for (int i = 0; i < rows; ++i)
            paintedRows += plat::HasBuffer(window->OutlineValueBoxes.get(i)->face()) ? 1 : 0;
        window->BuildOutlineRows({});
        paintNow();
        state.ResumeTiming();
    }
    state.counters["longest_block_ms"] = longestBlockMs;
    state.counters["KiB_per_row"] = kibPerRow;
    state.counters["painted_rows"] = paintedRows;
    window->Destroy();
    paintNow();
}
BENCHMARK(BM_BuildOutlineRows)->Arg(500)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildOutlineRows)->Arg(5000)->Iterations(2)->Unit(benchmark::kMillisecond);

// The baseline: rows of plain Qt widgets in a container scrolled by a smaller viewport.
struct BareRows {
    std::unique_ptr<QWidget> top;
    QWidget* container = nullptr;
    std::vector<QWidget*> widgets;

    static constexpr int Height = 30;
    static constexpr int Step = 35;

    BareRows() {
        top = std::make_unique<QWidget>();
        top->resize(1320, 720);
        auto* viewport = new QWidget(top.get());
        viewport->setGeometry(300, 100, 900, 500);
        container = new QWidget(viewport);
        top->show();
    }
    void build(int rows) {
        container->setGeometry(0, 0, 900, rows * Step);
        for (int i = 0; i < rows; ++i) {
            auto* edit = new QLineEdit(container);
            edit->setText(QStringLiteral("标题%1").arg(i));
            edit->setGeometry((i % 4) * 30, i * Step, 800 - (i % 4) * 30, Height);
            widgets.push_back(edit);
            for (int b = 0; b < 2; ++b) {
                auto* square = new QWidget(container);
                square->setAutoFillBackground(true);
                square->setGeometry(800 + b * Height, i * Step, Height, Height);
                widgets.push_back(square);
            }
        }
        for (QWidget* w : widgets) w->show();
    }
    void move(int dx) {
        for (QWidget* w : widgets) w->setGeometry(w->x(), w->y(), std::max(0, w->width() + dx), w->height());
    }
    void clear() {
        for (QWidget* w : widgets) delete w;
        widgets.clear();
    }
};

void BM_BareQtRows(benchmark::State& state) {
    EnsureBenchApplication();
    const int rows = static_cast<int>(state.range(0));
    BareRows bare;
    paintNow();
    double longestBlockMs = 0;
    double kibPerRow = 0;
    bool first = true;
    for (auto _ : state) {
        const double before = residentKiB();
        LoopGapMeter meter;
        bare.build(rows);
        paintNow();
        state.PauseTiming();
        longestBlockMs = std::max(longestBlockMs, meter.longestMs());
        if (first) kibPerRow = (residentKiB() - before) / rows;
        first = false;
        bare.clear();
        paintNow();
        state.ResumeTiming();
    }
    state.counters["longest_block_ms"] = longestBlockMs;
    state.counters["KiB_per_row"] = kibPerRow;
}
BENCHMARK(BM_BareQtRows)->Arg(500)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareQtRows)->Arg(5000)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_LayoutOutlineRows(benchmark::State& state) {
    auto window = openWindow(state);
    if (!window) return;
    const int rows = static_cast<int>(state.range(0));
    for (int i = 0; i < rows; ++i) window->SetOutlineRow(i, i % 5 == 4 ? u"-" : u"", 1 + i % 4, -1);
    paintNow();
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
        paintNow();
    }
    window->Destroy();
    paintNow();
}
BENCHMARK(BM_LayoutOutlineRows)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_BareQtRowsMove(benchmark::State& state) {
    EnsureBenchApplication();
    BareRows bare;
    bare.build(static_cast<int>(state.range(0)));
    paintNow();
    int dx = 40;
    for (auto _ : state) {
        dx = -dx;
        bare.move(dx);
        paintNow();
    }
}
BENCHMARK(BM_BareQtRowsMove)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
