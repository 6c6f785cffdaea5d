#include "util/pattern_list.h"

#include <gtest/gtest.h>

#include "util/text_codec.h"

// Modes: 0 any pattern occurs, 1 every pattern occurs, 2 one pattern equals the text; ASCII case is
// ignored throughout and an empty list never matches.
TEST(MatchesPatternList, TestsTheListByMode) {
    struct Case {
        const char16_t* text;
        const char16_t* patterns;
        int mode;
        const char16_t* crossList;
        const char16_t* separators;
        bool expected;
        int position;  // -7: left as it was
        const char16_t* matched;
    };
    const Case cases[] = {
        {u"GPT文心Lite版", u"文心lite|文心Speed", 0, u"", u"|", true, 3, u"文心lite"},
        {u"GPT文心Lite版", u"文心lite|文心Speed", 1, u"", u"|", false, -1, u"文心lite"},
        {u"GPT文心Lite版", u"gpt|版", 1, u"", u"|", true, 9, u"版"},
        {u"xy", u" a | |  | b ", 0, u"", u"|", false, -1, u""},
        {u"xby", u" a | |  | b ", 0, u"", u"|", true, 1, u"b"},
        {u"Abc", u"x|aBC", 2, u"", u"|", true, -7, u"aBC"},
        {u"Abcd", u"x|aBC", 2, u"", u"|", false, -7, u""},
        {u"abc", u"", 0, u"", u"|", false, -7, u""},
        {u"abc", u" | ", 1, u"", u"|", false, -7, u""},
        // Every code unit of the separator set separates.
        {u"line two", u"one\r\ntwo", 0, u"", u"\r\n", true, 5, u"two"},
        // Crossed with "|版": k is tested as k and then as k版.
        {u"模型版", u"模型", 0, u"|版", u"|", true, 0, u"模型"},
        {u"模型版", u"x|模型", 1, u"|版", u"|", false, -1, u""},
        {u"k版 k", u"k", 1, u"|版", u"|", true, 0, u"k版"},
        // Without an empty part the bare pattern is not tested.
        {u"k", u"k", 0, u"版", u"|", false, -1, u""},
        // Modes other than 1 and 2 behave as 0.
        {u"abc", u"q|B", 5, u"", u"|", true, 1, u"B"},
    };
    for (const auto& c : cases) {
        int32_t position = -7;
        WideText matched;
        EXPECT_EQ(
            MatchesPatternList(c.text, c.patterns, c.mode, c.crossList, c.separators, &position, &matched),
            c.expected)
            << ToUtf8(c.text) << " / " << ToUtf8(c.patterns) << " mode " << c.mode;
        EXPECT_EQ(position, c.position) << ToUtf8(c.text) << " / " << ToUtf8(c.patterns);
        EXPECT_EQ(matched, WideText(c.matched)) << ToUtf8(c.text) << " / " << ToUtf8(c.patterns);
        EXPECT_EQ(MatchKeywords(c.text, c.patterns, c.mode, c.crossList, c.separators), c.expected ? 1 : 0);
    }
}
