/*
 * Times core text operations on a repeated paragraph of mixed Chinese and Latin text:
 * case-insensitive search, round trips through UTF-8 and through the ANSI code page, and hashing
 * the text's bytes. Each runs at one or two sizes, in paragraphs.
 */
#include <benchmark/benchmark.h>

#include "util/byte_buffer.h"
#include "util/text_codec.h"
#include "util/wide_text.h"

namespace {

WideText sampleArticle(int paragraphs) {
    WideText t;
    for (int i = 0; i < paragraphs; ++i)
        t += u"<p>　　这是第一段正文，Some Latin text mixed in 以及更多的中文内容。</p>\r\n";
    return t;
}

void BM_IndexOfIgnoringCase(benchmark::State& state) {
    const WideText text = sampleArticle(static_cast<int>(state.range(0)));
    // The needle can't occur, since each `</p>\r\n` is followed by `<p>` or the end. So every call
    // scans the whole text with case folded.
    for (auto _ : state) benchmark::DoNotOptimize(text.indexOf(u"</P>\r\nmissing", 0, true));
    // This counts two bytes per UTF-16 code unit.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size() * 2));
}
BENCHMARK(BM_IndexOfIgnoringCase)->Arg(100)->Arg(10000);

void BM_Utf8RoundTrip(benchmark::State& state) {
    const WideText text = sampleArticle(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(FromUtf8(ToUtf8(text)));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size() * 2));
}
BENCHMARK(BM_Utf8RoundTrip)->Arg(100)->Arg(10000);

void BM_AnsiRoundTrip(benchmark::State& state) {
    const WideText text = sampleArticle(static_cast<int>(state.range(0)));
    // No throughput is set here, so only the time per round trip is reported.
    for (auto _ : state) benchmark::DoNotOptimize(FromAnsi(ToAnsi(text)));
}
BENCHMARK(BM_AnsiRoundTrip)->Arg(100);

void BM_ByteBufferHash(benchmark::State& state) {
    const ByteBuffer bytes(sampleArticle(static_cast<int>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(bytes.hash31());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ByteBufferHash)->Arg(10000);

}  // namespace
