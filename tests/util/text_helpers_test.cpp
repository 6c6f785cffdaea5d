/*
 * Checks the text and path helpers: trimming, stripping, cutting between markers, splitting,
 * joining, replacing and path splitting. Most tests are tables of Case rows whose failures are
 * tagged with show(). The CollectTextsBetween tests share a fixture that routes the message-pump
 * hook into a counter and resets every hook afterwards, so later tests see the default behaviour.
 * The pumping test also replaces the tick-count hook with a simulated clock.
 */
#include "util/text_helpers.h"

#include <gtest/gtest.h>

#include <string>

#include "util/path_helpers.h"
#include "util/system_hooks.h"
#include "util/text_codec.h"

namespace {

// gtest prints std::string, so wide texts are shown as UTF-8 in failure messages.
std::string show(const WideText& t) {
    return ToUtf8(t);
}

}  // namespace

// Each mode trims its own ends, 160 and U+3000 count as blanks, and an all-blank text becomes empty.
TEST(TrimText, TrimsByMode) {
    // Mode 0 trims both ends, 1 only the start, 2 only the end, and 3 removes blanks everywhere;
    // any other mode, such as 7 or -1, leaves the text alone.
    struct Case {
        const char16_t* text;
        int mode;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"\u00A0 abc\u3000", 0, u"abc"},
        {u" \tabc \n", 1, u"abc \n"},
        {u" \tabc \n", 2, u" \tabc"},
        {u"a b\tc", 3, u"abc"},
        {u" a ", 7, u" a "},
        {u" a ", -1, u" a "},
        {u" \u00A0\u3000\r\n", 0, u""},
        {u" \u00A0\u3000\r\n", 1, u""},
        {u" \u00A0\u3000\r\n", 2, u""},
        {u" \u00A0\u3000\r\n", 3, u""},
        {u"", 0, u""},
        {u"abc", 0, u"abc"},
    };
    for (const auto& c : cases) {
        WideText text(c.text);
        TrimText(text, c.mode);
        EXPECT_EQ(text, WideText(c.expected)) << show(c.text) << " mode " << c.mode;
        // TrimmedCopy must give the same result as TrimText while leaving its argument as it was.
        const WideText original(c.text);
        EXPECT_EQ(TrimmedCopy(original, c.mode), WideText(c.expected));
        EXPECT_EQ(original, WideText(c.text));
    }
}

// The result tells whether something is left after a removal, not just whether one happened.
TEST(StripChar, RemovesMatchingEndCodeUnit) {
    struct Case {
        bool leading;
        const char16_t* text;
        char16_t c;
        int result;
        const char16_t* after;
    };
    // A lone '"' stripped from the end leaves an empty text, so the result is 0 although a removal
    // happened. Only the end code unit is looked at, so the 'b' inside "abc" stays.
    const Case cases[] = {
        {false, u"\"", u'"', 0, u""},     {false, u"ab\"", u'"', 1, u"ab"}, {true, u"abc", u'x', 0, u"abc"},
        {true, u"xabc", u'x', 1, u"abc"}, {true, u"", u'x', 0, u""},        {false, u"abc", u'b', 0, u"abc"},
    };
    for (const auto& c : cases) {
        WideText text(c.text);
        const int result = c.leading ? StripLeadingChar(text, c.c) : StripTrailingChar(text, c.c);
        EXPECT_EQ(result, c.result) << show(c.text);
        EXPECT_EQ(text, WideText(c.after)) << show(c.text);
    }
}

// A given prefix is removed only when the text starts with all of it: "*" goes with "*", but
// "*News" keeps its star under "**". An empty prefix drops the first two code units whatever they
// are, so "abc" becomes "c" and "x" becomes empty.
TEST(StripTwoCharPrefix, RemovesMatchingOrAnyPrefix) {
    struct Case {
        const char16_t* text;
        const char16_t* prefix;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"**News", u"**", u"News"}, {u"*", u"*", u""},           {u"abc", u"", u"c"}, {u"x", u"", u""},
        {u"News", u"**", u"News"},   {u"*News", u"**", u"*News"},
    };
    for (const auto& c : cases) {
        WideText text(c.text);
        StripTwoCharPrefix(text, c.prefix);
        EXPECT_EQ(text, WideText(c.expected)) << show(c.text);
    }
}

