#include "web/html_page_parser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "util/system_hooks.h"
#include "util/text_codec.h"

namespace {

// "start-end start-end ..." of the parser's match list.
std::string matchesText(const rg_KorvaneWangYeJieXiLei& parser) {
    std::string out;
    for (int i = 0; i < parser.matchCount(); ++i) {
        if (i) out += ' ';
        out += std::to_string(parser.match(i)->Start) + '-' + std::to_string(parser.match(i)->End);
    }
    return out;
}

// The element search written out step by step for a plain tag name: every opening "<name" (not
// followed by a letter or digit), its end found by counting "<name" and "</name>" from there on.
std::string referenceMatches(const WideText& page, const WideText& name) {
    const WideText lower = page.toLowerAscii();
    const WideText opening = u"<" + name;
    const WideText closing = u"</" + name + u">";
    const auto namedAt = [&](int at) {
        if (lower.mid(at, opening.length()) != opening) return false;
        const int after = at + opening.length();
        return after >= lower.length() || !((lower[after] >= u'a' && lower[after] <= u'z') ||
                                            (lower[after] >= u'0' && lower[after] <= u'9'));
    };
    std::string out;
    for (int a = 0; a < lower.length(); ++a) {
        if (!namedAt(a)) continue;
        const int tagEnd = lower.indexOf(u">", a + 1);
        if (tagEnd < 0) break;
        int end = tagEnd + 1;
        if (lower[tagEnd - 1] != u'/') {
            int depth = 1;
            for (int i = a + 1; i < lower.length(); ++i) {
                if (lower.mid(i, closing.length()) == closing) {
                    if (--depth == 0) {
                        end = i + closing.length();
                        break;
                    }
                } else if (namedAt(i)) {
                    ++depth;
                }
            }
        }
        if (!out.empty()) out += ' ';
        out += std::to_string(a) + '-' + std::to_string(end);
    }
    return out;
}

}  // namespace

// Random pages of nested, unclosed, stray and look-alike tags give the elements that plain depth
// counting gives.
TEST(HtmlPageParser, AgreesWithPlainDepthCounting) {
    const char16_t* pieces[] = {u"<div>", u"</div>", u"<DIV class=a>", u"</div >", u"<divx>", u"<div/>",
                                u"x",     u"<p>",    u"</p>",          u">",       u"<",      u"<div"};
    std::mt19937 random(5);
    for (int round = 0; round < 400; ++round) {
        WideText page;
        const int count = 1 + static_cast<int>(random() % 24);
        for (int i = 0; i < count; ++i) page += pieces[random() % std::size(pieces)];
        rg_KorvaneWangYeJieXiLei parser;
        parser.FindTags(page, u"div");
        ASSERT_EQ(matchesText(parser), referenceMatches(page, u"div")) << ToUtf8(page);
    }
}

// Listing (index -1): one record per matching opening tag, in order, the element reaching to its
// closing tag found by counting nested tags of the same name.
TEST(HtmlPageParser, ListsMatchingElements) {
    struct Case {
        const char16_t* page;
        const char16_t* specification;
        int inner;
        const char* matches;
    };
    const Case cases[] = {
        {u"<div><div>x</div></div>", u"div", 0, "0-23 5-17"},
        {u"<div><div>x</div></div>", u"div", 1, "5-17 10-11"},
        {u"<div> <div>x</div></div>", u"div", 1, "5-18 11-12"},
        {u"<p>a</p><pre>b</pre>", u"p", 0, "0-8"},
        {u"<h1>x</h1>", u"h", 0, ""},
        {u"<DIV Class=\"A\">t</DIV>", u"div,class=a", 0, "0-22"},
        {u"<DIV Class=\"A\">t</DIV>", u"<div class=\"a\">", 0, "0-22"},
        {u"<DIV Class=\"A\">t</DIV>", u"div,class=b", 0, ""},
        {u"<DIV Class=\"A\">t</DIV>", u"<div class=\"b\">", 0, ""},
        {u"<img src=a.png/>x", u"img", 0, "0-16"},
        {u"<img src=a.png/>x", u"img", 1, "16-16"},
        {u"<a href=\"x\" target=_blank>y</a>", u"a,href=y,target=_blank", 0, "0-31"},
        {u"<a href=\"x\">y</a><a>z</a>", u"a,href", 0, "0-17"},
        {u"<p id=main>x</p><b id=main>y</b><i>z</i>", u",id=main", 0, "0-16 16-32"},
        {u"<p class=\"a\">1</p><p class=\"b\">2</p><p class=\"c\">3</p>", u"p,class=a b", 0, "0-18 18-36"},
        // Any tag: every opening tag matches, closing tags never do.
        {u"<p>a<b>b</b></p>", u"", 0, "0-16 4-12"},
        {u"<p>a<b>b</b></p>", u" , ", 0, "0-16 4-12"},
        // No closing tag (depth never back to zero): the element is its opening tag, its content empty.
        {u"<p>a<p>b</p>", u"p", 0, "0-3 4-12"},
        {u"<li>a<li>b", u"li", 0, "0-4 5-9"},
        {u"<li>a<li>b", u"li", 1, "4--1 9-4"},
        // A blank before ">" of a closing tag hides it.
        {u"<div>x</div >", u"div", 0, "0-5"},
        // Name boundaries: "<p" is not "<pre", but a name may end the page.
        {u"<pre><p>x</p></pre>", u"p", 0, "5-13"},
        {u"<p>x</p><p", u"p", 0, "0-8"},
        {u"<b>x</b><br><b2>", u"b", 0, "0-8"},
        // Nested names inside longer names do not count as nesting.
        {u"<p><pre></pre>x</p>", u"p", 0, "0-19"},
        {u"<p", u"p", 0, ""},
        {u"x <", u"", 0, ""},
        {u"", u"div", 0, ""},
    };
    for (const auto& c : cases) {
        rg_KorvaneWangYeJieXiLei parser;
        const WideText count = parser.FindTags(c.page, c.specification, -1, c.inner);
        ASSERT_EQ(parser.matchCount(), count.toInt());
        EXPECT_EQ(matchesText(parser), c.matches) << ToUtf8(c.page) << " / " << ToUtf8(c.specification);
    }
}

