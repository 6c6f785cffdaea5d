#include "article/answer_to_html.h"

#include <gtest/gtest.h>

#include <iterator>

#include "article/markdown_html.h"
#include "util/escapes.h"
#include "util/perl_regex.h"
#include "util/text_codec.h"

namespace {

struct Case {
    const char* name;
    const char16_t* answer;
    int32_t mode;
    int32_t wrapFlag;
    const char16_t* expected;
};

void RunCases(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        WideText text = c->answer;
        ConvertAnswerToHtml(text, c->mode, c->wrapFlag);
        EXPECT_EQ(ToUtf8(text), ToUtf8(c->expected)) << c->name;
    }
}

// A text that may hold unpaired surrogates, which the u"" literal keeps as written.
template <size_t N>
WideText Raw(const char16_t (&units)[N]) {
    return WideText(units, N - 1);
}

constexpr char16_t kShortMarkdown[] = u"# 标题\n\n第一行文字\n第二行文字";

constexpr char16_t kMarkdownArticle[] =
    u"## 一、春天的景色\n"
    u"\n"
    u"春天来了，万物复苏。\n"
    u"\n"
    u"- 桃花\n"
    u"- 柳树\n"
    u"\n"
    u"| 花 | 花期 |\n"
    u"|---|---|\n"
    u"| 桃花 | 三月 |\n"
    u"\n"
    u"---\n"
    u"\n"
    u"3. 第三点\n"
    u"4. 第四点\n";

constexpr char16_t kFencedPage[] =
    u"好的，下面是完整的网页：\n"
    u"```html\n"
    u"<!DOCTYPE html>\n"
    u"<html lang=\"zh\">\n"
    u"<head>\n"
    u"<meta charset=\"utf-8\">\n"
    u"<title>春天</title>\n"
    u"<style>p { color: #333; }</style>\n"
    u"</head>\n"
    u"<body>\n"
    u"<p>这是正文第一段。</p>\n"
    u"</body>\n"
    u"</html>\n"
    u"```\n"
    u"希望对你有帮助！";

constexpr char16_t kReasoningWithMarkdown[] =
    u"<think>\n用户想要一篇文章。\n</think>\n\n# 春天\n\n春天来了。";

constexpr char16_t kReasoningWithHtml[] =
    u"<think>\n先列提纲。\n</think>\n\n"
    u"<h2>春天的脚步</h2>\n<p>春天来了。</p>\n<h2 class=\"sub\">第二部分</h2>\n<p>花开了。</p>";

constexpr char16_t kHtmlWithBareLines[] =
    u"<h2>标题</h2>\n<p>第一段</p>\n纯文本行\n<h3>小节</h3>\n\n**注意**：见<br>下文";

}  // namespace

// Mode 0 never touches the answer; Markdown becomes HTML with "\r\n" line ends and a <br> where a
// line ends in text, or plain text without tags.
TEST(ConvertAnswerToHtml, ConvertsMarkdownAnswers) {
    const Case cases[] = {
        {"keep original", kShortMarkdown, 0, 1, kShortMarkdown},
        {"keep original, negative mode", kFencedPage, -1, 0, kFencedPage},
        {"html", kShortMarkdown, 2, 0,
         u"<h1>标题</h1>\r\n<p>\u3000\u3000第一行文字<br>\r\n第二行文字</p>\r\n"},
        {"html, wrap flag has no say over Markdown", kShortMarkdown, 2, 1,
         u"<h1>标题</h1>\r\n<p>\u3000\u3000第一行文字<br>\r\n第二行文字</p>\r\n"},
        {"plain text", kShortMarkdown, 1, 0, u"标题\n\u3000\u3000第一行文字\n第二行文字\n"},
        {"plain text decodes references", u"# 标题 &amp; 副标题\n\n鱼 &lt; 熊掌，&ldquo;二者&rdquo;", 1, 0,
         u"标题 & 副标题\n\u3000\u3000鱼 < 熊掌，\u201C二者\u201D\n"},
        // Lines ending in a tag without attributes get no <br>; "<ol start=...>" does.
        {"headings, lists, table, rule", kMarkdownArticle, 2, 0,
         u"<h2>一、春天的景色</h2>\r\n<p>\u3000\u3000春天来了，万物复苏。</p>\r\n<ul>\r\n<li>桃花</li>\r\n"
         u"<li>柳树</li>\r\n</ul>\r\n<table>\r\n<thead>\r\n<tr>\r\n<th>花</th>\r\n<th>花期</th>\r\n</tr>\r\n"
         u"</thead>\r\n<tbody>\r\n<tr>\r\n<td>桃花</td>\r\n<td>三月</td>\r\n</tr>\r\n</tbody>\r\n</table>\r\n"
         u"<hr>\r\n<ol start=\"3\"><br>\r\n<li>第三点</li>\r\n<li>第四点</li>\r\n</ol>\r\n"},
        {"picture and rule lines", u"段落\n\n<img src=\"a.png\" />\n\n<hr/>", 2, 0,
         u"<p>\u3000\u3000段落</p>\r\n<img src=\"a.png\" /><br>\r\n<hr/>\r\n"},
        {"an answer's own <hh> marker", u"甲<hh>乙\n丙", 2, 0, u"<p>\u3000\u3000甲<br>乙<br>\r\n丙</p>\r\n"},
        {"math spans only in html mode", u"面积是 $a^2$。", 2, 0,
         u"<p>\u3000\u3000面积是 <x-equation>a^2</x-equation>。</p>\r\n"},
        {"math spans stay text in plain mode", u"面积是 $a^2$。", 1, 0, u"\u3000\u3000面积是 $a^2$。\n"},
    };
    RunCases(std::begin(cases), std::end(cases));
}

