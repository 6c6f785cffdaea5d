// How much typing a SIGKILL loses in a long article: the whole workbench on a stored article,
// keys typed into its page at a typist's pace, and the stored article watched on the disk. A SIGKILL
// ends the page with the program, so what it leaves is what the article file holds at that moment
// (the keeper renames each write into place). A kill just before a write lands loses every key from
// the first one the file lacks: the benchmark takes that time at each write (and at the end), and
// reports the worst, from the key and from the moment the page painted it, with where the time went
// (key to the page's telling, telling to the disk).
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/browser/keyed_page.h"
#include "bench/window/window_bench_support.h"
#include "util/text_codec.h"
#include "widgets/control_states.h"

namespace {

using editor_bench::Clock;
using editor_bench::KeyedPage;
using editor_bench::pumpUntil;
using window_bench::window;

constexpr const char* ArticleFile = "ini/[开始创作]文章内容";

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// How many typed keys a text holds: the benchmark types "a", which the article holds nowhere else.
size_t TypedIn(std::u16string_view text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), u'a'));
}

// The article file as the disk holds it: a new write (renamed into place) changes its identity.
struct StoredArticle {
    std::string path;
    struct stat seen {};
    size_t typed = 0;

    // True when a write landed since the last look; `typed` then holds its keys.
    bool changed() {
        struct stat now {};
        if (::stat(path.c_str(), &now) != 0) return false;
        if (now.st_ino == seen.st_ino && now.st_size == seen.st_size &&
            now.st_mtim.tv_sec == seen.st_mtim.tv_sec && now.st_mtim.tv_nsec == seen.st_mtim.tv_nsec)
            return false;
        seen = now;
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        typed = TypedIn(FromUtf16LeBytes(bytes));
        return true;
    }
};