// Element texts: whole or inner, by index or from the list; the index form leaves the list alone.
TEST(HtmlPageParser, ReturnsElementTexts) {
    const WideText page = u"<body><div><div>x</div></div><p>one</p><p>two</p></body>";
    rg_KorvaneWangYeJieXiLei parser;
    EXPECT_EQ(parser.FindTags(page, u"div"), WideText(u"2"));
    EXPECT_EQ(parser.GetMatch(0), WideText(u"<div><div>x</div></div>"));
    EXPECT_EQ(parser.GetMatch(1), WideText(u"<div>x</div>"));
    EXPECT_EQ(parser.GetMatch(2), WideText());
    EXPECT_EQ(parser.GetMatch(-1), WideText());

    EXPECT_EQ(parser.FindTags(u"<p>other page</p>", u"p", 0, 1), WideText(u"other page"));
    EXPECT_EQ(parser.lastElementText, WideText(u"other page"));
    EXPECT_EQ(parser.FindTags(page, u"p", 1, 0), WideText(u"<p>two</p>"));
    EXPECT_EQ(parser.FindTags(page, u"p", 2, 0), WideText());
    EXPECT_EQ(parser.FindTags(page, u"body", 0, 1), WideText(u"<div><div>x</div></div><p>one</p><p>two</p>"));
    // The list made before is still the one GetMatch reads.
    EXPECT_EQ(parser.matchCount(), 2);
    EXPECT_EQ(parser.GetMatch(1), WideText(u"<div>x</div>"));

    // Appending keeps earlier records; without append the list starts over.
    EXPECT_EQ(parser.FindTags(page, u"p", -1, 0, 1), WideText(u"4"));
    EXPECT_EQ(parser.FindTags(page, u"p", -1, 0, 0), WideText(u"2"));
    EXPECT_EQ(parser.GetMatch(0), WideText(u"<p>one</p>"));
}

// Several specifications are listed together in page order.
TEST(HtmlPageParser, ListsSeveralSpecificationsInPageOrder) {
    struct Case {
        const char16_t* page;
        const char16_t* specifications;
        const char* matches;
    };
    const Case cases[] = {
        {u"<tr><th>h</th><td>a</td><th>i</th><td>b</td></tr>", u"td|th", "4-14 14-24 24-34 34-44"},
        {u"<tr><th>h</th><td>a</td></tr>", u" td | | th ", "4-14 14-24"},
        {u"<b>x</b><i>y</i>", u"", "0-8 8-16"},
        {u"<b>x</b>", u"b|b", "0-8 0-8"},
    };
    for (const auto& c : cases) {
        rg_KorvaneWangYeJieXiLei parser;
        const int count = parser.FindTagsMulti(c.page, c.specifications);
        EXPECT_EQ(count, parser.matchCount());
        EXPECT_EQ(matchesText(parser), c.matches) << ToUtf8(c.specifications);
    }
}