// A miss leaves the position at -2 so that callers can tell "not found" from "found at 0".
TEST(TextBetween, CutsBetweenMarkers) {
    // position is the search start on input and the index just past the end marker on output;
    // markerIndex is where the start marker begins. For "a<b>c</b>" the piece starts at 4 and ends
    // at 5. Offsets -3 and 4 widen that to 1 through 9, giving "<b>c</b>", and the end marker ends
    // at 9. An empty end marker runs to the end of the text, and in backward mode an empty piece
    // between adjacent markers counts as a miss.
    struct Case {
        const char16_t* source;
        const char16_t* start;
        const char16_t* end;
        int position;
        bool backward;
        bool ignoreCase;
        int startOffset;
        int endOffset;
        const char16_t* expected;
        int positionAfter;
        int markerIndex;  // -1: none appended
    };
    const Case cases[] = {
        {u"a<b>c</b>", u"<b>", u"</b>", 0, false, false, 0, 0, u"c", 9, 1},
        {u"a<b>c</b>", u"<b>", u"</b>", 0, false, false, -3, 4, u"<b>c</b>", 9, 1},
        {u"a<b>c</b>", u"<i>", u"</b>", 0, false, false, 0, 0, u"", -2, -1},
        {u"a<b>c</b>", u"<b>", u"</i>", 0, false, false, 0, 0, u"", -2, -1},
        {u"a<b>c</b>", u"<B>", u"</B>", 0, false, false, 0, 0, u"", -2, -1},
        {u"a<b>c</b>", u"<B>", u"</B>", 0, false, true, 0, 0, u"c", 9, 1},
        {u"a<b>c</b>", u"<b>", u"</b>", 2, false, false, 0, 0, u"", -2, -1},
        // An empty start marker starts at 0 whatever the position.
        {u"xy|z|w", u"", u"|", 4, false, false, 0, 0, u"xy", 3, 0},
        {u"ab[cd", u"[", u"", 0, false, false, 0, 0, u"cd", 5, 2},
        {u"<p>x</p>", u"<p", u"</p>", 0, false, false, -2, 4, u"<p>x</p>", 8, 0},
        // Offsets beyond the text are clamped; a reversed interval is empty.
        {u"[ab]", u"[", u"]", 0, false, false, -9, 9, u"[ab]", 4, 0},
        {u"[ab]", u"[", u"]", 0, false, false, 2, -1, u"", 4, 0},
        // Backward: the nearest start marker before the end marker.
        {u"<a>x<a>yz</a>", u"<a>", u"</a>", 0, true, false, 0, 0, u"yz", 13, 4},
        {u"<a></a>", u"<a>", u"</a>", 0, true, false, 0, 0, u"", -2, -1},
        {u"</a>", u"<a>", u"</a>", 0, true, false, 0, 0, u"", -2, -1},
        {u"<a>x</a>", u"", u"</a>", 0, true, false, 0, 0, u"<a>x", 8, 0},
        // Backward: a start marker before the search position does not count.
        {u"<a>x</a><a>y</a>", u"<a>", u"</a>", 2, true, false, 0, 0, u"", -2, -1},
        {u"<a>x</a><a>y</a>", u"<a>", u"</a>", 8, true, false, 0, 0, u"y", 16, 8},
    };
    for (const auto& c : cases) {
        int32_t position = c.position;
        IntArray positions;
        // positions receives at most one entry, the start marker's index, and only when a piece is
        // found.
        const WideText got = TextBetween(c.source, c.start, c.end, position, c.backward, c.ignoreCase,
                                         c.startOffset, c.endOffset, &positions);
        EXPECT_EQ(got, WideText(c.expected)) << show(c.source) << " from " << c.position;
        EXPECT_EQ(position, c.positionAfter) << show(c.source) << " from " << c.position;
        if (c.markerIndex < 0) {
            EXPECT_TRUE(positions.empty()) << show(c.source);
        } else {
            ASSERT_EQ(positions.count(), 1) << show(c.source);
            EXPECT_EQ(positions[0], c.markerIndex) << show(c.source);
        }
    }
}

// SetUp routes the message-pump hook into pumps; TearDown restores every hook, including the clock
// that the pumping test replaces.
class CollectTextsBetweenTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks::SetPumpMessages([this] { ++pumps; });
    }
    void TearDown() override { hooks::ResetAll(); }
    int pumps = 0;
};

