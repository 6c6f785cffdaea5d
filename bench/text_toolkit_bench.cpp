/*
 * Times text search and the text helpers on generated text that mixes CJK runs with Latin words.
 * Fixed seeds give every run the same text and the same patterns, so the indexed search and the
 * plain scan answer identical queries. Build and Find are timed apart: the index is built outside
 * the find loop. ReplaceAll and TextBetween run at 1 and 2 MB, with throughput counted in bytes.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "util/fast_search.h"
#include "util/text_helpers.h"

namespace {

// Only the block 0x4E00 to 0x9FFF counts, so 0x4E00 is true and u'a' is false.
bool isCjk(char16_t c) {
    return c >= 0x4E00 && c <= 0x9FFF;
}

// Mixed Chinese and ASCII text of `units` code units: runs of CJK characters and short Latin words.
WideText mixedText(int units, unsigned seed = 1) {
    // The seed defaults to 1, so every benchmark that asks for the same length gets the same text.
    std::mt19937 random(seed);
    WideText text;
    text.reserve(units);
    // The last run can overshoot by up to 13 units (12 letters and a blank). For example, 500
    // units plus a Latin run of 12 gives 513, which resize() below cuts back to exactly `units`.
    while (text.length() < units) {
        const int run = 1 + static_cast<int>(random() % 12);
        if (random() % 2) {
            // Only the first 400 characters of the block are drawn (0x4E00 to 0x4F8F), so each one
            // passes isCjk.
            for (int i = 0; i < run; ++i) text.push_back(static_cast<char16_t>(0x4E00 + random() % 400));
        } else {
            for (int i = 0; i < run; ++i)
                text.push_back(static_cast<char16_t>((random() % 3 ? u'a' : u'A') + random() % 26));
            text.push_back(u' ');
        }
    }
    text.resize(units);
    return text;
}

// 1,000 patterns of 2 to 8 code units from random positions; half start with a CJK character.
std::vector<WideText> patternsFrom(const WideText& text) {
    std::mt19937 random(2);
    std::vector<WideText> patterns;
    while (patterns.size() < 1000) {
        // Keeping `at` below size minus 8 lets a pattern of up to 8 units fit, so the text must be
        // longer than 8 units.
        const int at = static_cast<int>(random() % (text.size() - 8));
        const bool wantCjk = patterns.size() % 2 == 0;
        // Even counts want a CJK start and odd counts a Latin one; a draw of the wrong kind is
        // retried, so the text must hold both kinds.
        if (isCjk(text[at]) != wantCjk) continue;
        // 2 + (0..6) gives lengths from 2 to 8 code units.
        patterns.push_back(text.mid(at, 2 + static_cast<int>(random() % 7)));
    }
    return patterns;
}

constexpr int kOneMegabyte = 1 << 20;

void BM_FastSearchBuild(benchmark::State& state) {
    const WideText text = mixedText(kOneMegabyte / 2);
    for (auto _ : state) {
        // A fresh index each iteration means every Build starts empty. Passing TextLength to
        // DoNotOptimize keeps the build from being dropped.
        rg_KorvaneKuaiSuXinZhaoWenBenLei index;
        index.Build(text);
        benchmark::DoNotOptimize(index.TextLength);
    }
}
BENCHMARK(BM_FastSearchBuild)->Unit(benchmark::kMillisecond);

// 1 MB of text is 512 Ki code units.
void BM_FastSearch1000Finds(benchmark::State& state) {
    const WideText text = mixedText(kOneMegabyte / 2);
    const auto patterns = patternsFrom(text);
    rg_KorvaneKuaiSuXinZhaoWenBenLei index;
    index.Build(text);
    // One iteration is the 1,000 finds, each from position 0.
    for (auto _ : state)
        for (const WideText& pattern : patterns) benchmark::DoNotOptimize(index.Find(pattern, 0));
}
BENCHMARK(BM_FastSearch1000Finds)->Unit(benchmark::kMillisecond);

void BM_PlainCaseInsensitiveScan1000Finds(benchmark::State& state) {
    const WideText text = mixedText(kOneMegabyte / 2);
    const auto patterns = patternsFrom(text);
    for (auto _ : state)
        for (const WideText& pattern : patterns) benchmark::DoNotOptimize(text.indexOf(pattern, 0, true));
}
BENCHMARK(BM_PlainCaseInsensitiveScan1000Finds)->Unit(benchmark::kMillisecond);

void BM_ReplaceAll(benchmark::State& state) {
    // The argument is a byte count, and halving it gives code units: 1048576 becomes 524288.
    const WideText text = mixedText(static_cast<int>(state.range(0)) / 2);
    for (auto _ : state) {
        // Each iteration replaces in a fresh copy so it meets the unchanged text; the copy is part
        // of the timed work.
        WideText copy = text;
        ReplaceAll(copy, u"ab", u"XYZ");
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReplaceAll)->Arg(kOneMegabyte)->Arg(2 * kOneMegabyte)->Unit(benchmark::kMillisecond);

// Markers near the end, so that both searches cross the whole text.
void BM_TextBetween(benchmark::State& state) {
    // Sixteen units are held back and the markers add 12, so the 1 MB run holds 524288 - 16 + 12 =
    // 524284 units.
    WideText text = mixedText(static_cast<int>(state.range(0)) / 2 - 16);
    text += u"<b>found</b>";
    for (auto _ : state) {
        // `position` is passed by reference and reset each iteration so every call starts from 0.
        int32_t position = 0;
        benchmark::DoNotOptimize(TextBetween(text, u"<B>", u"</B>", position, false, true));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TextBetween)->Arg(kOneMegabyte)->Arg(2 * kOneMegabyte)->Unit(benchmark::kMillisecond);

}  // namespace
