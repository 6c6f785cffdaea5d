#include "util/html_tag_text.h"

#include <gtest/gtest.h>

#include <string>

#include "util/text_codec.h"

namespace {

// "key=value;key=value" for compact expectations.
std::string pairsText(const AttributePairs& pairs) {
    std::string out;
    for (int i = 0; i < pairs.count(); ++i) {
        if (i) out += ';';
        out += ToUtf8(pairs.get(i)->key) + '=' + ToUtf8(pairs.get(i)->value);
    }
    return out;
}

}  // namespace

// The name runs from after the first "<" to the first blank of the whole text, else the first ">".
TEST(TagNameOf, ReadsTheNameOfATagText) {
    struct Case {
        const char16_t* tag;
        const char16_t* name;
    };
    const Case cases[] = {
        {u"<div class=\"a\">", u"div"},
        {u"</p>", u"p"},
        {u"<br/>", u"br"},
        {u"<br />", u"br"},
        {u"<!-- x -->", u"!--"},
        {u"<P>", u"P"},
        {u"<a\r\nhref=x>", u"a"},
        {u"<img", u"img"},
        {u"<>", u""},
        {u"", u""},
        {u"no tag", u"no"},  // no "<": the name starts at the text's start
        {u" <p>", u""},      // the first blank stands before the "<"
        {u"</>", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(TagNameOf(c.tag), WideText(c.name)) << ToUtf8(c.tag);

    WideText tag = u"<a\rhref=\"/x/y\">";
    EXPECT_EQ(TagNameOfInPlace(tag), WideText(u"a"));
    EXPECT_EQ(tag, WideText(u"<a href=\"xy\">"));
}

// The attribute reader's state machine: quoted and unquoted values, attributes without value,
// self-closing ends, unbalanced quotes and stray characters.
TEST(ParseTagAttributes, ReadsAttributePairs) {
    struct Case {
        const char16_t* tag;
        const char* pairs;
    };
    const Case cases[] = {
        {u"<input disabled name=q>", "name=q"},
        {u"<DIV Class=\"A\">", "class=a"},
        {u"<p class=\"a  b\">", "class=a;class=b"},
        {u"<a href=\"x\" target=_blank>", "href=x;target=_blank"},
        {u"<img src=a.png/>", "src=a.png"},
        {u"<img src='a b.png' alt=\"it's\">", "src=a;src=b.png;alt=it's"},
        {u"<a href = \"x\">", "href=x"},
        {u"<a\r\nhref=x\nid=y>", "href=x;id=y"},
        {u"<a title=\"unclosed>", "title=unclosed>"},
        {u"<a title='<b>'>", "title=<b>"},
        {u"<a href=>", ""},
        {u"<a =x>", ""},
        {u"<a href=x<b>", "href=x"},
        {u"<br>", ""},
        {u"<a b c d=1 e=\"\" f='2'>", "d=1;e=;f=2"},
        {u"", ""},
        {u"<", ""},
        {u"=\"\"", ""},
        {u"<a x=\"1\"y=2>", "x=1"},
        {u"<a\tid=1>", ""},  // only a space starts a name token
    };
    for (const auto& c : cases) {
        AttributePairs pairs;
        pairs.add(rg_KorvaneJianZhiLei(u"stale", u"pair"));
        ParseTagAttributes(c.tag, pairs);
        EXPECT_EQ(pairsText(pairs), c.pairs) << ToUtf8(c.tag);
    }
}

// One pair per word of the value; an attribute without words gives one pair only when it has a name.
TEST(AddAttributePairs, SplitsValuesIntoWords) {
    struct Case {
        const char16_t* name;
        const char16_t* value;
        const char* pairs;
    };
    const Case cases[] = {
        {u"Class", u" A  B ", "class=a;class=b"},
        {u"  id", u"Main", "id=main"},
        {u"href", u"", "href="},
        {u"", u"", ""},
        {u" ", u" \t ", ""},
        {u"", u"x", "=x"},
    };
    for (const auto& c : cases) {
        AttributePairs pairs;
        AddAttributePairs(c.name, c.value, pairs);
        EXPECT_EQ(pairsText(pairs), c.pairs) << ToUtf8(c.name) << "=" << ToUtf8(c.value);
    }
}

// Pairs keep their key and value trimmed; the code-unit buffer copies a text without terminator.
TEST(AttributeRecords, HoldTrimmedValues) {
    const rg_KorvaneJianZhiLei pair(u" k\u3000", u"\tv ");
    EXPECT_EQ(pair.key, WideText(u"k"));
    EXPECT_EQ(pair.value, WideText(u"v"));
    EXPECT_EQ(pair, rg_KorvaneJianZhiLei(u"k", u"v"));

    rg_KorvaneWenBenQuChanZiLei units;
    units.SetText(u"<a>");
    EXPECT_EQ(units.count, 3);
    EXPECT_EQ(units.codeUnits.get(2), u'>');
    ObjectStream stream;
    units.save(stream);
    rg_KorvaneWenBenQuChanZiLei loaded;
    ObjectStream in(stream.bytes());
    loaded.load(in);
    EXPECT_EQ(loaded, units);
}
