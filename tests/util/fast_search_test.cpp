/*
 * Checks the text index that searches ignoring ASCII case. Build takes a text, and Find returns
 * the position of the first match at or after a start, or -1 when there is none. ReplaceAll swaps
 * every match for a replacement, also ignoring case.
 */
#include "util/fast_search.h"

#include <gtest/gtest.h>

#include <random>

#include "util/text_codec.h"

TEST(FastSearch, FindsIgnoringAsciiCase) {
    rg_KorvaneKuaiSuXinZhaoWenBenLei index;
    index.Build(u"Hello World");
    struct Case {
        const char16_t* pattern;
        int start;
        int expected;
    };
    // A start below 0 searches from 0, a start at the text's end finds nothing, and an empty
    // pattern never matches.
    const Case cases[] = {
        {u"WORLD", 0, 6}, {u"o", 5, 7},   {u"xyz", 0, -1}, {u"", 0, -1},       {u"hello", -3, 0},
        {u"d", 11, -1},   {u"d", 10, 10}, {u"lo w", 0, 3}, {u"World!", 0, -1}, {u"l", 4, 9},
    };
    for (const auto& c : cases) EXPECT_EQ(index.Find(c.pattern, c.start), c.expected) << ToUtf8(c.pattern);

    index.Build(u"aab");
    EXPECT_EQ(index.Find(u"ab", 0), 1);
    // The earlier text is forgotten completely.
    EXPECT_EQ(index.Find(u"world", 0), -1);
    EXPECT_EQ(index.TextLength, 3);
    EXPECT_EQ(index.FoldFlag, 1);
}

// Checked against a plain scan over mixed CJK and ASCII text, patterns taken from the text itself.
TEST(FastSearch, AgreesWithPlainScan) {
    // The fixed seed makes any failing pass repeat.
    std::mt19937 random(7);
    const char16_t alphabet[] = u"aAbB中文字 \r\n";
    WideText text;
    // The alphabet has ten code units, so % 10 never picks the literal's terminating zero.
    for (int i = 0; i < 4000; ++i) text.push_back(alphabet[random() % 10]);
    rg_KorvaneKuaiSuXinZhaoWenBenLei index;
    index.Build(text);
    for (int i = 0; i < 500; ++i) {
        const int at = static_cast<int>(random() % text.size());
        const int length = 1 + static_cast<int>(random() % 6);
        WideText pattern = text.mid(at, length);
        if (i % 3 == 0) pattern = pattern.toUpperAscii();
        // Appending z, which is absent from the alphabet, makes a pattern that must not be found.
        if (i % 7 == 0) pattern += u'z';  // absent
        const int start = static_cast<int>(random() % text.size());
        ASSERT_EQ(index.Find(pattern, start), text.indexOf(pattern, start, true)) << i;
    }
}

TEST(ReplaceAll, ReplacesEveryMatchIgnoringCase) {
    struct Case {
        const char16_t* text;
        const char16_t* search;
        const char16_t* replacement;
        const char16_t* expected;
    };
    // The replacement is not searched again, so xAx with a replaced by aa gives xaax.
    const Case cases[] = {
        {u"Hello hello", u"HELLO", u"x", u"x x"},
        {u"aaa", u"aa", u"X", u"XX"},
        {u"aaaa", u"aa", u"X", u"XXX"},
        {u"abc", u"", u"X", u"abc"},
        {u"a-b-c", u"-", u"", u"abc"},
        {u"中文和中文", u"中文", u"汉语", u"汉语和汉语"},
        {u"no match", u"zz", u"X", u"no match"},
        {u"", u"a", u"X", u""},
        {u"xAx", u"a", u"aa", u"xaax"},
    };
    for (const auto& c : cases) {
        WideText text(c.text);
        ReplaceAll(text, c.search, c.replacement);
        EXPECT_EQ(text, WideText(c.expected)) << ToUtf8(c.text);
    }
}
