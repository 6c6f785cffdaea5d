/*
 * Checks the charset helpers against fixed tables: marks per charset name, the UTF-8 guess,
 * code-page names, list membership, meta scanning, detection, conversion and reading files. Most
 * tests loop over a const Case array and tag each failure with the row's label, index or input, so
 * a bad row can be found in the output. Byte inputs come from bytesOf. The file tests write each
 * row into a TempFolder that lives for one test body and is deleted with its contents when the
 * test returns. The conversion tests work on a copy of each input, because the converters change
 * the buffer they are given.
 */
#include "util/text_encodings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "util/text_codec.h"

namespace {

// Takes ints so that a brace list can mix hex bytes, character literals and zeros without
// narrowing errors; each value keeps only its low 8 bits.
ByteBuffer bytesOf(std::initializer_list<int> values) {
    ByteBuffer b;
    for (int v : values) b.push_back(static_cast<uint8_t>(v));
    return b;
}

// Scratch directory for the file-reading tests; everything written through it is removed when the
// object goes out of scope.
class TempFolder {
public:
    // The name joins the run's random seed with this object's address, so two folders alive in the
    // same run get different paths; create_directories leaves an existing directory as it is.
    TempFolder() {
        path_ = std::filesystem::temp_directory_path() /
                ("quorella_enc_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(path_);
    }
    // Runs even when an ASSERT ends the test early, so a failing row leaves no files behind.
    ~TempFolder() { std::filesystem::remove_all(path_); }
    WideText write(const std::string& name, const ByteBuffer& bytes) const {
        // The stream is a temporary that is destroyed at the end of this statement, which closes
        // and flushes the file before the returned path reaches a reader.
        std::ofstream(path_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return FromUtf8((path_ / name).string());
    }

private:
    std::filesystem::path path_;
};

}  // namespace

// Names match without regard to ASCII case but only in these exact spellings: "UTF8" and "unicode"
// get no mark, and "UTF-16" shares its mark with "utf-16le". An empty name gives an empty buffer.
TEST(ByteOrderMark, PerCharsetIgnoringAsciiCase) {
    struct Case {
        const char16_t* charset;
        ByteBuffer mark;
    };
    const Case cases[] = {
        {u"UTF-8", bytesOf({0xEF, 0xBB, 0xBF})},
        {u"utf-8", bytesOf({0xEF, 0xBB, 0xBF})},
        {u"UTF-16", bytesOf({0xFF, 0xFE})},
        {u"utf-16le", bytesOf({0xFF, 0xFE})},
        {u"UTF-16BE", bytesOf({0xFE, 0xFF})},
        {u"unicode", {}},
        {u"UTF8", {}},
        {u"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ByteOrderMarkFor(c.charset), c.mark) << ToUtf8(c.charset);
}

// Two- and three-byte sequences must outnumber stray bytes; pure ASCII is never "probably UTF-8".
TEST(IsProbablyUtf8, CountsSequencesAgainstInvalidBytes) {
    struct Case {
        ByteBuffer bytes;
        bool expected;
    };
    // The last two rows show the weighing: one sequence against two invalid bytes fails, while two
    // sequences against one invalid byte pass.
    const Case cases[] = {
        {bytesOf({0xC3, 0xA9}), true},
        {bytesOf({0xD6, 0xD0}), false},  // GBK 中
        {bytesOf({0xE4, 0xB8}), false},  // a cut three-byte sequence
        {bytesOf({0xE4, 0xB8, 0xAD, 0xE6, 0x96, 0x87}), true},
        {bytesOf({'a', 'b', 'c'}), false},
        {{}, false},
        {bytesOf({0xF0, 0x9F, 0x98, 0x80}), false},  // four-byte sequences are not recognised
        {bytesOf({0xC3, 0xA9, 0xFF, 0xFF}), false},  // one sequence, two invalid bytes
        {bytesOf({0xC3, 0xA9, 0xC3, 0xA9, 0xFF}), true},
    };
    // The row index tags failures because the byte buffers have no readable form in the output.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(IsProbablyUtf8(cases[i].bytes), cases[i].expected) << i;
}

// Known numbers give the table's names in upper case; numbers not in the table, including 0, give
// an empty text.
TEST(CodePageName, LooksUpTheTableUpperCased) {
    struct Case {
        int codePage;
        const char16_t* name;
    };
    const Case cases[] = {
        {936, u"GBK"}, {950, u"BIG5"},           {65001, u"UTF-8"},      {1252, u"ISO-8859-1"},
        {12345, u""},  {949, u"KS_C_5601-1987"}, {28598, u"ISO-8859-8"}, {38598, u"ISO-8859-8-I"},
        {0, u""}};
    for (const auto& c : cases) EXPECT_EQ(CodePageName(c.codePage), WideText(c.name)) << c.codePage;
}

// The list is cut at any of the separator characters and each piece is trimmed before an exact,
// case-sensitive comparison. An empty text never matches, even against the empty piece in "a||b".
// With no separators the whole list is one piece, so "a|b" matches itself.
TEST(IsOneOf, ExactMatchOfTrimmedPieces) {
    struct Case {
        const char16_t* text;
        const char16_t* list;
        const char16_t* separators;
        bool expected;
    };
    const Case cases[] = {
        {u"b", u"a|b|c", u"|", true},  {u"B", u"a|b|c", u"|", false}, {u"b", u" a | b ", u"|", true},
        {u"", u"a||b", u"|", false},   {u"b", u"", u"|", false},      {u"c", u"a,b;c", u",;", true},
        {u"a|b", u"a|b", u"|", false}, {u"a|b", u"a|b", u"", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsOneOf(c.text, c.list, c.separators), c.expected)
            << ToUtf8(c.text) << " in " << ToUtf8(c.list);
}

// The attribute name matches without case and either quote may be used; the value comes back
// exactly as written, spaces included. Only charset declared inside a meta tag counts, and a tag
// that is never closed yields nothing.
TEST(FindMetaCharset, FirstMetaThatDeclaresOne) {
    struct Case {
        const char16_t* html;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"<meta charset=\"gb2312\">", u"gb2312"},
        {u"<META CHARSET='Big5'>", u"Big5"},
        {u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">", u"utf-8"},
        {u"<meta name=\"x\"><meta charset=\"euc-jp\">", u"euc-jp"},
        {u"<meta charset=\" x \">", u" x "},
        {u"<p>charset=\"no\"</p>", u""},
        {u"<meta charset=\"gbk\"", u""},
        {u"", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(FindMetaCharset(c.html), WideText(c.expected)) << ToUtf8(c.html);
}

// The second argument is false here, so no meta tag is consulted. A mark sets markLength to its
// byte count. Without a mark, a zero second byte means UTF-16 and a zero first byte means
// UTF-16BE. Bytes that read as UTF-8 beat the given default. Otherwise the default is used, and an
// empty default falls back to GBK.
TEST(DetectCharset, MarksZeroBytesUtf8AndDefaults) {
    struct Case {
        ByteBuffer bytes;
        const char16_t* defaultCharset;
        const char16_t* expected;
        int markLength;
    };
    const Case cases[] = {
        {bytesOf({0xEF, 0xBB, 0xBF, 'a'}), u"", u"UTF-8", 3},
        {bytesOf({0xFF, 0xFE, 'a', 0}), u"", u"UTF-16", 2},
        {bytesOf({0xFE, 0xFF, 0, 'a'}), u"", u"UTF-16BE", 2},
        {bytesOf({'a', 0}), u"", u"UTF-16", -1},
        {bytesOf({0, 'a'}), u"", u"UTF-16BE", -1},
        {bytesOf({0xE4, 0xB8, 0xAD}), u"BIG5", u"UTF-8", -1},
        {bytesOf({0xD6, 0xD0, 0xCE, 0xC4}), u"BIG5", u"BIG5", -1},
        {bytesOf({0xD6, 0xD0, 0xCE, 0xC4}), u"", u"GBK", -1},
        {bytesOf({'a', 'b'}), u"", u"GBK", -1},
        {bytesOf({0xEF}), u"", u"GBK", -1},  // one byte: no mark, no zero-byte test
        {{}, u"", u"GBK", -1},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Preset to -1, so the rows expecting -1 hold whether the function writes -1 or leaves
        // mark untouched.
        int32_t mark = -1;
        EXPECT_EQ(DetectCharset(cases[i].bytes, false, mark, cases[i].defaultCharset),
                  WideText(cases[i].expected))
            << i;
        EXPECT_EQ(mark, cases[i].markLength) << i;
    }
}

// A page that declares GBK but whose bytes read as UTF-8 was saved as UTF-8.
TEST(DetectCharset, MetaCharsetWhenScanning) {
    int32_t mark = 0;
    const std::string gbkPage = "<meta charset=\"gbk\">\xD6\xD0";
    // The declared name is returned as written, in lower case, because the bytes after the tag do
    // not read as UTF-8.
    EXPECT_EQ(DetectCharset(ByteBuffer(gbkPage), true, mark, {}), WideText(u"gbk"));
    const std::string utf8Page = "<meta charset=\"gb2312\">\xE4\xB8\xAD";
    EXPECT_EQ(DetectCharset(ByteBuffer(utf8Page), true, mark, {}), WideText(u"UTF-8"));
    const std::string big5Page = "<meta charset='big5'>abc";
    EXPECT_EQ(DetectCharset(ByteBuffer(big5Page), true, mark, {}), WideText(u"big5"));
    // With scanning off the meta tag is ignored and plain ASCII falls through to GBK, since the
    // default is empty.
    EXPECT_EQ(DetectCharset(ByteBuffer(big5Page), false, mark, {}), WideText(u"GBK"));
}

// Conversion happens in place, after the first skip bytes are dropped; UTF-16 output carries no
// mark. Several names reach other converters, as the labels say. A charset without a converter, an
// unknown name or a name carrying iconv options empties the buffer. Two names that differ only in
// case just skip, and a skip of 5 over 2 bytes leaves nothing. Each character that cannot be
// mapped becomes one '?'.
TEST(ConvertCharset, NativeAndIconvRoutes) {
    const WideText text = u"中文 abc";
    struct Case {
        const char* label;
        ByteBuffer input;
        const char16_t* from;
        const char16_t* to;
        int skip;
        ByteBuffer expected;
    };
    const Case cases[] = {
        {"BIG5 to UTF-16 has no mark", bytesOf({0xA4, 0xA4, 0xA4, 0xE5}), u"BIG5", u"UTF-16", 0,
         ByteBuffer(std::u16string_view(u"中文"))},
        {"GBK to UTF-16LE", ByteBuffer(ToAnsi(text)), u"GBK", u"UTF-16LE", 0, ByteBuffer(text)},
        {"UTF-16 to UTF-8 after the mark", bytesOf({0xFF, 0xFE, 'h', 0, 'i', 0}), u"UTF-16", u"UTF-8", 2,
         bytesOf({'h', 'i'})},
        {"UTF-8 to UTF-16BE", bytesOf({0xE4, 0xB8, 0xAD}), u"UTF-8", u"UTF-16BE", 0, bytesOf({0x4E, 0x2D})},
        {"UTF-16BE to ANSI", bytesOf({0x4E, 0x2D}), u"UTF-16BE", u"ANSI", 0, bytesOf({0xD6, 0xD0})},
        {"UTF8 means UTF-8", bytesOf({0xC3, 0xA9}), u"UTF8", u"utf-16", 0, bytesOf({0xE9, 0x00})},
        {"ANSI to ANSI only skips", bytesOf({1, 2, 3}), u"ANSI", u"ANSI", 1, bytesOf({2, 3})},
        {"same name in another case only skips", bytesOf({1, 2}), u"big5", u"BIG5", 5, {}},
        {"unmappable characters become ?", ByteBuffer(std::u16string_view(u"aé中")), u"UTF-16", u"ISO-8859-5",
         0, bytesOf({'a', '?', '?'})},
        {"DOS-862 reaches CP862", bytesOf({0x80}), u"DOS-862", u"UTF-16", 0,
         ByteBuffer(std::u16string_view(u"א"))},
        {"ks_c_5601-1987 reaches CP949", bytesOf({0xB0, 0xA1}), u"ks_c_5601-1987", u"UTF-16", 0,
         ByteBuffer(std::u16string_view(u"가"))},
        {"iso-8859-8-i reaches ISO-8859-8", bytesOf({0xE0}), u"iso-8859-8-i", u"UTF-16", 0,
         ByteBuffer(std::u16string_view(u"א"))},
        {"hz-gb-2312 has no converter", bytesOf({'a'}), u"hz-gb-2312", u"UTF-16", 0, {}},
        {"DOS-720 has no converter", bytesOf({'a'}), u"UTF-16", u"DOS-720", 0, {}},
        {"unknown charset", bytesOf({'a'}), u"no-such-charset", u"UTF-16", 0, {}},
        {"iconv options are not a charset", bytesOf({'a'}), u"UTF-8//IGNORE", u"BIG5", 0, {}},
    };
    for (const auto& c : cases) {
        // A copy, because the Case rows are const and the conversion rewrites its buffer.
        ByteBuffer bytes = c.input;
        ConvertCharset(bytes, WideText(c.from), WideText(c.to), c.skip);
        EXPECT_EQ(bytes, c.expected) << c.label;
    }
}

// The from and to arguments are passed by reference and come back rewritten: "ANSI", in any case,
// becomes the system charset (GBK here) and "UTF8" becomes "UTF-8". A fifth argument replaces what
// ANSI stands for, so the bytes {0xA4, 0xA4} decode as BIG5 and from becomes "BIG5".
TEST(ConvertCharset, RewritesTheCallersAnsiAndUtf8Names) {
    ByteBuffer bytes = bytesOf({'a'});
    WideText from = u"ANSI", to = u"UTF8";
    ConvertCharset(bytes, from, to);
    EXPECT_EQ(from, WideText(u"GBK"));
    EXPECT_EQ(to, WideText(u"UTF-8"));
    from = u"ansi";
    to = u"UTF-16";
    bytes = bytesOf({0xA4, 0xA4});
    ConvertCharset(bytes, from, to, 0, u"BIG5");
    EXPECT_EQ(from, WideText(u"BIG5"));
    EXPECT_EQ(bytes, ByteBuffer(std::u16string_view(u"中")));
}

// Each native converter stops at the first zero: in UTF-16 input that is a zero code unit, so
// 'a',0,0,0,'b',0 gives only "a". SwapByteOrder16 swaps each byte pair; an odd length keeps its
// length and its last byte comes back as zero. Empty input stays empty.
TEST(NativeConverters, StopAtZeroAndSwapPairs) {
    ByteBuffer b = bytesOf({'a', 0, 'b'});
    Utf8ToUtf16(b);
    EXPECT_EQ(b, bytesOf({'a', 0}));
    b = bytesOf({0xD6, 0xD0, 0, 0xCE});
    AnsiToUtf16(b);
    EXPECT_EQ(b, ByteBuffer(std::u16string_view(u"中")));
    b = bytesOf({'a', 0, 0, 0, 'b', 0});
    Utf16ToUtf8(b);
    EXPECT_EQ(b, bytesOf({'a'}));
    b = ByteBuffer(std::u16string_view(u"中文"));
    Utf16ToAnsi(b);
    EXPECT_EQ(b, bytesOf({0xD6, 0xD0, 0xCE, 0xC4}));
    b = bytesOf({1, 2, 3});
    SwapByteOrder16(b);
    EXPECT_EQ(b, bytesOf({2, 1, 0}));
    b.clear();
    AnsiToUtf16(b);
    EXPECT_TRUE(b.empty());
}

// The charset argument is both input and output. A given name is kept as written, so "utf-8" stays
// lower case, and a mark is still dropped from the text. "ANSI" is reported as GBK, a default
// given as "系统默认" counts as no default, and an empty file reports GBK with empty text.
TEST(ReadTextFile, DetectsDecodesAndDropsMarks) {
    TempFolder folder;
    struct Case {
        const char* label;
        ByteBuffer content;
        const char16_t* charsetIn;
        const char16_t* defaultCharset;
        const char16_t* text;
        const char16_t* charsetOut;
        bool hasMark;
    };
    const Case cases[] = {
        {"GBK without mark", bytesOf({0xD6, 0xD0, 0xCE, 0xC4}), u"", u"", u"中文", u"GBK", false},
        {"UTF-8 with mark", bytesOf({0xEF, 0xBB, 0xBF, 0xE4, 0xB8, 0xAD}), u"", u"", u"中", u"UTF-8", true},
        {"UTF-8 without mark", bytesOf({0xE4, 0xB8, 0xAD, 0xE6, 0x96, 0x87}), u"", u"", u"中文", u"UTF-8",
         false},
        {"UTF-16LE without mark", bytesOf({'h', 0, 'i', 0}), u"", u"", u"hi", u"UTF-16", false},
        {"UTF-16BE without mark", bytesOf({0, 'h', 0, 'i'}), u"", u"", u"hi", u"UTF-16BE", false},
        {"UTF-16LE with mark", bytesOf({0xFF, 0xFE, 'h', 0}), u"", u"", u"h", u"UTF-16", true},
        {"given UTF-16BE drops its mark", bytesOf({0xFE, 0xFF, 0, 'h'}), u"UTF-16BE", u"", u"h", u"UTF-16BE",
         true},
        {"given lower-case utf-8 drops its mark", bytesOf({0xEF, 0xBB, 0xBF, 'x'}), u"utf-8", u"", u"x",
         u"utf-8", true},
        {"ASCII takes the default", bytesOf({'a', 'b'}), u"", u"BIG5", u"ab", u"BIG5", false},
        {"a system-default name means no default", bytesOf({0xD6, 0xD0}), u"", u"系统默认", u"中", u"GBK",
         false},
        {"given ANSI names the system charset", bytesOf({0xD6, 0xD0}), u"ANSI", u"", u"中", u"GBK", false},
        {"zero code unit ends the text", bytesOf({'a', 0, 0, 0, 'b', 0}), u"UTF-16", u"", u"a", u"UTF-16",
         false},
        {"empty file", {}, u"", u"", u"", u"GBK", false},
    };
    // A counter gives each row its own file name.
    int n = 0;
    for (const auto& c : cases) {
        const WideText path = folder.write("f" + std::to_string(n++), c.content);
        WideText charset = c.charsetIn;
        // Preset to the opposite of the expected value, so every row proves the function writes
        // hasMark.
        bool hasMark = !c.hasMark;
        EXPECT_EQ(ReadTextFile(path, charset, &hasMark, c.defaultCharset), WideText(c.text)) << c.label;
        EXPECT_EQ(charset, WideText(c.charsetOut)) << c.label;
        EXPECT_EQ(hasMark, c.hasMark) << c.label;
    }
}

TEST(ReadTextBytes, GivesRawBytesAndReadsMissingFilesAsEmpty) {
    TempFolder folder;
    const ByteBuffer content = bytesOf({0xEF, 0xBB, 0xBF, 'o', 'k'});
    const WideText path = folder.write("raw", content);
    WideText charset;
    ByteBuffer raw;
    // The result is the text as UTF-16 bytes with the mark removed, while raw receives the file's
    // bytes unchanged.
    EXPECT_EQ(ReadTextBytes(path, charset, nullptr, &raw), ByteBuffer(std::u16string_view(u"ok")));
    EXPECT_EQ(raw, content);

    // Cleared so that the second call, like the first, starts without a given charset.
    charset.clear();
    // Preset non-empty to prove that a missing file also clears raw.
    raw = bytesOf({1});
    EXPECT_TRUE(ReadTextBytes(path + u".missing", charset, nullptr, &raw).empty());
    EXPECT_TRUE(raw.empty());
}
