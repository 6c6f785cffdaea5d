/*
 * Tests font descriptions (parsing the comma-separated text, formatting it back, reading flag
 * words, turning it into a drawing font) and text measurement. The measurement tests pass a
 * counting fake as the extent query, so the call count shows when the cache answered instead of
 * the surface. Cache entries are keyed by text and font description and outlive each query object,
 * so each test uses a description of its own. The last test measures on a real painter surface.
 */
#include <gtest/gtest.h>

#include "support/platform_test_application.h"
#include "widgets/font_description.h"
#include "widgets/text_measure.h"

TEST(FontDescription, ParsesAndFormats) {
    struct Case {
        const char16_t* text;
        const char16_t* face;
        int32_t size, bold, italic, underline, strikeOut, angle;
        const char16_t* formatted;
    };
    // The third case traces the parse: "TRUE" and "真" and "true" set bold, italic and underline,
    // "yes" leaves strike-out at 0, 450 is the angle, and the extra 7 is dropped from the
    // formatted text.
    const Case cases[] = {
        {u"微软雅黑, 11, 0, 0, 0, 0, 0", u"微软雅黑", 11, 0, 0, 0, 0, 0, u"微软雅黑, 11, 0, 0, 0, 0, 0"},
        {u"微软雅黑,12", u"微软雅黑", 12, 0, 0, 0, 0, 0, u"微软雅黑, 12, 0, 0, 0, 0, 0"},
        {u"Arial, -9,  TRUE , 真, true, yes, 450, 7", u"Arial", -9, 1, 1, 1, 0, 450,
         u"Arial, -9, 1, 1, 1, 0, 450"},
        {u"", u"", 0, 0, 0, 0, 0, 0, u", 0, 0, 0, 0, 0, 0"},
        {u" , x12, 1", u"", 0, 1, 0, 0, 0, 0, u", 0, 1, 0, 0, 0, 0"},
    };
    for (const auto& c : cases) {
        rg_KorvaneZiTiLei1 font;
        // Set beforehand so the check below shows that Parse leaves this field untouched.
        font.reserved = 5;
        font.Parse(c.text);
        EXPECT_EQ(font.face, WideText(c.face));
        EXPECT_EQ(font.size, c.size);
        EXPECT_EQ(font.bold, c.bold);
        EXPECT_EQ(font.italic, c.italic);
        EXPECT_EQ(font.underline, c.underline);
        EXPECT_EQ(font.strikeOut, c.strikeOut);
        EXPECT_EQ(font.angle, c.angle);
        EXPECT_EQ(font.reserved, 5);
        EXPECT_EQ(font.Format(), WideText(c.formatted));
    }
    EXPECT_EQ(rg_KorvaneZiTiLei1().Format(), DefaultFontDescription);
}

TEST(FontDescription, FlagTextsAndDrawingFont) {
    for (const char16_t* on : {u"1", u"真", u"true", u" TRUE ", u"\u3000True"})
        EXPECT_EQ(ParseFlagText(on), 1);
    // "yes", "2" and "11" read as off: only the listed on words count, after trimming, including
    // an ideographic space.
    for (const char16_t* off : {u"0", u"假", u"false", u"", u"yes", u"2", u"11"})
        EXPECT_EQ(ParseFlagText(off), 0);

    // At display factor 1: 11 points are 15 pixels; only "1" sets a flag; no size keeps the default.
    const plat::FontSpec font = FontSpecFromDescription(u"Noto Sans, 11, 1, true, 0, 1");
    EXPECT_EQ(font.face, WideText(u"Noto Sans"));
    EXPECT_EQ(font.pixelHeight, 15);
    EXPECT_EQ(font.weight, 700);
    EXPECT_FALSE(font.italic);
    EXPECT_TRUE(font.strikeOut);
    // An empty face with size 0 takes both face and pixel height from the default GUI font.
    const plat::FontSpec fallback = FontSpecFromDescription(u", 0");
    EXPECT_EQ(fallback.face, plat::DefaultGuiFont().face);
    EXPECT_EQ(fallback.pixelHeight, plat::DefaultGuiFont().pixelHeight);
}