// Elements go longest first; the keep list spares elements whose opening tag holds a keyword.
TEST(HtmlPageParser, ExtractsElementsByTagLists) {
    struct Case {
        const char16_t* page;
        const char16_t* specifications;
        const char16_t* keepList;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"a<img src=1.png>b<IMG SRC=2.png/>c", u"img", u"", u"abc"},
        {u"a<img src=LOGO.png>b<img src=2.png>c", u"img", u"logo", u"a<img src=LOGO.png>bc"},
        {u"<p>x<img src=1>y</p>", u"img|p", u"", u""},
        {u"<div><div>x</div></div>z", u"div", u"", u"z"},
        {u"<div>x</div><div>x</div>", u"div", u"", u""},
        {u"<p>keep</p>", u"b", u"", u"<p>keep</p>"},
        {u"<p>keep</p>", u"", u"", u"<p>keep</p>"},
    };
    for (const auto& c : cases) {
        rg_KorvaneWangYeJieXiLei parser;
        WideText page = c.page;
        parser.ExtractByTagLists(page, c.specifications, c.keepList);
        EXPECT_EQ(page, WideText(c.expected)) << ToUtf8(c.page) << " / " << ToUtf8(c.specifications);
    }
}

// Broken pages end the search cleanly; deep nesting is paired without rescanning the page.
TEST(HtmlPageParser, SurvivesBrokenAndDeepPages) {
    WideText surrogates = u"<p a='?'>?</p><";
    surrogates[6] = char16_t(0xD800);
    surrogates[9] = char16_t(0xDFFF);
    const WideText pages[] = {
        surrogates,     u"<div class=\"x>",   u"<div class='a>b</div>",    u"<div =\"\"=''= >x</div><",
        u"<<<<div>>>>", u"</div></div><div>", u"<" + WideText(3000, u'a'),
    };
    for (const auto& page : pages) {
        for (const char16_t* spec : {u"", u"div", u"div,class=a", u"<div class='a'>", u"p"}) {
            rg_KorvaneWangYeJieXiLei parser;
            const int count = parser.FindTags(page, spec).toInt();
            for (int i = 0; i < count; ++i) EXPECT_LE(parser.GetMatch(i).size(), page.size());
            WideText copy = page;
            parser.ExtractByTagLists(copy, spec, u"x");
        }
    }

    WideText deep;
    const int depth = 10000;
    for (int i = 0; i < depth; ++i) deep += u"<div>";
    deep += u"x";
    for (int i = 0; i < depth; ++i) deep += u"</div>";
    rg_KorvaneWangYeJieXiLei parser;
    EXPECT_EQ(parser.FindTags(deep, u"div"), WideText::number(depth));
    EXPECT_EQ(parser.match(0)->End, deep.length());
    EXPECT_EQ(parser.match(depth - 1)->Start, 5 * (depth - 1));
    EXPECT_EQ(parser.GetMatch(depth - 1), WideText(u"<div>x</div>"));
    EXPECT_EQ(parser.FindTags(deep, u"", 3, 1).length(), (depth - 4) * 11 + 1);
}

// A long parse lets the window work in between, without pumping on every step; what a handler
// does to the caller's text meanwhile does not change the search.
TEST(HtmlPageParser, PumpsMessagesWhileSearching) {
    WideText page;
    for (int i = 0; i < 2000; ++i) page += u"<p>x</p>";
    int64_t now = 0;
    int pumps = 0;
    hooks::SetTickCount([&] { return now += 1; });  // every clock read is 1 ms of work
    hooks::SetPumpMessages([&] {
        ++pumps;
        page.clear();
    });
    rg_KorvaneWangYeJieXiLei parser;
    const WideText count = parser.FindTags(page, u"p");
    hooks::ResetAll();
    EXPECT_EQ(count, WideText(u"2000"));
    EXPECT_EQ(parser.GetMatch(1999), WideText(u"<p>x</p>"));
    EXPECT_GT(pumps, 1);
    EXPECT_LT(pumps, 2000);
}

// Generated members: copies are independent values with the same matches; the stream round-trips.
TEST(HtmlPageParser, CopiesAndStreamsItsState) {
    rg_KorvaneWangYeJieXiLei parser;
    parser.FindTags(u"<b>x</b><b>y</b>", u"b");
    auto clone = parser.clone();
    auto& copy = static_cast<rg_KorvaneWangYeJieXiLei&>(*clone);
    EXPECT_EQ(copy.GetMatch(1), WideText(u"<b>y</b>"));
    copy.FindTags(u"<i>z</i>", u"i");
    EXPECT_EQ(parser.GetMatch(1), WideText(u"<b>y</b>"));

    ObjectStream out;
    parser.save(out);
    rg_KorvaneWangYeJieXiLei loaded;
    ObjectStream in(out.bytes());
    loaded.load(in);
    EXPECT_TRUE(in.ok());
    EXPECT_EQ(matchesText(loaded), "0-8 8-16");
    EXPECT_EQ(loaded.GetMatch(0), WideText(u"<b>x</b>"));

    loaded.resetToDefault();
    EXPECT_EQ(loaded.matchCount(), 0);
    EXPECT_EQ(loaded.GetMatch(0), WideText());
}
