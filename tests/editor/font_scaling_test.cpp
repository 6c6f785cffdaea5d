/*
 * Checks how article HTML has its font sizes rescaled by the DPI factor, which the fixture fixes
 * at 1.5 before each test and sets back to 0 after it.
 */
#include <gtest/gtest.h>

#include "editor/editor_page_script.h"
#include "platform/application.h"
#include "widgets/window_helpers.h"

class FontScaling : public ::testing::Test {
protected:
    // At 1.5, 16px becomes 24px, 10pt becomes 15px, and the default 15 x 1.5 = 22.5 comes out as
    // 22px.
    void SetUp() override { setFactor(1.5); }
    void TearDown() override { setFactor(0); }
    static void setFactor(double factor) {
        plat::SetDpiScaleForTesting(factor);
        // Reset after each change of factor so that the scaling reads the new one.
        ResetScaleByDpiForTesting();
    }
};

// Sizes with a leading whole number are rewritten in pixels times the factor; others stay. Cells
// without a size get 15 x f pixels, and so does the wrapping div.
TEST_F(FontScaling, ScalesSizesCellsAndWrapper) {
    struct Case {
        const char16_t* html;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"<p style=\"font-size: 16px;\">a</p>", u"<p style=\"font-size: 24px;\">a</p>"},
        {u"<p style=\"font-size:10pt;\">a</p>", u"<p style=\"font-size: 15px;\">a</p>"},
        {u"<p style=\"FONT-SIZE:0.8em;\">a</p>", u"<p style=\"FONT-SIZE:0.8em;\">a</p>"},
        {u"<table><tr><td>a</td></tr></table>",
         u"<table><tr><td style=\"font-size: 22px;\">a</td></tr></table>"},
        {u"<table><tr><td style=\"font-size:12px;\">a</td></tr></table>",
         u"<table><tr><td style=\"font-size: 18px;\">a</td></tr></table>"},
        {u"<td>a</td><td>b</td>",
         u"<td style=\"font-size: 22px;\">a</td><td style=\"font-size: 22px;\">b</td>"},
        {u"plain", u"plain"},
    };
    for (const auto& c : cases) {
        // Every result, plain text too, comes wrapped in a div carrying the scaled default size.
        const WideText expected = u"<div style=\"font-size: 22px;\">" + WideText(c.expected) + u"</div>";
        const WideText result = ScaleArticleFontSizes(c.html);
        // Each UTF-16 code unit is cast to a char, so the failure message is readable only for
        // ASCII.
        EXPECT_EQ(result, expected) << std::string(result.begin(), result.end());
    }
}

TEST_F(FontScaling, FactorOneKeepsNumbers) {
    // At factor 1 a size keeps its number, but it is still rewritten with a space after the colon.
    setFactor(1);
    EXPECT_EQ(ScaleArticleFontSizes(u"<span style=\"font-size:14px;\">a</span>"),
              WideText(u"<div style=\"font-size: 15px;\"><span style=\"font-size: 14px;\">a</span></div>"));
}
