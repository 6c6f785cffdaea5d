#include "util/code_unit_scan.h"

#include <gtest/gtest.h>

#include <string>

#include "util/text_codec.h"

// The block scan must agree with a plain search wherever the hit falls relative to its 8-unit blocks.
TEST(CodeUnitScan, AgreesWithPlainSearch) {
    std::u16string text(40, u'中');
    for (size_t at : {0u, 7u, 8u, 15u, 16u, 33u, 39u}) text[at] = u'<';
    text[34] = u'/';
    for (size_t from = 0; from <= text.size() + 2; ++from) {
        EXPECT_EQ(FindCodeUnit(text, u'<', from), text.find(u'<', from)) << from;
        EXPECT_EQ(FindText(text, u"</", from), text.find(u"</", from)) << from;
        EXPECT_EQ(FindText(text, u"<中中中", from), text.find(u"<中中中", from)) << from;
    }
    struct Case {
        std::u16string_view text;
        std::u16string_view needle;
        size_t expected;
    };
    const Case cases[] = {
        {u"", u"<", std::u16string_view::npos},
        {u"abc", u"", 0},
        {u"ab<", u"<think>", std::u16string_view::npos},
        {u"<thin<think>", u"<think>", 5},
        // A code unit whose low byte matches is not a hit.
        {u"\u013C<", u"<", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(FindText(c.text, c.needle), c.expected) << ToUtf8(c.text);
}