// Empty pieces are skipped without ending the collection; markers match without ASCII case.
TEST_F(CollectTextsBetweenTest, CollectsEveryNonEmptyPiece) {
    struct Case {
        const char16_t* text;
        const char16_t* start;
        const char16_t* end;
        bool keepMarkers;
        std::u16string expected;  // pieces joined by "|"
        std::vector<int> positions;
    };
    // positions lists every marker pair found, including the empty "[]" at 3, while out keeps only
    // the non-empty pieces. Both containers start with stale entries to prove they are cleared
    // first.
    const Case cases[] = {
        {u"[a][][b]", u"[", u"]", false, u"a|b", {0, 3, 5}},
        {u"[a][][b]", u"[", u"]", true, u"[a]|[b]", {0, 3, 5}},
        {u"<P>x</p> <p>Y</P>", u"<p>", u"</p>", false, u"x|Y", {0, 9}},
        {u"no markers", u"[", u"]", false, u"", {}},
        {u"[open", u"[", u"]", false, u"", {}},
        // Refused: an empty start marker would find the same piece for ever.
        {u"a]b]", u"", u"]", false, u"", {}},
    };
    for (const auto& c : cases) {
        TextArray out{u"stale"};
        IntArray positions{99};
        int32_t position = 0;
        CollectTextsBetween(out, c.text, c.start, c.end, &position, 0, 0, &positions, c.keepMarkers);
        EXPECT_EQ(JoinTexts(out, u"|", true), WideText(c.expected)) << show(c.text);
        EXPECT_EQ(std::vector<int>(positions.begin(), positions.end()), c.positions) << show(c.text);
        // The refused row is left out of this check, since the collection never searches there.
        if (c.start[0] != 0) {
            EXPECT_EQ(position, -2) << show(c.text);
        }
    }
    // Summed over all rows: collecting pumps messages at least once.
    EXPECT_GT(pumps, 0);
}

// Starting at 3 skips "[a]". A negative position yields nothing and no pump, and it also clears
// the "b|c" left in out by the first call.
TEST_F(CollectTextsBetweenTest, StartsAtGivenPositionAndStopsOnNegative) {
    TextArray out;
    int32_t position = 3;
    CollectTextsBetween(out, u"[a][b][c]", u"[", u"]", &position);
    EXPECT_EQ(JoinTexts(out, u"|", true), WideText(u"b|c"));

    position = -1;
    pumps = 0;
    CollectTextsBetween(out, u"[a][b]", u"[", u"]", &position);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(pumps, 0);

    // Offsets that cover both markers keep them.
    CollectTextsBetween(out, u"x<p>1</p><p>2</p>", u"<p", u"</p>", nullptr, -2, 4);
    EXPECT_EQ(JoinTexts(out, u"|", true), WideText(u"<p>1</p>|<p>2</p>"));
}

// Long collections keep pumping, about once every 10 ms of work rather than before every search.
TEST_F(CollectTextsBetweenTest, PumpsAboutEveryTenMilliseconds) {
    WideText text;
    for (int i = 0; i < 100; ++i) text += u"[x]";
    int64_t nowMs = 0;
    int64_t stepMs = 0;
    // The lambda captures by reference, so changing stepMs between calls changes how far each
    // clock read advances.
    hooks::SetTickCount([&] { return nowMs += stepMs; });
    TextArray out;
    CollectTextsBetween(out, text, u"[", u"]");
    EXPECT_EQ(out.count(), 100);
    // With the clock frozen, only one pump happens for all 100 pieces.
    EXPECT_EQ(pumps, 1);

    pumps = 0;
    stepMs = 5;
    CollectTextsBetween(out, text, u"[", u"]");
    // When each clock read advances 5 ms, 100 pieces give 50 to 52 pumps, about one per 10 ms of
    // simulated time.
    EXPECT_GE(pumps, 50);
    EXPECT_LE(pumps, 52);
}

