#include "article/keyword_lists.h"

#include <gtest/gtest.h>

#include "util/system_hooks.h"
#include "util/text_codec.h"

// Each character is replaced at most once: of hits with one start the longest wins, a longer hit
// starting inside a kept one takes its place, anything else overlapping is dropped; touching hits stay.
TEST(ReplaceKeywordLists, SettlesOverlappingHits) {
    struct Case {
        const char16_t* text;
        const char16_t* search;
        const char16_t* replacement;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"aaaa", u"aa", u"X", u"XX"},
        {u"abab", u"ab", u"X", u"XX"},
        {u"abcd", u"ab|abc", u"1|2", u"2d"},
        {u"abcd", u"abc|ab", u"2|1", u"2d"},
        {u"abcd", u"bc|abc", u"1|2", u"2d"},
        {u"abcd", u"ab|bcd", u"1|2", u"a2"},
        {u"abcde", u"ab|bcd|de", u"1|2|3", u"a2e"},
        // Two equal words at one place: the later word wins.
        {u"a", u"a|a", u"1|2", u"2"},
        {u"a<br>b<br />c", u"<br>|<br />", u"<br>\r\n|<br />\r\n", u"a<br>\r\nb<br />\r\nc"},
        {u"a<br>b<br />c", u"<br>|<br />", u"", u"abc"},
        // ASCII letters match without case; other characters exactly.
        {u"GPT文心LITE版", u"文心lite", u"[模型]", u"GPT[模型]版"},
        {u"ＡＢ", u"ａｂ", u"x", u"ＡＢ"},
        // Words without a replacement are removed; empty words find nothing.
        {u"正文{是否继续}结尾{扩写完成}", u"{是否继续}|{扩写完成}", u"。", u"正文。结尾"},
        {u"ab", u"a||b", u"1|2|3", u"13"},
        {u"", u"a", u"b", u""},
        {u"abc", u"", u"x", u"abc"},
    };
    for (const auto& c : cases) {
        WideText text = c.text;
        ReplaceKeywordLists(text, c.search, c.replacement, u"|");
        EXPECT_EQ(text, c.expected) << ToUtf8(c.text) << " / " << ToUtf8(c.search);
    }
}

TEST(ReplaceKeywordLists, FillsInTheTitleAndSkipsListedWords) {
    const WideText title = u"春天";
    WideText text = u"题目：<t>；<T>";
    ReplaceKeywordLists(text, u"<t>", u"《[标题]》", u"|", &title);
    EXPECT_EQ(text, u"题目：《春天》；《春天》");

    text = u"题目：<t>";
    ReplaceKeywordLists(text, u"<t>", u"《[标题]》", u"|");
    EXPECT_EQ(text, u"题目：《[标题]》");

    text = u"abc";
    ReplaceKeywordLists(text, u"a|b|c", u"1|2|3", u"|", nullptr, u"b|c");
    EXPECT_EQ(text, u"1bc");

    // Another separator keeps "|" inside the words.
    text = u"a|b";
    ReplaceKeywordLists(text, u"a|b", u"x", u"#");
    EXPECT_EQ(text, u"x");
}

TEST(ReplaceKeywordLists, PumpsMessagesBetweenWords) {
    int pumps = 0;
    hooks::SetPumpMessages([&pumps] { ++pumps; });
    WideText text = u"abc";
    ReplaceKeywordLists(text, u"a|b|c", u"1|2|3", u"|");
    hooks::ResetAll();
    EXPECT_EQ(text, u"123");
    EXPECT_GE(pumps, 1);
}

TEST(ApplyReplacementRanges, BuildsTheResultFromUnsortedHits) {
    const TextArray words = {u"<", u">"};
    WideText text = u"x(a)y";
    WideText result;
    IntArray starts = {3, 1};
    IntArray lengths = {1, 1};
    IntArray indexes = {1, 0};
    ApplyReplacementRanges(text, &result, words, starts, lengths, indexes, nullptr, 0);
    EXPECT_EQ(result, u"x<a>y");
    EXPECT_EQ(text, u"x(a)y");
    EXPECT_EQ(starts, (IntArray{1, 3}));
    EXPECT_EQ(indexes, (IntArray{0, 1}));

    ApplyReplacementRanges(text, nullptr, {}, starts, lengths, indexes, nullptr, 1);
    EXPECT_EQ(text, u"xay");
    EXPECT_TRUE(starts.empty() && lengths.empty() && indexes.empty());
}

// The keyword test over the same kind of lists: any, all, or equal to one, ASCII case ignored.
TEST(MatchKeywords, TestsKeywordLists) {
    struct Case {
        const char16_t* text;
        const char16_t* keywords;
        int32_t mode;
        const char16_t* suffixes;
        int32_t expected;
        const char16_t* matched;
    };
    const Case cases[] = {
        {u"GPT文心Lite版", u"文心lite|文心Speed", 0, u"", 1, u"文心lite"},
        {u"GPT文心Lite版", u"文心lite|文心Speed", 1, u"", 0, u"文心lite"},
        {u"xaxb", u" a ||  b ", 1, u"", 1, u"b"},
        {u"Abc", u"x|aBC", 2, u"", 1, u"aBC"},
        {u"k版", u"k", 2, u"|版", 1, u"k版"},
        {u"k", u"k", 0, u"版", 0, u""},
        {u"abc", u"", 0, u"", 0, u""},
    };
    for (const auto& c : cases) {
        int32_t position = 99;
        WideText matched;
        EXPECT_EQ(MatchKeywords(c.text, c.keywords, c.mode, c.suffixes, u"|", &position, &matched),
                  c.expected)
            << ToUtf8(c.text) << " / " << ToUtf8(c.keywords);
        EXPECT_EQ(matched, c.matched) << ToUtf8(c.text);
        if (c.mode == 2) {
            EXPECT_EQ(position, 99);
        }
    }
}
