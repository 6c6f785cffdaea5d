/*
 * Tests how item text is read into combo items. itemsOf runs ItemLinesOf and then ReadItemLines
 * into a ComboItems, and flattens each item's five members into a Read record so it can be
 * compared with an Expected row. The separator is passed by reference: a declaration on the text's
 * first line replaces it for later calls, which the second test relies on. The last test checks an
 * item's stream size, its round trip, its member copy and its separator marker.
 */
#include "widgets/combo_items.h"

#include <gtest/gtest.h>

#include "util/object_stream.h"
#include "util/text_codec.h"

namespace {

struct Expected {
    const char16_t* text;
    int32_t value;
    int32_t icon;
    int32_t extra;
    int32_t state;
};

struct Read {
    WideText text;
    int32_t value;
    int32_t icon;
    int32_t extra;
    int32_t state;
};

// separator is both input and output. Per the cases, an iconZero of 1 turns an empty icon field
// into 0, and an iconZero of 0 turns it into -1.
std::vector<Read> itemsOf(const WideText& text, WideText& separator, int32_t iconZero = 1) {
    ComboItems items;
    ReadItemLines(ItemLinesOf(text, separator), separator, iconZero, items);
    std::vector<Read> out;
    for (int i = 0; i < items.count(); ++i) {
        const rg_KorvaneXiangMu& item = *items.get(i);
        out.push_back({item.Text, item.Value, item.IconIndex, item.Extra, item.State});
    }
    return out;
}

}  // namespace

// Five fields per line at the separator; "{124}" is a bar inside the text; empty icon fields give
// icon 0 (or none), empty extra fields -1; lines with bare line feeds are paired first.
TEST(ComboItems, ReadsTheItemTextFormat) {
    struct Case {
        const char16_t* source;
        int32_t iconZero;
        std::vector<Expected> items;
    };
    // Among the cases: numbers read past leading spaces and a sign and stop at the first non-digit
    // (" -7z" gives -7), fields past the fifth are dropped, and an odd bare-line-feed line ("c")
    // is lost. A declaration on a later line is read as an ordinary item's text.
    const Case cases[] = {
        {u"甲", 1, {{u"甲", 0, 0, -1, 0}}},
        {u"甲", 0, {{u"甲", 0, -1, -1, 0}}},
        {u"乙||5", 1, {{u"乙", 0, 5, -1, 0}}},
        {u"丙|3", 1, {{u"丙", 3, 0, -1, 0}}},
        {u"丁||||1", 1, {{u"丁", 0, 0, -1, 1}}},
        {u"[-]", 1, {{u"[-]", 0, 0, -1, 0}}},
        {u"a{124}b", 1, {{u"a|b", 0, 0, -1, 0}}},
        {u"x|1|2|3|4|5|6", 1, {{u"x", 1, 2, 3, 4}}},
        {u"x| -7z|+2", 1, {{u"x", -7, 2, -1, 0}}},
        {u"名称\n3\n其他\n4", 1, {{u"名称", 3, 0, -1, 0}, {u"其他", 4, 0, -1, 0}}},
        {u"a\nb\nc", 1, {{u"a", 0, 0, -1, 0}}},
        {u"a\r\nb\r\n", 1, {{u"a", 0, 0, -1, 0}, {u"b", 0, 0, -1, 0}, {u"", 0, 0, -1, 0}}},
        {u"a\r\n\r\nb", 1, {{u"a", 0, 0, -1, 0}, {u"", 0, 0, -1, 0}, {u"b", 0, 0, -1, 0}}},
        {u"a\r\n{参数分隔符}##", 1, {{u"a", 0, 0, -1, 0}, {u"{参数分隔符}##", 0, 0, -1, 0}}},
        {u"", 1, {}},
    };
    for (const Case& c : cases) {
        WideText separator = u"|";
        const auto items = itemsOf(c.source, separator, c.iconZero);
        ASSERT_EQ(items.size(), c.items.size()) << ToUtf8(c.source);
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].text, WideText(c.items[i].text)) << ToUtf8(c.source);
            EXPECT_EQ(items[i].value, c.items[i].value) << ToUtf8(c.source) << " #" << i;
            EXPECT_EQ(items[i].icon, c.items[i].icon) << ToUtf8(c.source) << " #" << i;
            EXPECT_EQ(items[i].extra, c.items[i].extra) << ToUtf8(c.source) << " #" << i;
            EXPECT_EQ(items[i].state, c.items[i].state) << ToUtf8(c.source) << " #" << i;
        }
        EXPECT_EQ(separator, WideText(u"|"));
    }
}

// A declaration stays in force for later texts until another one is made.
TEST(ComboItems, SeparatorDeclarationLastsBeyondItsText) {
    WideText separator = u"|";
    // The first line only declares "##" and makes no item, so "x##7" gives the text x and the
    // value 7.
    auto items = itemsOf(u"{参数分隔符}##\r\nx##7", separator);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].text, WideText(u"x"));
    EXPECT_EQ(items[0].value, 7);
    EXPECT_EQ(separator, WideText(u"##"));

    // With "##" in force, "|" is ordinary text: the fields are "y", "8|9" and "3", so the value
    // reads as 8 and the icon as 3.
    items = itemsOf(u"y##8|9##3", separator);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].text, WideText(u"y"));
    EXPECT_EQ(items[0].value, 8);
    EXPECT_EQ(items[0].icon, 3);

    // Paired bare line feeds join with the declared separator too.
    items = itemsOf(u"名\n5", separator);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].value, 5);
}

TEST(ComboItems, ItemStreamsAndCopiesItsFiveMembers) {
    rg_KorvaneXiangMu item;
    item.Text = u"甲";
    item.Value = 0x2323AB;
    item.IconIndex = 5;
    item.Extra = -1;
    item.State = 2;
    ObjectStream out;
    item.save(out);
    // The sixteen bytes are the four 4-byte numbers.
    EXPECT_EQ(out.bytes().size(), 4u + 4u + 16u) << "text with its length and terminator, then four numbers";
    ObjectStream in(out.bytes());
    rg_KorvaneXiangMu loaded;
    loaded.load(in);
    EXPECT_EQ(loaded, item);
    rg_KorvaneXiangMu copy;
    copy.CopyMembers(item);
    EXPECT_EQ(copy, item);
    EXPECT_FALSE(copy.isSeparator());
    // Only the text "[-]" marks a separator, and the changed text also makes copy unequal to item.
    copy.Text = u"[-]";
    EXPECT_TRUE(copy.isSeparator());
    EXPECT_NE(copy, item);
}
