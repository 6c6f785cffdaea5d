#include "util/regular_expression.h"

#include <gtest/gtest.h>

#include "util/object_stream.h"
#include "util/text_codec.h"

namespace {

std::string show(const WideText& t) {
    return ToUtf8(t);
}

}  // namespace

// Case is always ignored and "^"/"$" always anchor at line ends; Global decides first match vs all.
TEST(RegularExpression, ReplacesWithTheFixedOptions) {
    struct Case {
        const char16_t* pattern;
        bool global;
        const char16_t* text;
        const char16_t* replacement;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"\\d", false, u"a1b2", u"#", u"a#b2"},
        {u"\\d", true, u"a1b2", u"#", u"a#b#"},
        {u"ABC", true, u"xabcx", u"-", u"x-x"},
        {u"abc", true, u"ABC", u"", u""},
        {u"^x", true, u"x\r\nx\nx\rx", u"y", u"y\r\ny\ny\ry"},
        {u"x$", true, u"ax\r\nbx", u"!", u"a!\r\nb!"},
        // A "." never swallows half of a line break.
        {u"^.*softhelp.htm.*$", true, u"a\r\nsee softhelp.htm now\r\nb", u"T", u"a\r\nT\r\nb"},
        {u"([^\\s　])", false, u"　 \t好x", u"", u"　 \tx"},
        {u"([^\\s　])", false, u"　 \r\n", u"", u"　 \r\n"},
        {u"q", true, u"abc", u"z", u"abc"},
        {u"", true, u"", u"-", u"-"},
    };
    for (const auto& c : cases) {
        rg_KorvaneZhengZeBiaoDaShiLei re;
        EXPECT_EQ(re.Compile(c.pattern, c.global), 1);
        EXPECT_EQ(re.Replace(c.text, c.replacement), WideText(c.expected))
            << show(c.pattern) << " on " << show(c.text);
    }
}

// Empty matches advance one code unit at a time (a "\r\n" pair as one), as script engines do.
TEST(RegularExpression, EmptyMatchesAdvance) {
    struct Case {
        const char16_t* pattern;
        const char16_t* text;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"x*", u"abc", u"-a-b-c-"},
        {u"a*", u"aaa", u"--"},
        {u"$", u"a\r\nb", u"a-\r\nb-"},
        {u"(?=b)", u"abab", u"a-ba-b"},
    };
    for (const auto& c : cases) {
        rg_KorvaneZhengZeBiaoDaShiLei re;
        re.Compile(c.pattern, true);
        EXPECT_EQ(re.Replace(c.text, u"-"), WideText(c.expected))
            << show(c.pattern) << " on " << show(c.text);
    }
}

// "$" forms of the replacement text; unknown forms and missing groups stay literal.
TEST(RegularExpression, ExpandsReplacementForms) {
    struct Case {
        const char16_t* pattern;
        const char16_t* replacement;
        const char16_t* expected;
    };
    // Subject: "ab12cd", one match "12" (or its parts).
    const Case cases[] = {
        {u"\\d+", u"[$&]", u"ab[12]cd"},
        {u"(\\d)(\\d)", u"$2$1", u"ab21cd"},
        {u"\\d+", u"$`", u"ababcd"},
        {u"\\d+", u"$'", u"abcdcd"},
        {u"\\d+", u"$$", u"ab$cd"},
        {u"(\\d)", u"$1$1", u"ab112cd"},
        {u"(\\d)", u"$10", u"ab102cd"},  // group 1 and a literal 0
        {u"\\d+", u"$1", u"ab$1cd"},     // no such group
        {u"\\d+", u"$0", u"ab$0cd"},
        {u"\\d+", u"$x$", u"ab$x$cd"},
        {u"(x)?\\d+", u"<$1>", u"ab<>cd"},  // a group that took no part is empty
        {u"(1)(2)?(3)?(4)?(5)?(6)?(7)?(8)?(9)?(a)?(b)?", u"$11|$1", u"ab|1cd"},
    };
    for (const auto& c : cases) {
        rg_KorvaneZhengZeBiaoDaShiLei re;
        re.Compile(c.pattern, false);
        EXPECT_EQ(re.Replace(u"ab12cd", c.replacement), WideText(c.expected)) << show(c.replacement);
    }
}

