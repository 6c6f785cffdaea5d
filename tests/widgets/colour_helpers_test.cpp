/*
 * Checks the colour helpers against fixed tables: packed colours to and from hue, saturation and
 * luminance on 0..240, the contrasting colour, HTML colour text in both directions, and MakeLong.
 * In a packed colour the low byte is red. Each table row is checked in a loop and prints its
 * inputs on failure.
 */
#include "widgets/colour_helpers.h"

#include <gtest/gtest.h>

// Hue, saturation and luminance on 0..240 with the dialog's truncations.
TEST(ColourHelpers, ColourToHslTruncatesLikeTheColourDialog) {
    struct Case {
        int32_t colour;
        int32_t h, s, l;
    };
    const Case cases[] = {
        {0x0000FF, 0, 240, 120}, {0x00FF00, 80, 240, 120},  {0xFF0000, 160, 240, 120},
        {0xFFFFFF, 0, 0, 240},   {0x000000, 0, 0, 0},       {0x808080, 0, 0, 120},
        {0x404040, 0, 0, 60},    {0x7F00FF, 220, 240, 120}, {0x12345678, 20, 94, 80},
    };
    for (const auto& c : cases) {
        const IntArray hsl = ColourToHsl(c.colour);
        // ASSERT stops the test before indexing a shorter array.
        ASSERT_EQ(hsl.count(), 3);
        EXPECT_EQ(hsl[0], c.h) << std::hex << c.colour;
        EXPECT_EQ(hsl[1], c.s) << std::hex << c.colour;
        EXPECT_EQ(hsl[2], c.l) << std::hex << c.colour;
    }
}

TEST(ColourHelpers, HslToColourAndContrastingColour) {
    struct Case {
        double h, s, l;
        int32_t colour;
    };
    const Case cases[] = {
        {0, 240, 120, 0x0000FF}, {80, 240, 120, 0x00FF00},  {160, 240, 120, 0xFF0000},
        {0, 0, 120, 0x7F7F7F},   {240, 240, 120, 0x7F7F7F}, {-40, 240, 120, 0x7F7F7F},
        {0, 0, 240, 0xFFFFFF},   {0, 0, 0, 0x000000},       {60, 40, 150, 0x8FAF9F},
    };
    // Hues 240 and -40 lie outside 0..239 and come out as the same grey as zero saturation.
    for (const auto& c : cases)
        EXPECT_EQ(HslToColour(c.h, c.s, c.l), c.colour) << c.h << "," << c.s << "," << c.l;
    // 0x8FAF9F is the table's HslToColour(60, 40, 150), for both white and black.
    EXPECT_EQ(ContrastingColour(0, 0, 240), 0x8FAF9F);
    EXPECT_EQ(ContrastingColour(0, 0, 0), 0x8FAF9F);
    EXPECT_EQ(ContrastingColour(200, 220, 60), HslToColour(20, 20, 210));
}

// Texts are red first; a "#" takes everything after it, without one the last six characters count.
TEST(ColourHelpers, HtmlColourTexts) {
    EXPECT_EQ(FormatHtmlColour(0x2323AB), WideText(u"#AB2323"));
    EXPECT_EQ(FormatHtmlColour(0x0A0B0C), WideText(u"#0C0B0A"));
    EXPECT_EQ(FormatHtmlColour(-1), WideText());
    struct Case {
        const char16_t* text;
        int32_t colour;
    };
    // Each hex pair fills the next byte upward, so "#11223344" gives 0x44332211.
    const Case cases[] = {
        {u"#ab2323", 0x2323AB},        {u"FF0000", 0x0000FF},  {u"#FFF", 0x0000FF},    {u"", 0},
        {u"colour: 00ff00", 0x00FF00}, {u"#zz0000", 0x0000FF}, {u"#0z0000", 0x0000FF}, {u"#z10000", 0x0000F1},
        {u"#11223344", 0x44332211},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseHtmlColour(c.text), c.colour) << std::u16string(c.text).size();
    // The low 16 bits of the first value, 0x5678, sit under the second value, 0x9ABC, giving
    // 0x9ABC5678.
    EXPECT_EQ(MakeLong(0x12345678, 0x9ABC), static_cast<int32_t>(0x9ABC5678));
}
