#include "article/article_lines.h"

#include <gtest/gtest.h>

#include "util/text_codec.h"

namespace {

// A text that may hold unpaired surrogates, which the u"" literal keeps as written.
template <size_t N>
WideText Raw(const char16_t (&units)[N]) {
    return WideText(units, N - 1);
}

std::string Joined(const TextArray& lines) {
    std::string out;
    for (const WideText& line : lines) out += "[" + ToUtf8(line) + "]";
    return out;
}

}  // namespace

// Paragraph elements stay whole, line breaks inside them included; the rest is cut at line breaks
// and after <br> tags, trimmed, empty pieces dropped.
TEST(SplitArticleLines, KeepsParagraphElementsWhole) {
    struct Case {
        const char16_t* text;
        const char* lines;
    };
    const Case cases[] = {
        {u"第一行<br>\r\n普通行\n<p>段落一\r\n第二行</p><p>段落二</p>结尾",
         "[第一行<br>][普通行][<p>段落一\r\n第二行</p>][<p>段落二</p>][结尾]"},
        // A matched break is written as the replacement gives it.
        {u"图<br />文<BR>尾", "[图<br />][文<br>][尾]"},
        {u"  甲  \r\n\r\n   \r\n乙\r", "[甲][乙]"},
        // "<pre" opens an element too, which runs to the next "</p>".
        {u"<pre>代码</pre>\r\n<p>说明</p>", "[<pre>代码</pre>\r\n<p>说明</p>]"},
        {u"<P class=\"x\">甲</P>乙", "[<P class=\"x\">甲</P>][乙]"},
        {u"<p>未闭合\r\n下一行", "[<p>未闭合][下一行]"},
        {u"<p>甲<br>乙</p>", "[<p>甲<br>乙</p>]"},
        {u"", ""},
    };
    for (const auto& c : cases) {
        WideText text = c.text;
        TextArray lines = {u"stale"};
        SplitArticleLines(text, lines);
        EXPECT_EQ(Joined(lines), c.lines) << ToUtf8(c.text);
    }
}

TEST(SplitArticleLines, NormalisesTheTextsLineBreaks) {
    WideText text = u"甲\n乙\r丙";
    TextArray lines;
    SplitArticleLines(text, lines);
    EXPECT_EQ(text, u"甲\r\n乙\r\n丙");
}

// One line at a time: a list numbering goes, otherwise the first visible text is trimmed (a picture
// right before it gets a <br /> after it), otherwise the line is trimmed.
TEST(TypesetArticleLines, RemovesNumberingsAndTrimsLines) {
    struct Case {
        const char16_t* text;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"1. 标题一", u"标题一"},
        {u"（二）标题二", u"标题二"},
        {u"①、标题三", u"标题三"},
        {u"①标题四", u"①标题四"},
        {u"<h2> 标题五 </h2>", u"<h2>标题五</h2>"},
        {u"1.5倍", u"5倍"},
        {u"\u3000 2. 第二条", u"第二条"},
        {u"【3】、第三条", u"第三条"},
        {u"⑴ 第一", u"⑴ 第一"},
        {u"⑵、第二", u"第二"},
        {u"（百）不是编号", u"（百）不是编号"},
        {u"  普通的一行  ", u"普通的一行"},
        {u"增长了1.5倍", u"增长了1.5倍"},
        {u"<p>\u3000\u3000（一）春天</p>", u"<p>春天</p>"},
        {u"<p>\u3000\u3000春天来了。</p>", u"<p>春天来了。</p>"},
        {u"<p><img src=\"a.png\" />图片说明 </p>", u"<p><img src=\"a.png\" /><br />图片说明</p>"},
        {u"<p><IMG src=\"a.png\">甲<IMG src=\"a.png\">乙</p>",
         u"<p><IMG src=\"a.png\"><br />甲<IMG src=\"a.png\"><br />乙</p>"},
        {u"<h3><img src=\"b.png\"/></h3>", u"<h3><img src=\"b.png\"/></h3>"},
        {u"<p>&nbsp;&nbsp;文字 </p>", u"<p>&nbsp;&nbsp;文字</p>"},
        {u"  a&nbsp;b  ", u"a&nbsp;b"},
        {u"<b> 甲 </b> 乙", u"<b>甲</b> 乙"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        WideText text = c.text;
        TypesetArticleLines(text);
        EXPECT_EQ(ToUtf8(text), ToUtf8(c.expected)) << ToUtf8(c.text);
    }
}

