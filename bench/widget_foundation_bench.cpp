// Text measuring and icon rendering: the caches against the work they spare.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "bench_application.h"
#include "platform/application.h"
#include "platform/font.h"
#include "widgets/icon_pack.h"
#include "widgets/text_measure.h"

namespace {

TextExtentQuery realExtent() {
    static const plat::FontSpec font = [] {
        plat::FontSpec f;
        f.face = u"Noto Sans CJK SC";
        f.pixelHeight = 15;
        return f;
    }();
    return [](const WideText& text) { return plat::TextExtent(font, text); };
}

// Every text is new: each measurement asks the font.
void BM_MeasureTextCold(benchmark::State& state) {
    EnsureBenchApplication();
    const TextExtentQuery extent = realExtent();
    WideText font = u"bench-cold, 11, 0, 0, 0, 0, 0";
    int64_t n = 0;
    for (auto _ : state) {
        const WideText text = WideText(u"生成大纲中.. 第") + WideText::number(n++) + u"段";
        benchmark::DoNotOptimize(MeasureTextWidth(extent, text, font));
    }
}
BENCHMARK(BM_MeasureTextCold);

// The same texts again: two map lookups and a hash.
void BM_MeasureTextWarm(benchmark::State& state) {
    EnsureBenchApplication();
    const TextExtentQuery extent = realExtent();
    WideText font = u"bench-warm, 11, 0, 0, 0, 0, 0";
    std::vector<WideText> texts;
    for (int i = 0; i < 64; ++i) texts.push_back(WideText(u"生成大纲中.. 第") + WideText::number(i) + u"段");
    for (const auto& t : texts) MeasureTextWidth(extent, t, font);
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(MeasureTextWidth(extent, texts[i++ % texts.size()], font));
}
BENCHMARK(BM_MeasureTextWarm);

// Rendering and encoding a 24 x 24 icon from its SVG (a new background every time, so the cache
// never answers).
void BM_IconFromSvg(benchmark::State& state) {
    EnsureBenchApplication();
    ReloadIconPackForTesting(u"/nonexistent/Korvane.svgs");
    int32_t background = 0;
    for (auto _ : state) {
        ByteBuffer source;
        benchmark::DoNotOptimize(RenderIconImage(source, 509, 24, 24, IconFormatPng, ++background, 1));
    }
}
BENCHMARK(BM_IconFromSvg);

// The same request answered from a cache holding the program's icons at a few sizes.
void BM_IconFromCache(benchmark::State& state) {
    EnsureBenchApplication();
    ReloadIconPackForTesting(u"/nonexistent/Korvane.svgs");
    for (int id = 500; id <= 523; ++id)
        for (int size : {16, 24, 32}) benchmark::DoNotOptimize(RenderResourceIcon(id, size, size));
    ByteBuffer source;
    benchmark::DoNotOptimize(RenderIconImage(source, 509, 24, 24, IconFormatPng, 0, 1));
    for (auto _ : state) benchmark::DoNotOptimize(RenderIconImage(source, 509, 24, 24, IconFormatPng, 0, 1));
}
BENCHMARK(BM_IconFromCache);

}  // namespace
