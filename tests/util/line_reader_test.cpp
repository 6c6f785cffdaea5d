/*
 * Tests the reader rg_KorvaneDouRuYiHangLei and the packed array rg_KorvaneWenBenShuZuLei. The
 * reader is used by setting SourceText, calling Begin or BeginAnyBreak, then calling NextLine
 * while LastIndex is at least ReadPosition; each NextLine returns the new ReadPosition and can
 * report the break that ended the line. The array keeps its elements back to back in PackedText,
 * with a CommonPrefix put in front of every element Get returns.
 */
#include "util/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/object_stream.h"
#include "util/packed_text_array.h"
#include "util/text_codec.h"

namespace {

// Parallel vectors: separators[i] is the break that ended lines[i], empty for a last line with no
// break.
struct ReadResult {
    std::vector<std::u16string> lines;
    std::vector<std::u16string> separators;
};

// For empty text LastIndex is -1, so the loop never runs and both vectors stay empty.
ReadResult readAll(const WideText& text, const WideText& separator, bool anyBreak = false) {
    rg_KorvaneDouRuYiHangLei reader;
    reader.SourceText = text;
    if (anyBreak)
        reader.BeginAnyBreak();
    else
        reader.Begin(separator);
    ReadResult result;
    while (reader.LastIndex >= reader.ReadPosition) {
        WideText line;
        WideText lineSeparator;
        reader.NextLine(line, &lineSeparator);
        result.lines.push_back(line);
        result.separators.push_back(lineSeparator);
    }
    return result;
}

}  // namespace

// The separator is chosen once for the whole text: "\r\n" wins over "\r", which wins over "\n".
TEST(LineReader, ReadsLinesWithChosenSeparator) {
    struct Case {
        const char16_t* text;
        const char16_t* separator;
        std::vector<std::u16string> lines;
        std::vector<std::u16string> separators;
    };
    // Trace of the third case: "a\rb\r\nc" holds "\r\n", so only that splits, and the lone "\r"
    // stays inside the first line. The fourth case asks for "\r\n", which the text lacks, and "\r"
    // is used instead.
    const Case cases[] = {
        {u"a\r\nb\r\n", u"", {u"a", u"b"}, {u"\r\n", u"\r\n"}},
        {u"a\nb", u"", {u"a", u"b"}, {u"\n", u""}},
        {u"a\rb\r\nc", u"", {u"a\rb", u"c"}, {u"\r\n", u""}},
        {u"a\rb\nc", u"\r\n", {u"a", u"b\nc"}, {u"\r", u""}},
        {u"\r\n\r\n", u"", {u"", u""}, {u"\r\n", u"\r\n"}},
        {u"", u"", {}, {}},
        {u"one", u"", {u"one"}, {u""}},
        {u"a||b||", u"||", {u"a", u"b"}, {u"||", u"||"}},
    };
    for (const auto& c : cases) {
        const ReadResult got = readAll(c.text, c.separator);
        EXPECT_EQ(got.lines, c.lines) << ToUtf8(c.text);
        EXPECT_EQ(got.separators, c.separators) << ToUtf8(c.text);
    }
}

// Every break ends a line, of whatever kind the text's own is; the reader still names the text's own
// (the one Begin picks), and NextLine the one that ended each line.
TEST(LineReader, AnyBreakEndsALine) {
    struct Case {
        const char16_t* text;
        std::vector<std::u16string> lines;
        std::vector<std::u16string> separators;
        const char16_t* own;
    };
    const Case cases[] = {
        {u"k=v\n[s]\r\nj=w\r\n", {u"k=v", u"[s]", u"j=w"}, {u"\n", u"\r\n", u"\r\n"}, u"\r\n"},
        {u"a\rb\r\nc", {u"a", u"b", u"c"}, {u"\r", u"\r\n", u""}, u"\r\n"},
        {u"a\n\rb", {u"a", u"", u"b"}, {u"\n", u"\r", u""}, u"\r"},
        {u"a\r\r\nb\n", {u"a", u"", u"b"}, {u"\r", u"\r\n", u"\n"}, u"\r\n"},
        {u"a\u2028b\u0085c", {u"a\u2028b\u0085c"}, {u""}, u"\n"},
        {u"", {}, {}, u"\n"},
    };
    for (const auto& c : cases) {
        // The empty separator is passed only to fill the parameter; BeginAnyBreak does not take
        // it.
        const ReadResult got = readAll(c.text, {}, true);
        EXPECT_EQ(got.lines, c.lines) << ToUtf8(c.text);
        EXPECT_EQ(got.separators, c.separators) << ToUtf8(c.text);
        // A fresh reader, because readAll does not expose its own. With no break in the text,
        // Separator is "\n", as the last case shows.
        rg_KorvaneDouRuYiHangLei reader;
        reader.SourceText = c.text;
        reader.BeginAnyBreak();
        EXPECT_EQ(reader.Separator, WideText(c.own)) << ToUtf8(c.text);
    }
    // Begin afterwards is the one-separator reading again.
    rg_KorvaneDouRuYiHangLei reader;
    reader.SourceText = u"a\nb\r\n";
    reader.BeginAnyBreak();
    // This text holds "\r\n", so after Begin only that splits, and the "\n" stays inside the first
    // line.
    reader.Begin();
    WideText line;
    reader.NextLine(line);
    EXPECT_EQ(line, WideText(u"a\nb"));
}