// Paragraph elements and the other lines come out in document order, joined by "\r\n".
TEST(TypesetArticleLines, MergesParagraphsAndLinesInDocumentOrder) {
    struct Case {
        const char16_t* text;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"前言\r\n<p>第一段</p>\r\n1. 要点一<br>2. 要点二\r\n<p>\u3000\u3000第二段</p>结尾",
         u"前言\r\n<p>第一段</p>\r\n要点一<br>\r\n要点二\r\n<p>第二段</p>\r\n结尾"},
        {u"1. 春天\n\n2. 夏天\n（三）秋天\n④、冬天\n", u"春天\r\n夏天\r\n秋天\r\n冬天"},
        {u"1. 标题一\r\n（二）标题二\r\n①、标题三\r\n①标题四\r\n<h2> 标题五 </h2>",
         u"标题一\r\n标题二\r\n标题三\r\n①标题四\r\n<h2>标题五</h2>"},
        {u"<p>甲</p><p>乙</p>", u"<p>甲</p>\r\n<p>乙</p>"},
        // The numbering takes the blanks before it, but the line break stays whole.
        {u"<p>甲\r\n1. 乙</p>丙", u"<p>甲\r\n乙</p>\r\n丙"},
        {u"<p>甲\r\n3. 乙</p>", u"<p>甲\r\n乙</p>"},
        {u"<p>甲\r\n \u3000（二）乙</p>", u"<p>甲\r\n乙</p>"},
        // A short line that also occurs inside an earlier line keeps its place.
        {u"ab\r\n<p>段</p>\r\nb", u"ab\r\n<p>段</p>\r\nb"},
        {u"b\r\nab\r\n<p>段</p>\r\nb\r\nb", u"b\r\nab\r\n<p>段</p>\r\nb\r\nb"},
        // Breaks keep their spelling, and the text before them is kept.
        {u"<p>甲</p>\r\na<BR>b", u"<p>甲</p>\r\na<BR>\r\nb"},
        {u"<p>甲</p>\r\na<Br />b<BR>c\r\n<P>乙</P>d",
         u"<p>甲</p>\r\na<Br />\r\nb<BR>\r\nc\r\n<P>乙</P>\r\nd"},
        {u"x<BR>y", u"x<BR>\r\ny"},
    };
    for (const auto& c : cases) {
        WideText text = c.text;
        TypesetArticleLines(text);
        EXPECT_EQ(ToUtf8(text), ToUtf8(c.expected)) << ToUtf8(c.text);
    }
}

// LF-only and lone-CR line breaks separate lines as CR LF does, inside paragraph elements and out,
// also next to the CR LF that paragraph elements bring; they come out as CR LF.
TEST(TypesetArticleLines, EveryKindOfLineBreakSeparatesLines) {
    struct Case {
        const char16_t* text;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"1. 春天\r2. 夏天\r（三）秋天", u"春天\r\n夏天\r\n秋天"},
        {u"<p>甲</p>\n1. 乙\n2. 丙", u"<p>甲</p>\r\n乙\r\n丙"},
        {u"<p>甲</p>\r1. 乙\r2. 丙", u"<p>甲</p>\r\n乙\r\n丙"},
        {u"1. 前言\n<p>（一）第一段</p>\n②、要点<br>3. 结尾", u"前言\r\n<p>第一段</p>\r\n要点<br>\r\n结尾"},
        {u"<p>甲\n1. 乙</p>丙", u"<p>甲\r\n乙</p>\r\n丙"},
        {u"<p>甲\r \u3000（二）乙</p>", u"<p>甲\r\n乙</p>"},
        {u"1. 甲\r\n2. 乙\n3. 丙\r4. 丁", u"甲\r\n乙\r\n丙\r\n丁"},
        {u"<p>段</p>\n\n\r\r  1. 甲\n", u"<p>段</p>\r\n甲"},
    };
    for (const auto& c : cases) {
        WideText text = c.text;
        TypesetArticleLines(text);
        EXPECT_EQ(ToUtf8(text), ToUtf8(c.expected)) << ToUtf8(c.text);
    }
}

TEST(ArticleLines, SurviveBadText) {
    WideText longLine;
    for (int i = 0; i < 50000; ++i) longLine += u"没有换行的正文 1. <b>粗</b> ";
    WideText nested;
    for (int i = 0; i < 10000; ++i) nested += u"<p><span>";
    nested += u"深处";
    for (int i = 0; i < 10000; ++i) nested += u"</span></p>";
    const WideText invalid = Raw(u"\xD800<p>\xDC00 1. 坏</p>\xDBFF");
    for (const WideText& input : {longLine, nested, invalid}) {
        WideText text = input;
        TextArray lines;
        SplitArticleLines(text, lines);
        EXPECT_FALSE(lines.empty());
        text = input;
        TypesetArticleLines(text);
        EXPECT_FALSE(text.isEmpty());
    }
    WideText text = invalid;
    TypesetArticleLines(text);
    EXPECT_EQ(text, Raw(u"\xD800\r\n<p>\xDC00 1. 坏</p>\r\n\xDBFF"));
}
