#include <benchmark/benchmark.h>
#include <malloc.h>

#include <random>

#include "util/html_tag_filter.h"
#include "util/line_filter.h"
#include "web/html_page_parser.h"

namespace {

// glibc hands buffers of a few MB back to the system on every free and maps them anew, so each run
// over a 2 MB page would pay fresh page faults that a 1 MB page does not: the growth from 1 to 2 MB
// would then measure the allocator, not the pass. Keeping freed memory makes both sizes warm.
const bool kWarmAllocator = [] {
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    return true;
}();

// Article-like HTML of about `units` code units: headings, paragraphs of Chinese text with some
// Latin words, inline markup, line breaks and pictures, one element per "\r\n" line.
WideText articleHtml(int units) {
    std::mt19937 random(7);
    const auto sentence = [&](WideText& out) {
        const int length = 20 + static_cast<int>(random() % 60);
        for (int i = 0; i < length; ++i) {
            if (random() % 10 == 0) {
                out += u" Model ";
            } else {
                out.push_back(static_cast<char16_t>(0x4E00 + random() % 2000));
            }
        }
        out += u"。";
    };
    WideText html;
    html.reserve(units + 1024);
    int paragraph = 0;
    while (html.length() < units) {
        if (paragraph % 12 == 0) {
            html += u"<h2 class=\"title\">";
            sentence(html);
            html += u"</h2>\r\n";
        }
        html += u"<p style=\"text-indent: 2em;\">";
        for (int s = 0; s < 3; ++s) {
            if (random() % 4 == 0) {
                html += u"<strong>";
                sentence(html);
                html += u"</strong>";
            } else {
                sentence(html);
            }
            if (random() % 5 == 0) html += u"<br />";
        }
        html += u"</p>\r\n";
        if (paragraph % 7 == 3)
            html += u"<p style=\"text-align:center;\"><img src=\"https://127.0.0.1/p.png\" /></p>\r\n";
        ++paragraph;
    }
    return html;
}

// One "MB" here is 2^20 code units of HTML.
constexpr int kMegabyte = 1 << 20;

void BM_FindTagsParagraphs(benchmark::State& state) {
    const WideText page = articleHtml(static_cast<int>(state.range(0)) * kMegabyte);
    for (auto _ : state) {
        rg_KorvaneWangYeJieXiLei parser;
        benchmark::DoNotOptimize(parser.FindTags(page, u"p"));
    }
}
BENCHMARK(BM_FindTagsParagraphs)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_FilterHtmlTags(benchmark::State& state) {
    const WideText page = articleHtml(static_cast<int>(state.range(0)) * kMegabyte);
    for (auto _ : state) {
        WideText text = page;
        FilterHtmlTags(text);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_FilterHtmlTags)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The answer clean-up's use: bare lines become paragraphs, lines with markup stay.
void BM_RewrapLines(benchmark::State& state) {
    const WideText page = articleHtml(static_cast<int>(state.range(0)) * kMegabyte);
    for (auto _ : state) {
        WideText text = page;
        RewrapLines(text, 0, 0, u"<p>", u"</p>", true, u"", u"</|<br>|/>");
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_RewrapLines)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