// The workbench on a data folder of its own holding an article of about `units` code units; keys
// `intervalMs` apart for `seconds` at the article's end, then up to 20 s for the last ones to be kept.
void KeptWhileTyping(benchmark::State& state, size_t units, int intervalMs, int seconds) {
    window_bench::EndWindow();
    window_bench::EnsureApplication();
    const char* parent = std::getenv("QUORELLA_DATA_DIR");
    const std::string outer = parent ? parent : "";
    const std::filesystem::path folder =
        std::filesystem::path(outer.empty() ? std::filesystem::temp_directory_path().string() : outer) /
        ("kept-" + std::to_string(units) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "ini");
    const WideText article = editor_bench::Article(units);
    std::ofstream(folder / ArticleFile, std::ios::binary) << ToUtf16LeBytes(article);
    std::ofstream(folder / "软件配置.ini", std::ios::binary)
        << "\xFF\xFE" + ToUtf16LeBytes(u"[免责声明]\r\n已显示=真\r\n");
    ::setenv("QUORELLA_DATA_DIR", folder.c_str(), 1);
    GlobalSettings = rg_KorvaneMFCZuJianPeiZhiLei();
    GlobalSettings.Load(FromUtf8((folder / "软件配置.ini").string()));
    window = std::make_unique<rg_ZhuChuangKouLei>();
    window->CreateForm();
    rg_KorvaneWangYeBianJiQiLei& editor = window->ArticleEditor;
    const auto end = [&] {
        editor.Browser.setConsoleObserver(nullptr);
        window_bench::EndWindow();
        GlobalSettings = rg_KorvaneMFCZuJianPeiZhiLei();
        if (parent) ::setenv("QUORELLA_DATA_DIR", outer.c_str(), 1);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    };
    if (!pumpUntil([&] { return editor.ReadyFlag == 1; }, 60000)) {
        end();
        return state.SkipWithError("page never ready");
    }
    pumpUntil(
        [&] {
            return editor.Browser.runScript(u"editor.edit.doc.body.childNodes.length > 100;", 60000) ==
                   u"true";
        },
        60000);
    KeyedPage page;
    page.watch(editor.Browser);
    if (!page.input || !editor_bench::CaretToTheEnd(editor, page)) {
        end();
        return state.SkipWithError("no input widget, or the caret never reached the end");
    }
    (void)editor.Browser.runScript(editor_bench::WatchPaints(u"editor.edit.doc", u"editor.edit.win"));
    StoredArticle stored{(folder / ArticleFile).string()};
    (void)stored.changed();

    std::vector<Clock::time_point> keyAt;
    double worstLoss = 0, worstPastPaint = 0, worstUntold = 0, worstToDisk = 0, firstWrite = -1;
    int writes = 0, tellings = 0;
    size_t toldLength = editor.PageArticle() ? editor.PageArticle()->size() : 0, told = 0;
    Clock::time_point toldAt{};
    const auto lossAt = [&](Clock::time_point now, size_t keptKeys) {
        if (keptKeys >= keyAt.size()) return;
        worstLoss = std::max(worstLoss, Seconds(now - keyAt[keptKeys]));
        if (keptKeys < page.paintedAt.size())
            worstPastPaint = std::max(worstPastPaint, Seconds(now - page.paintedAt[keptKeys]));
    };
    // One look at the telling and the disk.
    const auto look = [&] {
        const Clock::time_point now = Clock::now();
        const std::optional<WideText>& known = editor.PageArticle();
        if (known && known->size() != toldLength) {
            toldLength = known->size();
            if (told < keyAt.size()) worstUntold = std::max(worstUntold, Seconds(now - keyAt[told]));
            told = TypedIn(*known);
            toldAt = now;
            ++tellings;
        }
        const size_t before = stored.typed;
        if (stored.changed()) {
            lossAt(now, before);
            if (stored.typed > before) {
                ++writes;
                if (firstWrite < 0 && !keyAt.empty()) firstWrite = Seconds(now - keyAt.front());
                if (stored.typed == told) worstToDisk = std::max(worstToDisk, Seconds(now - toldAt));
            }
        }
    };

    page.focus(true);
    const Clock::time_point from = Clock::now();
    for (auto _ : state) {
        for (int k = 0; Clock::now() - from < std::chrono::seconds(seconds); ++k) {
            const Clock::time_point next =
                from + std::chrono::milliseconds(static_cast<int64_t>(k) * intervalMs);
            while (Clock::now() < next) {
                ProcessPendingMessages();
                look();
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
            keyAt.push_back(Clock::now());
            page.key();
        }
        pumpUntil(
            [&] {
                look();
                return stored.typed >= keyAt.size();
            },
            20000);
        lossAt(Clock::now(), stored.typed);
        state.SetIterationTime(worstLoss);
    }
    // What the page's last telling cost it, in ms.
    state.counters["telling_ms"] =
        std::stod("0" + ToUtf8(editor.Browser.runScript(u"Math.round(korvaneTelling.costMs);", 60000)));
    state.counters["keys"] = static_cast<double>(keyAt.size());
    state.counters["painted"] = static_cast<double>(page.paintedAt.size());
    state.counters["kept"] = static_cast<double>(stored.typed);
    state.counters["worst_loss_s"] = worstLoss;
    state.counters["worst_loss_past_paint_s"] = worstPastPaint;
    state.counters["worst_key_to_telling_s"] = worstUntold;
    state.counters["worst_telling_to_disk_s"] = worstToDisk;
    state.counters["first_write_s"] = firstWrite;
    state.counters["tellings"] = tellings;
    state.counters["writes"] = writes;
    state.counters["units"] = static_cast<double>(article.size());
    if (stored.typed < keyAt.size())
        state.SkipWithError(("keys never kept: " + std::to_string(keyAt.size() - stored.typed)).c_str());
    end();
}

// About 200 KB of article (code units, as the editor's benchmarks count them), 30 keys a second for 20 s.
// Goal: a worst loss of at most 3 s.
void BM_KeptWhileTyping200KB(benchmark::State& state) {
    KeptWhileTyping(state, 200 * 1024, 33, 20);
}
BENCHMARK(BM_KeptWhileTyping200KB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// About 1 MB of article, 7 keys a second for 20 s. Goal: a worst loss past the page's paint of at
// most 5 s.
void BM_KeptWhileTyping1MB(benchmark::State& state) {
    KeptWhileTyping(state, editor_bench::OneMegabyte, 143, 20);
}
BENCHMARK(BM_KeptWhileTyping1MB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