// Without dropping, a trailing separator gives an empty last piece; blank-only pieces count as empty.
TEST(SplitText, SplitsBySeparatorOrAnyChar) {
    struct Case {
        bool anyChar;
        const char16_t* text;
        const char16_t* separator;
        bool trim;
        bool drop;
        std::vector<std::u16string> expected;
    };
    // Empty text gives no pieces, but empty text with an empty separator gives one empty piece,
    // and an empty separator otherwise returns the whole text. In any-char mode each character of
    // the separator splits on its own, so "\r\n" leaves an empty piece between \r and \n. The
    // stale entry in out must be gone afterwards.
    const Case cases[] = {
        {false, u"a,", u",", false, false, {u"a", u""}},
        {false, u"a,,b", u",", false, false, {u"a", u"", u"b"}},
        {false, u"a,,b", u",", false, true, {u"a", u"b"}},
        {false, u" a , \u3000 ,b", u",", true, false, {u"a", u"", u"b"}},
        {false, u" a , \u3000 ,b", u",", false, true, {u" a ", u"b"}},
        {false, u"a[#]b[#]", u"[#]", false, false, {u"a", u"b", u""}},
        {false, u"", u",", false, false, {}},
        {false, u"a,b", u"", false, false, {u"a,b"}},
        {false, u"", u"", false, false, {u""}},
        {false, u"abc", u",", false, false, {u"abc"}},
        {true, u"a\r\nb\rc", u"\r\n", false, false, {u"a", u"", u"b", u"c"}},
        {true, u"a\r\nb\rc", u"\r\n", true, true, {u"a", u"b", u"c"}},
        {true, u" x | y |", u"|", true, true, {u"x", u"y"}},
        {true, u"a|b", u"", false, false, {u"a|b"}},
        {true, u"", u"|", false, false, {}},
    };
    for (const auto& c : cases) {
        TextArray out{u"stale"};
        const int count = c.anyChar ? SplitTextAtAnyChar(c.text, out, c.separator, c.trim, c.drop)
                                    : SplitText(c.text, out, c.separator, c.trim, c.drop);
        EXPECT_EQ(count, static_cast<int>(c.expected.size())) << show(c.text);
        EXPECT_EQ(std::vector<std::u16string>(out.begin(), out.end()), c.expected) << show(c.text);
    }
}