// A page in a ```html fence gives only the content of its body; greeting and closing remark go.
TEST(ConvertAnswerToHtml, TakesTheBodyOfAFencedPage) {
    const Case cases[] = {
        {"wrap 0", kFencedPage, 2, 0, u"<p>\u3000\u3000这是正文第一段。</p>"},
        {"wrap 1 renders once more", kFencedPage, 2, 1, u"<p>\u3000\u3000这是正文第一段。</p>\n"},
        {"plain text", kFencedPage, 1, 0, u"\u3000\u3000这是正文第一段。"},
        {"unclosed fence runs to the end", u"如下：\n```html\n<html><body><p>段落</p></body></html>", 2, 0,
         u"<p>\u3000\u3000段落</p>"},
        {"fence without body", u"说明\n```html\n<h2>标题</h2>\n<p>正文</p>\n```\n结束", 2, 0,
         u"<h2>标题</h2>\r\n<p>\u3000\u3000正文</p>"},
        {"body tag in upper case", u"```html\n<BODY><p>甲</p></BODY>\n```HTML", 2, 0,
         u"<p>\u3000\u3000甲</p>"},
        // The opening fence itself is looked for with its case.
        {"upper-case fence alone is no fence", u"前言\n```HTML\n<p>甲</p>\n```", 2, 0,
         u"前言\r\n```HTML\r\n<p>\u3000\u3000甲</p>\r\n```"},
        // An HTML answer without a fence keeps its whole text, body tags included.
        {"body without fence", u"<body><p>甲</p></body>", 2, 0, u"<body><p>\u3000\u3000甲</p></body>"},
        // An element without closing tag has no content: a page cut off inside its body comes out empty.
        {"unclosed body", u"```html\n<html><body>\n<p>截断的正文</p>\n<p>第二段", 2, 0, u""},
    };
    RunCases(std::begin(cases), std::end(cases));
}

// Two ideographic spaces go after a bare "<p>" unless it is followed by white space, an em space, an
// ideographic space, a tab or a tag.
TEST(ConvertAnswerToHtml, IndentsBareParagraphs) {
    const Case cases[] = {
        {"text", u"<p>x</p>", 2, 0, u"<p>\u3000\u3000x</p>"},
        {"blank", u"<p> x</p>", 2, 0, u"<p> x</p>"},
        {"ideographic space", u"<p>\u3000x</p>", 2, 0, u"<p>\u3000x</p>"},
        {"em space", u"<p>\u2003x</p>", 2, 0, u"<p>\u2003x</p>"},
        {"tab", u"<p>\tx</p>", 2, 0, u"<p>\tx</p>"},
        {"line break", u"<p>\nx</p>", 2, 0, u"<p>\r\nx</p>"},
        {"tag", u"<p><b>x</b></p>", 2, 0, u"<p><b>x</b></p>"},
        {"entity", u"<p>&nbsp;x</p>", 2, 0, u"<p>\u3000\u3000&nbsp;x</p>"},
        {"attributes", u"<p class=\"a\">x</p>", 2, 0, u"<p class=\"a\">x</p>"},
        {"upper case", u"<P>x</P>", 2, 0, u"<P>x</P>"},
        {"several", u"<p>甲</p><p>乙</p>\n<p> 丙</p>", 2, 0,
         u"<p>\u3000\u3000甲</p><p>\u3000\u3000乙</p>\r\n<p> 丙</p>"},
    };
    RunCases(std::begin(cases), std::end(cases));
}

