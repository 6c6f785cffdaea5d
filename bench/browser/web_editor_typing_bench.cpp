// Typing into the article editor's real page against a bare editable page in the same browser
// engine holding the same HTML, side by side in one run: how long a key takes until the page has
// painted it (a 200-paragraph article, where the page's telling of its article runs between the
// keys, and a 1 MB article), and what the close's read of the article costs right after typing into
// the 1 MB article against the same read at rest.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWebEngineView>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/browser/editor_bench_support.h"
#include "platform/browser/browser_window.h"
#include "util/text_codec.h"

namespace {

using editor_bench::Article;
using editor_bench::CaretToTheEnd;
using editor_bench::Clock;
using editor_bench::ensureApplication;
using editor_bench::KeyedPage;
using editor_bench::OneMegabyte;
using editor_bench::pumpUntil;
using editor_bench::ReadyEditor;
using editor_bench::TwoHundredParagraphs;
using editor_bench::WatchPaints;

// A bare editable page in a browser window of the same kind and size, holding `html`.
struct BarePage {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quorella_bare_editable_" + std::to_string(::getpid()));
    plat::Window form = plat::Window::createForm(900, 500, nullptr);
    plat::BrowserWindow browser;
    bool ready = false;

    BarePage(const WideText& html, int width, int height) {
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "bare.html", std::ios::binary)
            << "<!doctype html><html><head><meta charset=\"utf-8\"><style>body { font-family: sans-serif; "
               "font-size: 12px; }</style></head><body contenteditable=\"true\">"
            << ToUtf8(html) << "</body></html>";
        form.show(true);
        browser.create(form, 0, 0, width, height, 1, plat::style::Visible, nullptr);
        bool loaded = false;
        browser.setLoadFinishedHandler([&loaded](bool) { loaded = true; });
        browser.navigateToFile(FromUtf8((folder / "bare.html").string()));
        ready = pumpUntil([&loaded] { return loaded; }, 60000);
        browser.setLoadFinishedHandler(nullptr);
    }
    ~BarePage() {
        browser.window().destroy();
        form.destroy();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// The page holding `units` of article, the bare page beside it; keys `intervalMs` apart go to one
// page and then the other in blocks of ten, each key's key-to-paint taken alone. The iteration's
// time is the editor's mean over its block; the counters give both pages' mean and worst key and the editor's
// ratio to the bare page.
void KeyToPaint(benchmark::State& state, size_t units, int intervalMs) {
    ensureApplication();
    ReadyEditor e;
    if (!e.ready) return state.SkipWithError("page never ready");
    const WideText article = Article(units);
    e.editor.SetHtml(article);
    pumpUntil([&e] { return !e.editor.Browser.runScript(u"1;", 60000).isEmpty(); }, 60000);
    const plat::Rect area = e.editor.Browser.window().clientRect();
    BarePage bare(article, area.right - area.left, area.bottom - area.top);
    if (!bare.ready) return state.SkipWithError("bare page never loaded");

    KeyedPage editorPage, barePage;
    editorPage.watch(e.editor.Browser);
    barePage.watch(bare.browser);
    if (!editorPage.input || !barePage.input) return state.SkipWithError("no input widget");
    barePage.focus(false);
    if (!CaretToTheEnd(e.editor, editorPage)) return state.SkipWithError("the caret never reached the end");
    (void)e.editor.Browser.runScript(WatchPaints(u"editor.edit.doc", u"editor.edit.win"));
    editorPage.focus(false);
    barePage.focus(true);
    (void)bare.browser.runScript(
        u"document.body.focus(); var r = document.createRange(); "
        u"r.selectNodeContents(document.body.lastElementChild); r.collapse(false); "
        u"getSelection().removeAllRanges(); getSelection().addRange(r); " +
        WatchPaints(u"document", u"window"));

    const auto typeOne = [intervalMs](KeyedPage& page) {
        const auto next = Clock::now() + std::chrono::milliseconds(intervalMs);
        const size_t before = page.keyToPaintMs.size();
        page.key();
        pumpUntil([&] { return page.keyToPaintMs.size() > before; }, 60000);
        while (Clock::now() < next) {
            ProcessPendingMessages();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return page.keyToPaintMs.size() > before ? page.keyToPaintMs.back() : 60000.0;
    };
    // Blocks of ten keys, one page after the other.
    constexpr int BlockKeys = 10;
    for (auto _ : state) {
        barePage.focus(true);
        for (int k = 0; k < BlockKeys; ++k) (void)typeOne(barePage);
        barePage.focus(false);
        editorPage.focus(true);
        double editorMs = 0;
        for (int k = 0; k < BlockKeys; ++k) editorMs += typeOne(editorPage);
        editorPage.focus(false);
        state.SetIterationTime(editorMs / BlockKeys / 1000.0);
    }
    const auto mean = [](const std::vector<double>& v) {
        double sum = 0;
        for (double x : v) sum += x;
        return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
    };
    const auto worst = [](const std::vector<double>& v) {
        return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
    };
    // Each key reached its page as typing: the article's last paragraph ends with them.
    const WideText typed = WideText::number(static_cast<int64_t>(state.iterations()) * BlockKeys);
    const WideText count = u".lastElementChild.textContent.replace(/[^a]/g, '').length;";
    const WideText inEditor = e.editor.Browser.runScript(u"editor.edit.doc.body" + count, 60000);
    const WideText inBare = bare.browser.runScript(u"document.body" + count, 60000);
    if (inEditor != typed || inBare != typed)
        state.SkipWithError(("keys lost: " + ToUtf8(typed) + " typed, the editor holds " + ToUtf8(inEditor) +
                             ", the bare page " + ToUtf8(inBare))
                                .c_str());
    state.counters["editor_mean_ms"] = mean(editorPage.keyToPaintMs);
    state.counters["bare_mean_ms"] = mean(barePage.keyToPaintMs);
    state.counters["editor_worst_ms"] = worst(editorPage.keyToPaintMs);
    state.counters["bare_worst_ms"] = worst(barePage.keyToPaintMs);
    state.counters["worst_over_bare_ms"] = worst(editorPage.keyToPaintMs) - worst(barePage.keyToPaintMs);
    // The longest time the page went without painting a key, against the bare page's.
    state.counters["ratio_worst"] =
        worst(editorPage.keyToPaintMs) / std::max(0.001, worst(barePage.keyToPaintMs));
    state.counters["ratio_mean"] =
        mean(editorPage.keyToPaintMs) / std::max(0.001, mean(barePage.keyToPaintMs));
    state.counters["units"] = static_cast<double>(article.size());
    // The console observers go before the pages they watch.
    e.editor.Browser.setConsoleObserver(nullptr);
    bare.browser.setConsoleObserver(nullptr);
}

// Keys 100 ms apart for 10 s: the page tells its article about once a second meanwhile.
void BM_KeyToPaint200Paragraphs(benchmark::State& state) {
    KeyToPaint(state, TwoHundredParagraphs, 100);
}
BENCHMARK(BM_KeyToPaint200Paragraphs)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Keys 150 ms apart, as in steady typing.
void BM_KeyToPaint1MB(benchmark::State& state) {
    KeyToPaint(state, OneMegabyte, 150);
}
BENCHMARK(BM_KeyToPaint1MB)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);

// The close's read of the 1 MB article (GetHtmlForSave) right after 20 keys 150 ms apart, against
// the same read with nothing typed before it (arg 0).
void BM_SaveReadAfterTyping1MB(benchmark::State& state) {
    ensureApplication();
    ReadyEditor e;
    if (!e.ready) return state.SkipWithError("page never ready");
    e.editor.SetHtml(Article(OneMegabyte));
    pumpUntil([&e] { return !e.editor.Browser.runScript(u"1;", 60000).isEmpty(); }, 60000);
    KeyedPage page;
    page.watch(e.editor.Browser);
    if (!page.input) return state.SkipWithError("no input widget");
    if (!CaretToTheEnd(e.editor, page)) return state.SkipWithError("the caret never reached the end");
    const int keys = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        for (int k = 0; k < keys; ++k) {
            page.key();
            const auto next = Clock::now() + std::chrono::milliseconds(150);
            while (Clock::now() < next) {
                ProcessPendingMessages();
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        }
        state.ResumeTiming();
        if (!e.editor.GetHtmlForSave()) state.SkipWithError("read failed");
    }
    e.editor.Browser.setConsoleObserver(nullptr);
}
BENCHMARK(BM_SaveReadAfterTyping1MB)
    ->Arg(0)
    ->Arg(20)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
