/*
 * Checks the text helpers by feeding fixed rows through each one and comparing the result with the
 * expected text. The helpers covered are escape and character-reference decoding, percent
 * decoding, trimming and unquoting, line-break normalizing, parenthesized-group removal,
 * wrapped-height estimation, layout-position copying and streaming, and size, duration and number
 * formatting. Most helpers change the WideText they are given in place, so each row builds a fresh
 * copy before the call. A failing row prints its input through show, so it can be found by its
 * text.
 */
#include "util/escapes.h"

#include <gtest/gtest.h>

#include "util/formatting.h"
#include "util/layout_position.h"
#include "util/text_codec.h"

namespace {

// Converts to UTF-8 for gtest messages, so a failing row shows its CJK input readably.
std::string show(const WideText& t) {
    return ToUtf8(t);
}

}  // namespace

// Backslashes and percent signs in these rows are typed characters. Malformed escapes are copied.
TEST(DecodeEscapes, DecodesBackslashAndPercentEscapes) {
    struct Case {
        const char16_t* text;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"a\\u4E2Db", u"a中b"},
        {u"%u0041", u"A"},
        {u"%41", u"%41"},
        {u"100%", u"100%"},
        {u"\\q", u"q"},
        {u"end\\", u"end\\"},
        {u"\\u41", u"\\u41"},
        {u"x\\r\\ny", u"x\r\ny"},
        {u"x\\ny", u"x\r\ny"},
        {u"x\\ry", u"x\ry"},
        {u"x\\r", u"x\r"},
        {u"x\\ty", u"x\ty"},
        {u"a\\\\b", u"a\\b"},
        {u"say \\\"hi\\\"", u"say \"hi\""},
        {u"\\u00e9\\u00E9", u"éé"},
        // A decoded code unit 0 ends the text.
        {u"ab\\u0000cd", u"ab"},
    };
    for (const auto& c : cases) {
        WideText text(c.text);
        // Mode 0 decodes backslash and %u escapes only. A lone \n comes out as \r\n while a lone
        // \r stays, and %41 without the u stays as typed.
        DecodeEscapes(text, 0);
        EXPECT_EQ(text, WideText(c.expected)) << show(c.text);
    }
}

// One pass only; names come from the entity table, numbers are taken as given.
TEST(DecodeEscapes, DecodesCharacterReferences) {
    struct Case {
        int mode;
        const char16_t* text;
        const char16_t* expected;
    };
    // Worked number: &#65601; gives 65601 − 65536 = 65, the letter A. In mode 1, &amp;lt; yields
    // &lt; and not <, because the result is not scanned again.
    const Case cases[] = {
        {1, u"&#65;&#x4E2D;", u"A中"},
        {1, u"&#65", u"A"},
        {1, u"&#6a;", u"&#6a;"},
        {1, u"&#;", u"&#;"},
        {1, u"&amp;lt;", u"&lt;"},
        {1, u"&nbsp;", u" "},
        {1, u"&foo;", u"&foo;"},
        {1, u"&foo", u"&foo;"},
        {1, u"&amp", u"&"},
        {1, u"&#x4E2D", u"&#x4E2D"},
        {1, u"&Auml;", u"&Auml;"},
        {1, u"&auml;", u"ä"},
        {1, u"a & b", u"a & b"},
        {1, u"x&", u"x&"},
        {1, u"&#65601;", u"A"},  // the low 16 bits
        {1, u"a&#0;b", u"a"},
        // Two hex digits: the next four code units are read and the one after them swallowed.
        {1, u"&#x41;", u"&#x41;"},
        {1, u"&#x41;zzQ", u"\u41BAQ"},
        // Other non-zero modes decode numbers only.
        {2, u"&#65;&#x4E2D;&amp;", u"A中&amp;"},
        {-1, u"&lt;&#66;", u"&lt;B"},
    };
    for (const auto& c : cases) {
        WideText text(c.text);
        DecodeEscapes(text, c.mode);
        EXPECT_EQ(text, WideText(c.expected)) << show(c.text) << " mode " << c.mode;
    }
}

