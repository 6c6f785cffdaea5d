#include "util/line_filter.h"

#include <gtest/gtest.h>

#include "util/text_codec.h"

// Join modes, trim modes and the decoration rules.
TEST(RewrapLines, RebuildsTheLines) {
    struct Case {
        const char16_t* text;
        int joinMode;
        int trimMode;
        const char16_t* prefix;
        const char16_t* suffix;
        bool decorateBlank;
        const char16_t* include;
        const char16_t* exclude;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"a\r\n\r\nb", 0, 0, u"", u"", false, u"", u"", u"a\r\n\r\nb"},
        {u"a\r\n\r\nb", 1, 0, u"", u"", false, u"", u"", u"a\r\nb"},
        {u"a\r\n\r\nb", 2, 0, u"", u"", false, u"", u"", u"a\r\n\r\nb"},
        {u"a\n \n\u3000\nb", 1, 0, u"", u"", false, u"", u"", u"a\r\nb"},
        {u"\r\n\r\nx", 0, 0, u"", u"", false, u"", u"", u"x"},
        {u"x\n", 0, 0, u"", u"", false, u"", u"", u"x"},
        {u"", 0, 0, u"<p>", u"</p>", true, u"", u"", u""},
        {u"a\rb\r\nc", 0, 0, u"", u"", false, u"", u"", u"a\rb\r\nc"},  // the first break kind found rules
        {u"a\rb", 0, 0, u"", u"", false, u"", u"", u"a\r\nb"},
        // The article layout's use: bare lines become paragraphs, lines with markup stay.
        {u"text\r\n<h2>t</h2>\r\na<br>b\r\n\r\nimg <img src=x />", 0, 0, u"<p>", u"</p>", true, u"",
         u"</|<br>|/>", u"<p>text</p>\r\n<h2>t</h2>\r\na<br>b\r\n<p></p>\r\nimg <img src=x />"},
        {u"\r\nx", 0, 0, u"<p>", u"</p>", true, u"", u"", u"<p></p>\r\n<p>x</p>"},
        {u"x\r\n \r\ny", 0, 0, u"<p>", u"</p>", false, u"", u"", u"<p>x</p>\r\n \r\n<p>y</p>"},
        // A no-break space is content for the decoration test but a blank for trimming.
        {u"\u00a0", 0, 0, u"[", u"]", false, u"", u"", u"[\u00a0]"},
        {u"\u00a0a", 0, 1, u"", u"", false, u"", u"", u"a"},
        {u"xabcx\r\nq", 0, 0, u"[", u"]", false, u"ABC", u"", u"[xabcx]\r\nq"},
        {u"xabcx\r\nq", 0, 0, u"[", u"]", false, u"", u"ABC|Z", u"xabcx\r\n[q]"},
        {u"x", 0, 0, u"[", u"", false, u"", u"", u"[x"},
        {u" a ", 0, 0, u"", u"", false, u"", u"", u" a "},
        {u" a ", 0, 1, u"", u"", false, u"", u"", u"a "},
        {u" a ", 0, 2, u"", u"", false, u"", u"", u" a"},
        {u" a ", 0, 3, u"", u"", false, u"", u"", u"a"},
        {u" a ", 0, 7, u"", u"", false, u"", u"", u" a "},
        // The picture task: blank lines dropped, every line trimmed.
        {u" a \r\n \r\n b ", 1, 3, u"", u"", false, u"", u"", u"a\r\nb"},
    };
    for (const auto& c : cases) {
        WideText text = c.text;
        RewrapLines(text, c.joinMode, c.trimMode, c.prefix, c.suffix, c.decorateBlank, c.include, c.exclude);
        EXPECT_EQ(text, WideText(c.expected))
            << ToUtf8(c.text) << " join " << c.joinMode << " trim " << c.trimMode;
    }
}

// The first line with content after trimming and tag removal comes back stripped; without keepLine
// it leaves the text from its first non-blank code unit through its line break.
TEST(TakeFirstNonEmptyLine, TakesTheFirstLineWithContent) {
    struct Case {
        const char16_t* text;
        bool keepLine;
        const char16_t* result;
        const char16_t* textAfter;
    };
    const Case cases[] = {
        {u"\r\n<p> </p>\r\n Title\r\nrest", false, u"Title", u"\r\n<p> </p>\r\n rest"},
        {u"\r\n<p> </p>\r\n Title\r\nrest", true, u"Title", u"\r\n<p> </p>\r\n Title\r\nrest"},
        {u"x \r\ny", false, u"x", u"y"},
        {u"Title again\r\nTitle again", false, u"Title again", u"Title again"},
        {u"first\r\n  <b>Last</b>  ", false, u"first", u"  <b>Last</b>  "},
        {u"\r\n  <b>Last</b>  ", false, u"Last", u"\r\n  "},
        {u"\u00a0T\r\nx", false, u"T", u"\u00a0x"},
        {u"a\rb\nc", false, u"a", u"b\r\nc"},
        {u"<br>\r\n<p>Hi <i>there</i></p>\nz", false, u"Hi there", u"<br>\r\nz"},
        {u"only", false, u"only", u""},
        {u"\r\n <p></p>\n", false, u"", u"\r\n <p></p>\n"},
        {u"", false, u"", u""},
    };
    for (const auto& c : cases) {
        WideText text = c.text;
        EXPECT_EQ(TakeFirstNonEmptyLine(text, c.keepLine), WideText(c.result)) << ToUtf8(c.text);
        EXPECT_EQ(text, WideText(c.textAfter)) << ToUtf8(c.text);
    }
}
