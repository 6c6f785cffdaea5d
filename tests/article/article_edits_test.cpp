/*
 * Checks two article edits over tables of cases: RemoveSubtitleNumbers drops a dotted number such
 * as "1.2" only at the start of the text or right after an opening tag and its blanks, and
 * KeywordInsertion builds the piece that replaces a selected span.
 */
#include "article/article_edits.h"

#include <gtest/gtest.h>

namespace {

TEST(SubtitleNumbers, RemovedOnlyWhereAHeadingOpens) {
    struct Case {
        const char16_t* in;
        const char16_t* out;
    };
    const Case cases[] = {
        {u"<h2>1.2 标题</h2>", u"<h2>标题</h2>"},
        {u"<h2>\r\n\t1.2 标题", u"<h2>\r\n\t标题"},
        {u"<p>　　1.1 背景</p>", u"<p>　　背景</p>"},
        {u"1.2 开头", u"开头"},
        {u"<h2>1.2abc</h2>", u"<h2>1.2abc</h2>"},
        {u"<h2>3. x</h2>", u"<h2>3. x</h2>"},
        {u"<p>增长了 2.5 倍</p>", u"<p>增长了 2.5 倍</p>"},
        {u"<h2>10.12\r\n标题</h2>\r\n<h3>2.1 小节</h3>", u"<h2>标题</h2>\r\n<h3>小节</h3>"},
        {u"", u""},
        {u"<p>1.2", u"<p>1.2"},
    };
    for (const Case& c : cases) EXPECT_EQ(RemoveSubtitleNumbers(c.in), WideText(c.out));
}

TEST(KeywordInsertion, CommasOnlyWhereNeeded) {
    struct Case {
        const char16_t* text;
        int start, end;
        const char16_t* keyword;
        const char16_t* result;  // the text after the insertion
    };
    const Case cases[] = {
        {u"ab", 1, 1, u"K", u"a，K，b"},
        {u"a，", 2, 2, u"K", u"a，K"},
        {u"", 0, 0, u"K", u"K"},
        {u"abc", 1, 2, u"K", u"aKc"},
        {u"ab", 1, 1, u"'[主标题]'", u"a'[主标题]'b"},
        {u"a，b", 2, 2, u"K", u"a，K，b"},
    };
    for (const Case& c : cases) {
        WideText text = c.text;
        // The returned piece replaces only [start, end). An empty span gets a full-width comma on
        // each side that is not already a comma or the text's edge, so "a，" at 2 gives "a，K". A
        // nonempty span, or a quoted keyword like "'[主标题]'", gets no commas.
        text.replace(c.start, c.end - c.start, KeywordInsertion(c.text, c.start, c.end, c.keyword));
        EXPECT_EQ(text, WideText(c.result));
    }
}

}  // namespace
