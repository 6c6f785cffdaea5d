/*
 * Times four article-text jobs on generated Chinese text: turning a Markdown answer into typeset
 * HTML, md4c's bare Markdown-to-HTML pass as a yardstick for it, typesetting article lines, and
 * replacing keyword lists. Each benchmark builds its input once, before the timed loop. The jobs
 * that take text by reference get a fresh copy on every iteration, so the copy's cost is part of
 * their time. Throughput is in UTF-8 bytes for the two Markdown benchmarks, so that they compare,
 * and in UTF-16 bytes for the article ones.
 */
#include <benchmark/benchmark.h>
#include <md4c-html.h>

#include "article/answer_to_html.h"
#include "article/article_lines.h"
#include "article/keyword_lists.h"
#include "article/markdown_html.h"
#include "util/text_codec.h"
#include "util/wide_text.h"

namespace {

const char16_t* const kSentences[] = {
    u"春天来了，万物复苏，田野里到处是忙碌的身影。",
    u"人工智能正在改变我们写作的方式，也改变了读者获取信息的习惯。",
    u"据统计，2023 年的产量比上一年增长了 1.5 倍，远超预期。",
    u"作者在文中引用了 **大量的数据** 和 *生动的案例*，读来令人信服。",
    u"访问 www.example.com 可以了解更多详情。",
};

// A Markdown answer of about `targetBytes` UTF-8 bytes: headings, paragraphs, lists and a table.
WideText MarkdownAnswer(size_t targetBytes) {
    WideText text;
    // The check comes before each section, so the answer overshoots `targetBytes` by up to one
    // section.
    for (int section = 1; ToUtf8(text).size() < targetBytes; ++section) {
        text += u"## 第" + WideText::number(section) + u"部分：发展与变化\n\n";
        for (int p = 0; p < 3; ++p) {
            // The sentences rotate through all five. For example, section 1 and paragraph 0 take
            // sentences 1, 2, 3 and 4.
            for (int s = 0; s < 4; ++s) text += kSentences[(section + p + s) % 5];
            text += u"\n\n";
        }
        text += u"- 要点一：" + WideText(kSentences[section % 5]) +
                u"\n- 要点二：简明扼要\n1. 第一步\n2. 第二步\n\n";
        // Only sections 3, 6, 9 and so on carry a table.
        if (section % 3 == 0) {
            text += u"| 年份 | 产量 | 增长 |\n|---|---|---|\n| 2022 | 100 | 5% |\n| 2023 | 150 | 50% |\n\n";
        }
    }
    return text;
}

// An article of about `targetUnits` code units: paragraph elements, numbered lines, pictures, breaks.
WideText ArticleHtml(size_t targetUnits) {
    WideText text;
    // The limit counts UTF-16 code units, not bytes, and the last block may overshoot it.
    for (int i = 0; text.size() < targetUnits; ++i) {
        text += u"<h2>" + WideText::number(i % 9 + 1) + u". 小标题 </h2>\r\n";
        text += u"<p>\u3000\u3000" + WideText(kSentences[i % 5]) + kSentences[(i + 1) % 5] + u"</p>\r\n";
        text += u"<p><img src=\"pic" + WideText::number(i) + u".png\" />图片说明&nbsp;</p>\r\n";
        text += u"（" + WideText::number(i % 10) + u"）列表行<br>第二行 \r\n";
    }
    return text;
}

void BM_ConvertAnswerToHtml(benchmark::State& state) {
    const WideText answer = MarkdownAnswer(30 * 1024);
    for (auto _ : state) {
        WideText text = answer;
        ConvertAnswerToHtml(text, kTypesetHtml, 0);
        benchmark::DoNotOptimize(text);
    }
    // This counts the answer's UTF-8 size, the same measure as md4c's input, so the two rates
    // compare.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(ToUtf8(answer).size()));
}
BENCHMARK(BM_ConvertAnswerToHtml);

// md4c alone on the same answer, already in UTF-8: the yardstick for the conversion above.
void BM_Md4cHtmlAlone(benchmark::State& state) {
    const std::string input = ToUtf8(MarkdownAnswer(30 * 1024));
    for (auto _ : state) {
        std::string output;
        md_html(
            input.data(), static_cast<MD_SIZE>(input.size()),
            [](const MD_CHAR* t, MD_SIZE n, void* user) { static_cast<std::string*>(user)->append(t, n); },
            &output, MarkdownGithubMathFlags, MD_HTML_FLAG_SKIP_UTF8_BOM);
        benchmark::DoNotOptimize(output);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.size()));
}
BENCHMARK(BM_Md4cHtmlAlone);

void BM_TypesetArticleLines(benchmark::State& state) {
    // `range(0)` is in megabytes. Halving gives code units of two bytes each, so Arg(1) makes
    // about 1 MB of UTF-16.
    const WideText article = ArticleHtml(static_cast<size_t>(state.range(0)) * 1024 * 1024 / 2);
    for (auto _ : state) {
        WideText text = article;
        TypesetArticleLines(text);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(article.size() * 2));
}
BENCHMARK(BM_TypesetArticleLines)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ReplaceKeywordLists(benchmark::State& state) {
    const WideText article = ArticleHtml(static_cast<size_t>(state.range(0)) * 1024 * 1024 / 2);
    WideText search;
    WideText replacement;
    for (int i = 0; i < 100; ++i) {
        if (i > 0) {
            search += u"|";
            replacement += u"|";
        }
        // Half the words occur in the article, half do not.
        search += (i % 2 == 0) ? u"pic" + WideText::number(i) + u".png" : u"缺席" + WideText::number(i);
        replacement += u"[" + WideText::number(i) + u"]";
    }
    for (auto _ : state) {
        WideText text = article;
        // The two lists were built in step, so entry i of the search list lines up with entry i of
        // the replacement list.
        ReplaceKeywordLists(text, search, replacement, u"|");
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(article.size() * 2));
}
BENCHMARK(BM_ReplaceKeywordLists)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