TEST(LineReader, ReadingPastTheEndChangesNothing) {
    rg_KorvaneDouRuYiHangLei reader;
    reader.SourceText = u"a\nb";
    reader.Begin();
    WideText line;
    reader.NextLine(line);
    // The last line has no separator, yet the separator's length is still added.
    EXPECT_EQ(reader.NextLine(line), 4);
    EXPECT_EQ(line, WideText(u"b"));
    EXPECT_EQ(reader.LineEnd, 3);
    // Once ReadPosition is past LastIndex, NextLine clears the line and leaves ReadPosition at 4.
    line = u"stale";
    EXPECT_EQ(reader.NextLine(line), 4);
    EXPECT_TRUE(line.empty());
    EXPECT_EQ(reader.ReadPosition, 4);

    reader.SourceText.clear();
    reader.Begin();
    EXPECT_EQ(reader.LastIndex, -1);

    // Without Begin, NextLine reads the whole text up to the LastIndex set here and returns one
    // past it, 3.
    rg_KorvaneDouRuYiHangLei unprepared;
    unprepared.SourceText = u"a\nb";
    unprepared.LastIndex = 2;
    EXPECT_EQ(unprepared.NextLine(line), 3);
    EXPECT_EQ(line, WideText(u"a\nb"));
}

// The saved state includes the read position, so the loaded copy goes on with the second line.
TEST(LineReader, SavesAndLoadsItsState) {
    rg_KorvaneDouRuYiHangLei reader;
    reader.SourceText = u"x\ny";
    reader.Begin();
    WideText line;
    reader.NextLine(line);
    ObjectStream out;
    reader.save(out);
    rg_KorvaneDouRuYiHangLei copy;
    ObjectStream in(out.bytes());
    copy.load(in);
    ASSERT_TRUE(in.ok());
    copy.NextLine(line);
    EXPECT_EQ(line, WideText(u"y"));
    EXPECT_FALSE(copy == reader);  // equality is identity for this class
    EXPECT_TRUE(reader == reader);
}

// Elements past the end read as empty, with the prefix still in front.
TEST(PackedTextArray, StoresElementsBackToBack) {
    // NextStart 3 is where the next appended element would begin in PackedText, and LastLength 2
    // is the length of "yz".
    rg_KorvaneWenBenShuZuLei packed;
    packed.AssignFrom({u"x", u"", u"yz"});
    EXPECT_EQ(packed.Count(), 3);
    EXPECT_EQ(packed.PackedText, WideText(u"xyz"));
    EXPECT_EQ(packed.NextStart, 3);
    EXPECT_EQ(packed.LastLength, 2);
    struct Case {
        const char16_t* prefix;
        int index;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"", 0, u"x"},       {u"", 1, u""},         {u"", 2, u"yz"},     {u"", 3, u""},
        {u"/d/", 0, u"/d/x"}, {u"/d/", 2, u"/d/yz"}, {u"/d/", 3, u"/d/"},
    };
    for (const auto& c : cases) {
        packed.CommonPrefix = c.prefix;
        EXPECT_EQ(packed.Get(c.index), WideText(c.expected)) << c.index;
    }
}

// Clear empties the elements but keeps CommonPrefix, while AssignFrom drops it.
TEST(PackedTextArray, ClearKeepsPrefixAssignDropsIt) {
    rg_KorvaneWenBenShuZuLei packed;
    packed.CommonPrefix = u"p:";
    packed.Append(u"one");
    packed.Append(u"two");
    EXPECT_EQ(packed.Get(1), WideText(u"p:two"));
    packed.Clear(10);
    EXPECT_EQ(packed.Count(), 0);
    EXPECT_EQ(packed.NextStart, 0);
    packed.Append(u"three");
    EXPECT_EQ(packed.Get(0), WideText(u"p:three"));
    packed.AssignFrom({u"a"});
    EXPECT_EQ(packed.Get(0), WideText(u"a"));

    // A pair cut short by a truncated offsets buffer reads its missing length as 0.
    packed.AssignFrom({u"ab", u"cd"});
    packed.Offsets.resize(12);
    EXPECT_EQ(packed.Get(1), WideText());
    EXPECT_EQ(packed.Get(0), WideText(u"ab"));
}