TEST(JoinTexts, JoinsByMode) {
    const TextArray abc{u"a", u"", u"b"};
    struct Case {
        TextArray items;
        bool beforeEvery;
        bool titles;
        const char16_t* prefix;
        const char16_t* suffix;
        const char16_t* expected;
    };
    // With before-every, empty items still get their separators ("a,,b"); without it they are
    // skipped unless a prefix or suffix wraps them. In titles mode each path is reduced to its
    // file title. An empty list gives empty text even with a prefix and suffix.
    const Case cases[] = {
        {abc, true, false, u"", u"", u"a,,b"},
        {abc, false, false, u"", u"", u"a,b"},
        {abc, true, false, u"<", u">", u"<a>,<>,<b>"},
        {{u"", u"a"}, false, false, u"", u"", u"a"},
        {{u"", u"a"}, true, false, u"", u"", u",a"},
        // Without before-every the wrapped empty element already makes the result non-empty.
        {{u"", u"a"}, false, false, u"<", u">", u"<>,<a>"},
        {{u"a", u""}, false, false, u"<", u">", u"<a><>"},
        {{u"/d/x.tar.gz", u"/d/readme"}, true, true, u"", u"", u"x.tar,readme"},
        {{}, true, false, u"<", u">", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JoinTexts(c.items, u",", c.beforeEvery, c.titles, {}, c.prefix, c.suffix),
                  WideText(c.expected))
            << show(c.expected);
}

TEST(JoinTexts, PicksSeparatorsFromChoices) {
    // Each of the seven separators is picked from the choices, so eight one-letter items always
    // join into 15 code units. Twenty rounds make it practically certain that both choices appear.
    const TextArray items{u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h"};
    const TextArray choices{u"-", u"+"};
    bool sawDash = false;
    bool sawPlus = false;
    for (int round = 0; round < 20; ++round) {
        const WideText joined = JoinTexts(items, u",", true, false, choices);
        ASSERT_EQ(joined.length(), 15);
        for (int i = 1; i < joined.length(); i += 2) {
            EXPECT_TRUE(joined[i] == u'-' || joined[i] == u'+') << show(joined);
            sawDash |= joined[i] == u'-';
            sawPlus |= joined[i] == u'+';
        }
    }
    EXPECT_TRUE(sawDash && sawPlus);
}

TEST(Replaced, ReplacesFromStartAtMostCount) {
    struct Case {
        const char16_t* text;
        int start;
        int count;
        bool ignoreCase;
        const char16_t* expected;
    };
    // A count of -1 replaces every match and 0 replaces none; start 1 passes over the match at 0,
    // so the first replacement hits the second "ab".
    const Case cases[] = {
        {u"ab ab ab", 0, -1, false, u"X X X"},  {u"ab ab ab", 0, 0, false, u"ab ab ab"},
        {u"ab ab ab", 0, 1, false, u"X ab ab"}, {u"ab ab ab", 1, 1, false, u"ab X ab"},
        {u"AB ab", 0, -1, false, u"AB X"},      {u"AB ab", 0, -1, true, u"X X"},
    };
    for (const auto& c : cases) {
        const WideText text(c.text);
        EXPECT_EQ(Replaced(text, u"ab", u"X", c.start, c.count, c.ignoreCase), WideText(c.expected))
            << show(c.text);
        // Replaced returns a new text; its argument must stay unchanged.
        EXPECT_EQ(text, WideText(c.text));
    }
}

TEST(SmallHelpers, AnswerAsDocumented) {
    EXPECT_EQ(ContainsAnyChar(u"xyz", u"abz"), 1);
    EXPECT_EQ(ContainsAnyChar(u"xyz", u"abc"), 0);
    EXPECT_EQ(ContainsAnyChar(u"xyz", u""), 0);
    EXPECT_EQ(ContainsAnyChar(u"", u"abc"), 0);
    EXPECT_EQ(BoolToDigit(true), WideText(u"1"));
    EXPECT_EQ(BoolToDigit(false), WideText(u"0"));
    EXPECT_EQ(RecordSeparatorText(), WideText(1, char16_t(30)));

    const ByteBuffer ten("0123456789");
    struct Case {
        int start;
        int length;
        const char* expected;
    };
    // MiddleBytes clips at the end, so 8 and 5 over ten bytes give "89". A start at the length, a
    // negative start, a negative length or a zero length give empty output.
    const Case cases[] = {{8, 5, "89"}, {10, 1, ""}, {-1, 3, ""}, {2, -1, ""}, {2, 0, ""}, {0, 3, "012"}};
    for (const auto& c : cases)
        EXPECT_EQ(MiddleBytes(ten, c.start, c.length).toString(), c.expected) << c.start << "," << c.length;
}

TEST(PathHelpers, SplitAndCompletePaths) {
    struct Case {
        WideText (*op)(const WideText&);
        const char16_t* input;
        const char16_t* expected;
    };
    // Lambdas without captures convert to plain function pointers, which lets the helpers that
    // take an extra flag sit in the same table with that flag fixed.
    const auto folder = [](const WideText& p) { return FolderOfPath(p); };
    const auto folderOfAddress = [](const WideText& p) { return FolderOfPath(p, true); };
    const auto name = [](const WideText& p) { return FileNameOfPath(p); };
    const auto host = [](const WideText& p) { return HostOfAddress(p); };
    const auto hostWithScheme = [](const WideText& p) { return HostOfAddress(p, true); };
    const Case cases[] = {
        {AddTrailingBackslash, u"/a", u"/a/"},
        {AddTrailingBackslash, u"/a/", u"/a/"},
        {AddTrailingBackslash, u"", u"/"},
        {RemoveTrailingBackslash, u"/a/", u"/a"},
        {RemoveTrailingBackslash, u"/a", u"/a"},
        {folder, u"/a/b.txt", u"/a"},
        {folder, u"b.txt", u""},
        {folderOfAddress, u"ftp://h/x/y.png", u"ftp://h/x"},
        {name, u"/a/b.txt", u"b.txt"},
        {name, u"b.txt", u"b.txt"},
        {FileTitleOfPath, u"/a/b.tar.gz", u"b.tar"},
        {FileTitleOfPath, u"/a/readme", u"readme"},
        {FileTitleOfPath, u"/a/.cfg", u""},
        {FileTitleOfPath, u"/a.d/readme", u"readme"},
        {host, u"ftp://host/p/q", u"host"},
        {hostWithScheme, u"ftp://host/p/q", u"ftp://host"},
        {host, u"host/p", u"host"},
        {hostWithScheme, u"host/p", u"host"},
        {host, u"ftp://host", u"host"},
        {EnsureUrlScheme, u"//host/p", u"https://host/p"},
        {EnsureUrlScheme, u"Host/p", u"http://Host/p"},
        {EnsureUrlScheme, u"HTTP://x", u"HTTP://x"},
        {EnsureUrlScheme, u"https://x", u"https://x"},
        {EnsureUrlScheme, u"ftp://x", u"http://ftp://x"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.op(c.input), WideText(c.expected)) << show(c.input);
}