// md4c passes a reasoning block through as raw HTML and renders the rest; HTML headings after it stay
// headings whatever md4c version is installed.
TEST(ConvertAnswerToHtml, RendersAroundAReasoningBlock) {
    const Case cases[] = {
        {"markdown after reasoning", kReasoningWithMarkdown, 2, 0,
         u"<think>\r\n用户想要一篇文章。\r\n</think>\r\n<h1>春天</h1>\r\n<p>\u3000\u3000春天来了。</p>\r\n"},
        {"html after reasoning", kReasoningWithHtml, 2, 0,
         u"<think>\r\n先列提纲。\r\n</think>\r\n<h2>春天的脚步</h2>\r\n<p>\u3000\u3000春天来了。</p>\r\n"
         u"<h2 class=\"sub\">第二部分</h2>\r\n<p>\u3000\u3000花开了。</p>\r\n"},
        {"plain text", u"<think>\n思考\n</think>\n\n正文 &amp; 结尾", 1, 0,
         u"\n思考\n\n\u3000\u3000正文 & 结尾\n"},
        {"reasoning without closing tag", u"<think>\n思考中……", 2, 0, u"<think>\r\n思考中……<br>\r\n"},
    };
    RunCases(std::begin(cases), std::end(cases));
}

// With the wrap flag the bare text lines of an HTML answer become paragraphs and the answer is read as
// Markdown once more; lines holding "</", "<br>" or "/>" stay as they are.
TEST(ConvertAnswerToHtml, WrapsBareLinesOfHtmlAnswers) {
    const Case cases[] = {
        {"wrap 0 leaves the lines", kHtmlWithBareLines, 2, 0,
         u"<h2>标题</h2>\r\n<p>\u3000\u3000第一段</p>\r\n纯文本行\r\n<h3>小节</"
         u"h3>\r\n\r\n**注意**：见<br>下文"},
        {"wrap 1", kHtmlWithBareLines, 2, 1,
         u"<h2>标题</h2>\n<p>\u3000\u3000第一段</p>\n<p>纯文本行</p>\n<h3>小节</h3>\n"
         u"<p><strong>注意</strong>：见<br>下文</p>\n"},
        {"self-closing tags stay", u"<h2>图</h2>\n\n<img src=\"a.png\" />\n\n说明</b>", 2, 1,
         u"<h2>图</h2>\n<img src=\"a.png\" />\n<p>说明</b></p>\n"},
    };
    RunCases(std::begin(cases), std::end(cases));
}

// Degenerate answers give a result, never a crash or a hang.
TEST(ConvertAnswerToHtml, SurvivesBadAnswers) {
    WideText longLine;
    for (int i = 0; i < 50000; ++i) longLine += u"很长的一行没有换行符 ";
    WideText longHtmlLine = u"<p>" + longLine + u"</p>";
    WideText nested;
    for (int i = 0; i < 10000; ++i) nested += u"<div>";
    nested += u"深处";
    for (int i = 0; i < 10000; ++i) nested += u"</div>";
    const WideText nestedPage = u"```html\n<body>" + nested + u"</body>\n```";
    const WideText invalid = Raw(u"\xD800<p>\xDC00坏</p>\xDBFF");
    const WideText invalidMarkdown = Raw(u"# \xDC00\n\n\xD800");

    const WideText answers[] = {u"",          u"  \n\t\n ",   u"```html\n<p>未闭合</p>",
                                u"```html",   u"<think>",     longLine,
                                longHtmlLine, nested,         nestedPage,
                                invalid,      invalidMarkdown};
    for (const WideText& answer : answers) {
        for (int32_t mode = 0; mode <= 2; ++mode) {
            for (int32_t wrap = 0; wrap <= 1; ++wrap) {
                WideText text = answer;
                ConvertAnswerToHtml(text, mode, wrap);
                if (mode == 0) {
                    EXPECT_EQ(text, answer);
                } else if (answer.trimmed().isEmpty()) {
                    EXPECT_EQ(text, u"") << mode << wrap;
                }
            }
        }
    }

    WideText text = longHtmlLine;
    ConvertAnswerToHtml(text, 2, 0);
    EXPECT_EQ(text, u"<p>\u3000\u3000" + longLine + u"</p>");
    text = nestedPage;
    ConvertAnswerToHtml(text, 2, 0);
    EXPECT_EQ(text, nested);
    // Unpaired surrogates in an HTML answer pass through untouched.
    text = invalid;
    ConvertAnswerToHtml(text, 2, 0);
    EXPECT_EQ(text, Raw(u"\xD800<p>\u3000\u3000\xDC00坏</p>\xDBFF"));
}