// Nothing that cannot be replaced may cost the caller its text.
TEST(RegularExpression, FailuresReturnTheInput) {
    rg_KorvaneZhengZeBiaoDaShiLei fresh;
    EXPECT_EQ(fresh.createdFlag, 0);
    EXPECT_EQ(fresh.Replace(u"keep me", u"x"), WideText(u"keep me"));

    rg_KorvaneZhengZeBiaoDaShiLei invalid;
    EXPECT_EQ(invalid.Compile(u"(unclosed", true), 1);
    EXPECT_FALSE(invalid.hasValidPattern());
    EXPECT_EQ(invalid.Replace(u"keep (unclosed too", u"x"), WideText(u"keep (unclosed too"));

    // The engine gives up on a runaway pattern after the first match was replaced: the whole text
    // stays as it was rather than coming back half replaced or empty.
    rg_KorvaneZhengZeBiaoDaShiLei runaway;
    runaway.Compile(u"x|(a+)+$", true);
    const WideText text = u"x" + WideText(40, u'a') + u"!";
    EXPECT_EQ(runaway.Replace(text, u""), text);
}

// Lone surrogates are ordinary code units for the engine.
TEST(RegularExpression, WorksOnCodeUnits) {
    WideText text = u"a?b";
    text[1] = char16_t(0xD800);
    rg_KorvaneZhengZeBiaoDaShiLei re;
    re.Compile(u"a.b", true);
    EXPECT_EQ(re.Replace(text, u"ok"), WideText(u"ok"));
    re.Compile(u"b", true);
    WideText expected = u"a?B";
    expected[1] = char16_t(0xD800);
    EXPECT_EQ(re.Replace(text, u"B"), expected);
}

// Recompiling swaps the pattern; copies and clones share the engine and follow it.
TEST(RegularExpression, CopiesShareTheEngine) {
    rg_KorvaneZhengZeBiaoDaShiLei re;
    re.Compile(u"a", true);
    EXPECT_EQ(re.Replace(u"aXb", u"-"), WideText(u"-Xb"));
    re.Compile(u"b", true);
    EXPECT_EQ(re.Replace(u"aXb", u"-"), WideText(u"aX-"));

    rg_KorvaneZhengZeBiaoDaShiLei copy(re);
    EXPECT_EQ(copy.createdFlag, 1);
    EXPECT_EQ(copy.Replace(u"aXb", u"-"), WideText(u"aX-"));
    auto clone = re.clone();
    copy.Compile(u"x", false);
    EXPECT_EQ(re.Replace(u"aXb", u"-"), WideText(u"a-b"));
    EXPECT_EQ(static_cast<rg_KorvaneZhengZeBiaoDaShiLei&>(*clone).Replace(u"aXb", u"-"), WideText(u"a-b"));

    EXPECT_TRUE(re == re);
    EXPECT_FALSE(re == copy);

    rg_KorvaneZhengZeBiaoDaShiLei assigned;
    assigned = re;
    EXPECT_EQ(assigned.Replace(u"aXb", u"-"), WideText(u"a-b"));
    assigned.resetToDefault();
    EXPECT_EQ(assigned.createdFlag, 0);
    EXPECT_EQ(assigned.Replace(u"aXb", u"-"), WideText(u"aXb"));
    EXPECT_EQ(re.Replace(u"aXb", u"-"), WideText(u"a-b"));
}

// The stream form is the created flag as 4 bytes.
TEST(RegularExpression, SavesTheCreatedFlag) {
    rg_KorvaneZhengZeBiaoDaShiLei re;
    re.Compile(u"a", true);
    ObjectStream out;
    re.save(out);
    EXPECT_EQ(out.bytes().size(), 4u);
    ObjectStream in(out.bytes());
    rg_KorvaneZhengZeBiaoDaShiLei loaded;
    loaded.load(in);
    EXPECT_EQ(loaded.createdFlag, 1);
}

// The typesetting pass's global exists uncompiled until its first user compiles it.
TEST(RegularExpression, ArticleLayoutRegexStartsEmpty) {
    EXPECT_EQ(ArticleLayoutRegex.createdFlag, 0);
    EXPECT_EQ(ArticleLayoutRegex.Replace(u"x", u""), WideText(u"x"));
}
