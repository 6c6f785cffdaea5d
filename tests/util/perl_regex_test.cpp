#include "util/perl_regex.h"

#include <gtest/gtest.h>

#include <vector>

#include "util/globals.h"
#include "util/text_codec.h"

namespace {

struct Span {
    int start;
    int length;
    bool operator==(const Span&) const = default;
};

std::vector<Span> Matches(const PerlRegex& regex, std::u16string_view text) {
    std::vector<Span> spans;
    for (const auto& m : regex.findAll(text)) spans.push_back({m.start(), m.length()});
    return spans;
}

}  // namespace

// Matches never overlap, empty matches move the search on, and look-behind sees the text before
// the search position.
TEST(PerlRegex, FindsEveryMatchFromLeftToRight) {
    struct Case {
        const char16_t* pattern;
        std::u16string_view text;
        std::vector<Span> expected;
    };
    const Case cases[] = {
        {u"aa", u"aaaaa", {{0, 2}, {2, 2}}},
        {u"x*", u"axxb", {{0, 0}, {1, 2}, {3, 0}, {4, 0}}},
        {u"(?<![^\\r\\n>])b", u"b\nb>bab", {{0, 1}, {2, 1}, {4, 1}}},
        {u"\\d+", u"", {}},
        // Case matters unless asked otherwise.
        {u"abc", u"ABC abc", {{4, 3}}},
        // \s keeps its ASCII meaning: neither U+3000 nor U+00A0 is white space.
        {u"\\s", u"a\u3000\u00A0 \t", {{3, 1}, {4, 1}}},
        // A lone surrogate is one character like any other.
        {u".", std::u16string_view(u"\xD800x", 2), {{0, 1}, {1, 1}}},
    };
    for (const auto& c : cases) {
        const PerlRegex regex(c.pattern);
        ASSERT_TRUE(regex.isValid()) << ToUtf8(c.pattern);
        EXPECT_EQ(Matches(regex, c.text), c.expected) << ToUtf8(c.pattern);
    }
}

TEST(PerlRegex, ReplacesWithGroupsAndKeepsTextOnInvalidPattern) {
    const PerlRegex swap(u"(\\w)(\\d)");
    const WideText swapped =
        swap.replaceAll(u"a1-b2-c", [](const PerlRegex::Match& m, std::u16string_view text, WideText& out) {
            out.append(m.group(text, 2));
            out.append(m.group(text, 1));
        });
    EXPECT_EQ(swapped, u"1a-2b-c");

    const PerlRegex optional(u"(x)?y");
    const WideText marked =
        optional.replaceAll(u"y xy", [](const PerlRegex::Match& m, std::u16string_view text, WideText& out) {
            out += u"[";
            out.append(m.group(text, 1));
            out += u"]";
        });
    EXPECT_EQ(marked, u"[] [x]");

    const PerlRegex invalid(u"(unclosed");
    EXPECT_FALSE(invalid.isValid());
    EXPECT_TRUE(invalid.findAll(u"unclosed").empty());
    EXPECT_EQ(invalid.replaceAll(u"keep me", [](const auto&, auto, WideText& out) { out += u"X"; }),
              u"keep me");
}

// The numbering pattern takes the blanks around a list number with it, at a line start or after ">".
TEST(PerlRegex, FindsListNumberingsWithTheHeadingPattern) {
    struct Case {
        std::u16string_view text;
        std::u16string_view firstMatch;
    };
    const Case cases[] = {
        {u"1. 标题一", u"1. "},
        {u"（二）标题二", u"（二）"},
        {u"①、标题三", u"①、"},
        {u"\u3000 12．第十二", u"\u3000 12．"},
        {u"<p>【三】、正文</p>", u"【三】、"},
        {u"x\r\n3、第三", u"\n3、"},
        {u"1.5倍", u"1."},
        {u"①标题四", u""},
        {u"共3.5倍", u""},
        {u"<h2> 标题五 </h2>", u""},
    };
    const PerlRegex regex(NumberedHeadingPattern);
    ASSERT_TRUE(regex.isValid());
    for (const auto& c : cases) {
        const auto matches = regex.findAll(c.text);
        const std::u16string_view first =
            matches.empty() ? std::u16string_view() : matches[0].group(c.text, 0);
        EXPECT_EQ(first, c.firstMatch) << ToUtf8(c.text);
    }
}
