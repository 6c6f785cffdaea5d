// The article editor in its real page: how long the page takes to become usable, and what a
// 1 MB article costs to read and write through the editor against a bare read of the edit frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/browser/editor_bench_support.h"
#include "editor/editor_page_script.h"
#include "util/text_codec.h"

namespace {

using editor_bench::ensureApplication;
using editor_bench::pumpUntil;
using editor_bench::ReadyEditor;

void createToReady(benchmark::State& state) {
    ensureApplication();
    for (auto _ : state) {
        ReadyEditor e;
        if (!e.ready) state.SkipWithError("page never ready");
    }
}

// The first page of the process also starts WebEngine itself.
void BM_EditorReadyCold(benchmark::State& state) {
    createToReady(state);
}
BENCHMARK(BM_EditorReadyCold)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EditorReadyWarm(benchmark::State& state) {
    createToReady(state);
}
BENCHMARK(BM_EditorReadyWarm)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// About 1 MB of article: paragraphs of mixed Chinese and Latin text.
WideText megabyteArticle() {
    WideText html;
    const WideText paragraph = u"<p>　　这是一段用于测量的正文，包含 some Latin words 和标点符号。</p>";
    while (html.size() < 1024 * 1024) html += paragraph;
    return html;
}

std::unique_ptr<ReadyEditor> editorHoldingArticle;

ReadyEditor& editorWithArticle() {
    if (!editorHoldingArticle) {
        ensureApplication();
        auto made = std::make_unique<ReadyEditor>();
        made->editor.SetHtml(megabyteArticle());
        // A large replacement outlives the script wait; the page finishes it in the background.
        pumpUntil([&made] { return made->editor.GetHtml().value_or(WideText{}).length() > 1024 * 1024; },
                  30000);
        editorHoldingArticle = std::move(made);
    }
    return *editorHoldingArticle;
}

void BM_GetHtml1MB(benchmark::State& state) {
    ReadyEditor& e = editorWithArticle();
    for (auto _ : state) {
        const std::optional<WideText> html = e.editor.GetHtml();
        if (!html) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(html);
    }
}
BENCHMARK(BM_GetHtml1MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the browser alone needs to hand 1 MB of the edit frame over.
void BM_BareInnerHtml1MB(benchmark::State& state) {
    ReadyEditor& e = editorWithArticle();
    const WideText script = u"document.querySelector('.ke-edit-iframe').contentDocument.body.innerHTML;";
    for (auto _ : state) {
        const WideText json = e.editor.Browser.runScript(script);
        if (json.isEmpty()) state.SkipWithError("no answer");
        benchmark::DoNotOptimize(json.data());
    }
}
BENCHMARK(BM_BareInnerHtml1MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// A set, then a round trip that queues behind it, so that the page's work is counted.
void BM_SetHtml1MB(benchmark::State& state) {
    ReadyEditor& e = editorWithArticle();
    const WideText article = megabyteArticle();
    for (auto _ : state) {
        e.editor.SetHtml(article);
        pumpUntil([&e] { return !e.editor.Browser.runScript(u"1;").isEmpty(); }, 30000);
    }
}
BENCHMARK(BM_SetHtml1MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// One telling of the article, as a change makes the page tell it; its time inside the page, in ms.
const WideText TellArticleTimed =
    u"korvaneTelling.changed = true; var from = performance.now(); korvaneTellArticle(); "
    u"performance.now() - from;";

// The page's time for one telling of an article of about `state.range(0)` code units, each one
// after `beforeEach` ran in the page (untimed; nothing when empty).
void TellArticle(benchmark::State& state, const WideText& beforeEach) {
    ensureApplication();
    ReadyEditor e;
    if (!e.ready) return state.SkipWithError("page never ready");
    const WideText article = editor_bench::Article(static_cast<size_t>(state.range(0)));
    e.editor.SetHtml(article);
    pumpUntil([&e] { return !e.editor.Browser.runScript(u"1;").isEmpty(); }, 30000);
    for (auto _ : state) {
        if (!beforeEach.isEmpty()) (void)e.editor.Browser.runScript(beforeEach, 30000);
        const WideText ms = e.editor.Browser.runScript(TellArticleTimed, 30000);
        if (ms.isEmpty()) return state.SkipWithError("no answer");
        state.SetIterationTime(std::stod(ToUtf8(ms)) / 1000.0);
    }
    state.counters["undo_steps"] =
        std::stod("0" + ToUtf8(e.editor.Browser.runScript(u"editor._undoStack.length;", 30000)));
    state.counters["units"] = static_cast<double>(article.size());
}

// What a telling of the article (the page tells the program its article once the user paused)
// holds up the page for: typing waits that long when it resumes at that moment. The time is the
// page's own, taken inside the page. Articles of 200 paragraphs (about 37,000 code units) and of
// about 1 MB and 2.6 MB.
void BM_TellArticle(benchmark::State& state) {
    TellArticle(state, {});
}
BENCHMARK(BM_TellArticle)
    ->Arg(200 * 185)
    ->Arg(1024 * 1024)
    ->Arg(2'600'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same telling with the undo step that typing deferred to it (KindEditor's, after a change
// larger than its smallest step): both take the article's HTML, which typing pays for at once.
// Typed text at the article's end, as KindEditor's keys leave it: a step waits for the telling.
void BM_TellArticleWithUndoStep(benchmark::State& state) {
    TellArticle(state,
                u"var last = editor.edit.doc.body.lastElementChild; "
                u"last.appendChild(editor.edit.doc.createTextNode('" +
                    WideText(60, u'a') +
                    u"')); editor.cmd.range.selectNodeContents(last).collapse(false); "
                    u"editor.cmd.select(); korvaneUndoStepWaits = true; true;");
}
BENCHMARK(BM_TellArticleWithUndoStep)
    ->Arg(200 * 185)
    ->Arg(1024 * 1024)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Before the program's static objects go: WebEngine cannot end inside exit().
    editorHoldingArticle.reset();
    editor_bench::app.reset();
    return 0;
}