TEST(UrlDecodeText, DecodesPercentBytesAsUtf8) {
    struct Case {
        const char16_t* text;
        const char16_t* expected;
    };
    // A plus sign is kept, not turned into a space. %zz and a cut-off %4 are copied as typed,
    // while %00 ends the text.
    const Case cases[] = {
        {u"a%20b", u"a b"}, {u"%E4%B8%AD%e6%96%87", u"中文"}, {u"a+b", u"a+b"},    {u"100%", u"100%"},
        {u"%zz", u"%zz"},   {u"中%20文😀", u"中 文😀"},         {u"ab%00cd", u"ab"}, {u"%4", u"%4"},
    };
    for (const auto& c : cases) {
        WideText text(c.text);
        UrlDecodeText(text);
        EXPECT_EQ(text, WideText(c.expected)) << show(c.text);
    }
}

TEST(TrimAndUnquote, RemovesOneQuotePair) {
    struct Case {
        const char16_t* text;
        const char16_t* expected;
    };
    // Outer whitespace is trimmed, and here that includes U+00A0 and U+3000. A lone trailing quote
    // is dropped while a lone leading one stays, and curly quotes are not stripped.
    const Case cases[] = {
        {u" \"abc\" ", u"abc"}, {u"《书名》", u"书名"}, {u"abc\"", u"abc"}, {u"\"abc", u"\"abc"},
        {u"'x'", u"x"},         {u"\" 'a' \"", u"'a'"}, {u"\"", u""},       {u"\u00A0“a”\u3000", u"“a”"},
        {u"\"《a》\"", u"a"},   {u"《a》\"", u"a"},
    };
    for (const auto& c : cases) {
        WideText text(c.text);
        TrimAndUnquote(text);
        EXPECT_EQ(text, WideText(c.expected)) << show(c.text);
    }
}

TEST(NormalizeLineBreaks, ReplacesLoneBreaksOnly) {
    struct Case {
        const char16_t* text;
        const char16_t* lineBreak;
        const char16_t* expected;
    };
    // A \r\n pair is left as it is and each lone \r or \n becomes the given break. So \n\r counts
    // as two breaks, and \r\r\n\n gives |\r\n|.
    const Case cases[] = {
        {u"a\rb\nc\r\nd", u"\r\n", u"a\r\nb\r\nc\r\nd"},
        {u"\n\r", u"\r\n", u"\r\n\r\n"},
        {u"\n\n", u"<br>", u"<br><br>"},
        {u"a\r\n\r\nb", u"X", u"a\r\n\r\nb"},
        {u"\r\r\n\n", u"|", u"|\r\n|"},
        {u"", u"\r\n", u""},
    };
    for (const auto& c : cases) {
        WideText text(c.text);
        NormalizeLineBreaks(text, c.lineBreak);
        EXPECT_EQ(text, WideText(c.expected)) << show(c.text);
    }
}

TEST(RemoveFirstParenthesized, RemovesEveryCopyOfFirstGroup) {
    struct Case {
        const char16_t* text;
        const char16_t* expected;
    };
    // The group runs from the first ( to the first ), so (a(b)c) loses (a(b) and keeps c). Only
    // ASCII parentheses count and an empty () is left alone. The result is trimmed of spaces and
    // U+3000 but not of U+00A0.
    const Case cases[] = {
        {u" Title (draft) text (draft) ", u"Title  text"},
        {u"(a(b)c)", u"c)"},
        {u"no group \u3000", u"no group"},
        {u"()x", u"()x"},
        {u"a (1) b (2)", u"a  b (2)"},
        {u"（全角）x", u"（全角）x"},
        {u"\u00A0x", u"\u00A0x"},
    };
    for (const auto& c : cases) {
        WideText text(c.text);
        const WideText result = RemoveFirstParenthesized(text);
        EXPECT_EQ(result, WideText(c.expected)) << show(c.text);
        // The helper edits its argument and returns the same text.
        EXPECT_EQ(text, result);
    }
}

TEST(EstimateWrappedTextHeight, SumsRowsTimesLineHeight) {
    rg_KorvaneWeiZhiLei cell;
    cell.Width = 8;
    cell.Height = 20;
    rg_KorvaneWeiZhiLei zero;  // width 0: at least one pixel per character
    zero.Height = 10;
    struct Case {
        const char16_t* text;
        int widthPx;
        const rg_KorvaneWeiZhiLei* layout;
        int expected;
    };
    // With the 8-px cell over 40 px, ten characters take three 20-px rows, 60. With the default
    // layout, the 60-px width holds a ninth character on the first 12-px row but not a tenth.
    const Case cases[] = {
        {u"abcdefghij", 60, nullptr, 24},
        {u"a\r\n", 60, nullptr, 36},
        {u"", 60, nullptr, 0},
        {u"abcdefgh", 60, nullptr, 12},
        {u"abcdefghi", 60, nullptr, 12},
        // Each CJK character counts two ANSI bytes.
        {u"中文中文中", 60, nullptr, 24},
        {u"a\r\nb", 60, nullptr, 24},
        {u"abcdefghij", 40, &cell, 60},
        // Narrower than one character: one character per row.
        {u"abc", 3, nullptr, 48},
        {u"ab", 1, &zero, 30},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EstimateWrappedTextHeight(c.text, c.widthPx, c.layout), c.expected)
            << show(c.text) << " " << c.widthPx;
}