namespace {

// The Markdown path as separate passes over UTF-16 text: md4c's HTML decoded, bare paragraphs
// indented, then every line end marked and taken back after a tag without attributes.
WideText ConvertBySeparatePasses(const WideText& answer) {
    WideText html = ConvertMarkdownToHtml(answer, MarkdownGithubMathFlags);
    const PerlRegex bare(u"(<p>)([^\\s\u2003\\t\u3000<]+)");
    html = bare.replaceAll(html, [](const PerlRegex::Match& m, std::u16string_view source, WideText& out) {
        out.append(m.group(source, 1));
        out.append(u"\u3000\u3000");
        out.append(m.group(source, 2));
    });
    NormalizeLineBreaks(html, u"\r\n");
    html.replaceText(u"\r\n", u"<hh>\r\n");
    const PerlRegex tagBeforeMarker(u"(<[/\\w]+>)<hh>");
    html = tagBeforeMarker.replaceAll(html, [](const PerlRegex::Match& m, std::u16string_view source,
                                               WideText& out) { out.append(m.group(source, 1)); });
    html.replaceText(u"<hh>", u"<br>");
    return html;
}

// Pieces that Markdown answers are made of, and what stresses the decoding: entities that become
// the spaces a paragraph may start with, surrogate pairs and unpaired halves, control characters.
const WideText kPieces[] = {
    u"# 标题\n",
    u"## 第二部分：发展\n\n",
    u"春天来了，万物复苏。",
    u"Plain ASCII words that run on for a while without any tag at all ",
    u"\n",
    u"\n\n",
    u"  \n",
    u"\\\n",
    u"\r\n",
    u"\t缩进",
    u"    代码块 <p>x\n",
    u"```\n<p>原样 & 引号\"\n```\n",
    u"- 要点一\n- 要点二\n",
    u"1. 第一步\n2. 第二步\n",
    u"3. 从三开始\n",
    u"> 引用的一段\n",
    u"| 年份 | 产量 |\n|---|---|\n| 2023 | 150 |\n\n",
    u"**粗体** 和 *斜体* 与 ~~删除~~",
    u"$a^2$ 与 $$b$$",
    u"访问 www.example.com 或 https://example.org/a?b=1&c=2",
    u"![图](pic.png \"说明\")",
    u"&nbsp;",
    u"&#x2003;",
    u"&#12288;",
    u"&emsp;",
    u"&#x85;",
    u"&#0;",
    u"&lt;p&gt;",
    u"<p>",
    u"<br>",
    u"<hh>",
    u"<img src=\"a.png\" />",
    u"\u3000\u3000",
    u"\u2003",
    u"\u00A0",
    u"\u0085",
    u"\v\f",
    u"😀🀄",
    u"\xD800",
    u"\xDC00",
    u"<",
    u">",
    u"p>",
    u"---\n",
    u"* * *\n",
};

// A deterministic mix of pieces, about `pieces` long.
WideText MixedAnswer(uint32_t seed, int pieces) {
    WideText text;
    uint32_t state = seed * 2654435761u + 1;
    for (int i = 0; i < pieces; ++i) {
        state = state * 1664525u + 1013904223u;
        text += kPieces[(state >> 8) % std::size(kPieces)];
    }
    return text;
}

}  // namespace

// The one-pass decoding of md4c's output gives what the separate passes give, code unit for code unit.
TEST(ConvertAnswerToHtml, MarkdownInOnePassMatchesSeparatePasses) {
    const WideText fixed[] = {
        u"&#12288;全角空格开头",
        u"&emsp;全角空格开头",
        u"&#x2003;",
        u"<p>",
        u"<p>\n",
        u"<p>x",
        u"甲\n<p>乙\n",
        u"段落 <p>&#12288;乙",
        u"😀 开头\n\n\xD800 坏的开头",
        u"ab\r\ncd\r\n\r\n<hh>ef",
        u"",
    };
    for (const WideText& answer : fixed) {
        WideText text = answer;
        ConvertAnswerToHtml(text, kTypesetHtml, 0);
        EXPECT_EQ(text, ConvertBySeparatePasses(answer)) << ToUtf8(answer);
    }
    int fused = 0;
    for (uint32_t seed = 0; seed < 400; ++seed) {
        const WideText answer = MixedAnswer(seed, 5 + static_cast<int>(seed % 60));
        for (int32_t wrap = 0; wrap <= 1; ++wrap) {
            WideText text = answer;
            ConvertAnswerToHtml(text, kTypesetHtml, wrap);
            ASSERT_EQ(text, ConvertBySeparatePasses(answer)) << "seed " << seed << ": " << ToUtf8(answer);
        }
        if (!answer.contains(u"\r") && !answer.contains(u"<hh>")) ++fused;
    }
    // Most answers take the one pass, not the general path beside it.
    EXPECT_GT(fused, 100);
}