TEST(TextMeasure, HashBytes64) {
    EXPECT_EQ(HashBytes64(ByteBuffer(std::u16string_view(u"abc"))), 16875376146LL);
    // The empty buffer hashes to 0; the "ab"/"ba" pair shows that byte order changes the hash.
    EXPECT_EQ(HashBytes64(ByteBuffer()), 0);
    EXPECT_NE(HashBytes64(ByteBuffer(std::u16string_view(u"ab"))),
              HashBytes64(ByteBuffer(std::u16string_view(u"ba"))));
}

namespace {

// Counts what the cache asks; each text is 10 pixels per code unit wide and 20 high.
struct CountingExtent {
    int calls = 0;
    // The lambda captures this, so the CountingExtent must outlive every call made through the
    // query.
    TextExtentQuery query() {
        return [this](const WideText& text) {
            ++calls;
            return plat::Size{10 * text.length(), 20};
        };
    }
};

}  // namespace

// The cache asks the surface once per text and font description and keeps width and height.
TEST(TextMeasure, CacheAsksOncePerTextAndDescription) {
    CountingExtent extent;
    WideText font = u"cache-test, 9";
    // "hello" is 5 code units, so 10 × 5 = 50; the repeat and the height below are served from the
    // cache.
    EXPECT_EQ(MeasureTextWidth(extent.query(), u"hello", font), 50);
    EXPECT_EQ(MeasureTextWidth(extent.query(), u"hello", font), 50);
    EXPECT_EQ(MeasureTextHeight(extent.query(), u"hello", font), 20);
    EXPECT_EQ(extent.calls, 1);
    EXPECT_EQ(MeasureTextHeight(extent.query(), u"height first", font), 20);
    // Asking the height first still stored the width: 12 code units give 120 with no new call.
    EXPECT_EQ(MeasureTextWidth(extent.query(), u"height first", font), 120);
    EXPECT_EQ(extent.calls, 2);
    WideText other = u"cache-test, 10";
    // The same text under another description is a new key, so the surface is asked again.
    MeasureTextWidth(extent.query(), u"hello", other);
    EXPECT_EQ(extent.calls, 3);

    WideText empty;
    // An empty description is replaced in place with the default one.
    MeasureTextWidth(extent.query(), u"x", empty);
    EXPECT_EQ(empty, DefaultFontDescription);
}

TEST(TextMeasure, MeasuresLinesWithGaps) {
    CountingExtent extent;
    WideText font = u"lines-test, 9";
    TextArray lines;
    IntArray widths, heights;
    int32_t total = -1;
    // Worked: lines "ab", "" and "abcd"; the widest is 40 and is returned, and the total is 3 × 20
    // plus two gaps of 3, giving 66. The empty line comes back 10 wide, not the 0 the fake gives
    // for empty text.
    EXPECT_EQ(MeasureTextLines(extent.query(), font, lines, widths, heights, total, 3, u"ab\r\n\r\nabcd"),
              40);
    ASSERT_EQ(lines.count(), 3);
    EXPECT_EQ(widths, (IntArray{20, 10, 40}));
    EXPECT_EQ(heights, (IntArray{20, 20, 20}));
    EXPECT_EQ(total, 66);

    TextArray none;
    IntArray w2, h2;
    // Empty input yields no lines, returns 0 and resets the total to 0.
    EXPECT_EQ(MeasureTextLines(extent.query(), font, none, w2, h2, total, 3, u""), 0);
    EXPECT_EQ(total, 0);
}

// On a real surface an empty line takes the height of a CJK line, and the sample's height is the
// line height.
TEST(TextMeasure, EmptyLineIsAsTallAsCjkLineOnRealSurface) {
    const plat::Window form = plat::Window::createForm(200, 100, nullptr);
    rg_painter surface;
    ASSERT_TRUE(surface.create(form, 0, 0, 200, 100, 101, 0, nullptr));
    const WideText description = u"微软雅黑, 11, 0, 0, 0, 0, 0";
    surface.setFont(FontSpecFromDescription(description));
    WideText font = description;
    TextArray lines;
    IntArray widths, heights;
    int32_t total = 0;
    MeasureTextLines(surface, font, lines, widths, heights, total, 0, u"中文\r\n\r\nabc");
    ASSERT_EQ(heights.count(), 3);
    EXPECT_GT(heights[0], 0);
    EXPECT_EQ(heights[1], heights[0]);
    EXPECT_EQ(MeasureTextHeight(surface, TextMeasureSample, font), heights[0]);
    // form is const, so destroy needs the cast.
    const_cast<plat::Window&>(form).destroy();
}