TEST(LayoutPosition, DefaultsCopiesAndStreams) {
    rg_KorvaneWeiZhiLei a;
    EXPECT_EQ(a.Linked, 1);
    EXPECT_EQ(a.End, 0);
    a.Left = 3;
    a.End = 9;
    rg_KorvaneWeiZhiLei b;
    b.CopyFrom(a);
    EXPECT_TRUE(a == b);
    ObjectStream out;
    a.save(out);
    // Eleven 4-byte fields are written, so the stream holds 44 bytes, and loading them back gives
    // an equal position.
    EXPECT_EQ(out.bytes().size(), 11u * 4);
    rg_KorvaneWeiZhiLei c;
    ObjectStream in(out.bytes());
    c.load(in);
    EXPECT_TRUE(c == a);
}

TEST(Formatting, FormatsSizesAndDurations) {
    struct SizeCase {
        uint64_t bytes;
        const char16_t* expected;
    };
    // Rows check rounding to two decimals and the choice of unit: 1587 / 1024 = 1.5498 shows as
    // 1.55 KB, and 1048575 / 1024 = 1023.999 rounds to 1024 KB without moving up to MB.
    const SizeCase sizes[] = {
        {0, u"0 B"},           {1023, u"1023 B"},
        {1024, u"1 KB"},       {1536, u"1.5 KB"},
        {1587, u"1.55 KB"},    {1048575, u"1024 KB"},
        {1048576, u"1 MB"},    {5ull * 1024 * 1024 * 1024 + 123456789, u"5.11 GB"},
        {1ull << 60, u"1 EB"}, {UINT64_MAX, u"16 EB"},
    };
    for (const auto& c : sizes) EXPECT_EQ(FormatByteSize(c.bytes), WideText(c.expected)) << c.bytes;

    struct DurationCase {
        uint64_t ms;
        const char16_t* expected;
    };
    // A month counts as 30 days and a year as 360: 45 days is 1.5 月 and 3600 days is 10 年.
    const DurationCase durations[] = {
        {0, u"0 毫秒"},
        {999, u"999 毫秒"},
        {1000, u"1 秒"},
        {1234, u"1.23 秒"},
        {90000, u"1.5 分"},
        {3600000, u"1 小时"},
        {86400000, u"1 天"},
        {86400000ull * 45, u"1.5 月"},
        {86400000ull * 360, u"1 年"},
        {86400000ull * 3600, u"10 年"},
    };
    for (const auto& c : durations) EXPECT_EQ(FormatDuration(c.ms), WideText(c.expected)) << c.ms;
}

TEST(Formatting, PadsNumbersAndDateFields) {
    struct Case {
        int value;
        int width;
        const char16_t* expected;
    };
    const Case pads[] = {{7, 2, u"07"},   {2024, 2, u"2024"}, {0, 3, u"000"},
                         {5, 4, u"0005"}, {-5, 3, u"00-5"},   {12, 0, u"12"}};
    for (const auto& c : pads) EXPECT_EQ(ZeroPadNumber(c.value, c.width), WideText(c.expected)) << c.value;

    struct FieldCase {
        int value;
        const char16_t* expected;
    };
    // A negative field, the unset marker, is written as x; other values get at least two digits.
    const FieldCase fields[] = {{-1, u"x"}, {0, u"00"}, {5, u"05"}, {12, u"12"}, {2024, u"2024"}};
    for (const auto& c : fields) EXPECT_EQ(TwoDigitDateField(c.value), WideText(c.expected)) << c.value;

    // Values this small print as 0, and large ones switch to exponent form with a capital E.
    EXPECT_EQ(FormatDouble(1e-7), WideText(u"0"));
    EXPECT_EQ(FormatDouble(-2.5), WideText(u"-2.5"));
    EXPECT_EQ(FormatDouble(1e20), WideText(u"1E+20"));
}
