/*
 * Tests the in-memory settings set: parsing text into sections and keys, building it back in
 * sorted form, getting and setting values, and loading and saving files through the test folder
 * fixture. dump turns a set into one compact string that the tables compare against. FileStamp and
 * stampOf show whether a save touched a file on disk. Tests on the SettingsFile fixture each get a
 * fresh temporary folder, and every hook they install (write faults, clock, message pump) is reset
 * afterwards.
 */
#include "settings/settings_file.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

#include "settings_test_support.h"
#include "util/digest.h"

namespace {

// Every section in name order, empty ones included: "[name]k=v,k=v;".
std::string dump(const rg_KorvaneNeiCunPeiZhiJiLei& set) {
    std::string out;
    // SectionIndex maps each name to its position in Sections, so walking it lists sections in the
    // index's order, which the expectations show is name order; sections with no keys still print
    // as "[name];".
    for (const auto& [name, position] : set.SectionIndex) {
        out += "[" + ToUtf8(name) + "]";
        bool first = true;
        // Keys print in the section's own order; the tables show it sorted, e.g. "j=2,k=1".
        for (const auto& [key, value] : set.Sections[position]) {
            out += (first ? "" : ",") + ToUtf8(key) + "=" + ToUtf8(value);
            first = false;
        }
        out += ";";
    }
    return out;
}

// A save that renames a new file over the old one gives a different inode, and any write changes
// the modification time, so equal stamps mean the file was left untouched.
struct FileStamp {
    ino_t inode = 0;
    timespec modified{};
    bool operator==(const FileStamp& o) const {
        return inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
};

FileStamp stampOf(const std::filesystem::path& path) {
    struct stat st {};
    // A file that cannot be stat'ed yields a zeroed stamp rather than failing the test here.
    if (::stat(path.c_str(), &st) != 0) return {};
    return {st.st_ino, st.st_mtim};
}

}  // namespace

using SettingsFile = SettingsFolderTest;

// Each row parses one text into a fresh set. For example, "k=a=b" splits at the first "=" into key
// k and value "a=b", "=e" gives an empty key, and " a = b " keeps its blanks on both sides.
TEST(SettingsText, ParsesLinesByTheReadingRules) {
    struct Case {
        const char* label;
        std::u16string_view text;
        const char* expected;
    };
    const Case cases[] = {
        {"repeated section merges, last key wins", u"[s]\r\nk=1\r\n[s]\r\nk=2\r\n", "[s]k=2;"},
        {"keys before the first section are lost", u"k=1\r\n[s]\r\n", "[s];"},
        {"key and value split at the first =", u"[s]\r\nk=a=b\r\n=e\r\n a = b \r\n", "[s]=e, a = b ,k=a=b;"},
        {"brackets inside section names", u"[]\r\n[a=b]\r\n[a]b]\r\n", "[];[a=b];[a]b];"},
        {"[a]=b is a key line", u"[s]\r\n[a]=b\r\n", "[s][a]=b;"},
        {"blank before [ and lines without = are ignored", u"[s]\r\n [t]\r\nnoequals\r\nk=v", "[s]k=v;"},
        {"\\n line ends when there is no \\r\\n", u"[s]\nk=1\nj=2\n", "[s]j=2,k=1;"},
        {"a lone \\n in a \\r\\n text ends a line too", u"[s]\r\nk=1\nj=2\r\n", "[s]j=2,k=1;"},
        {"a lone \\r in a \\r\\n text ends a line too", u"[s]\r\nk=1\r[t]\r\nj=2\r\n", "[s]k=1;[t]j=2;"},
        {"escaped units", u"[a\uFDD0rb]\r\nk\uFDD0=\uFDD0[=1\uFDD0n2\uFDD0\uFDD0\r\n",
         "[a\rb]k=[=1\n2\uFDD0;"},
        {"\\r line ends", u"[s]\rk=1\r", "[s]k=1;"},
        {"empty lines are skipped", u"\r\n\r\n[s]\r\n\r\nk=\r\n", "[s]k=;"},
        {"empty text", u"", ""},
    };
    // The label goes into the failure message so a broken row can be identified within the loop.
    for (const auto& c : cases) {
        rg_KorvaneNeiCunPeiZhiJiLei set;
        set.ParseText(WideText(c.text));
        EXPECT_EQ(dump(set), c.expected) << c.label;
    }
}

// ParseText takes a text whole only when every line is what BuildText writes for what it read (or
// what a version before the escape of lone surrogates wrote). Each line below reads as a section or
// a key and value, but the writer writes that otherwise: the values read, and the text is not whole.
TEST(SettingsText, TakesWholeOnlyLinesAsTheWriterWritesThem) {
    using namespace std::string_literals;
    struct Case {
        const char* label;
        std::u16string text;
        bool whole;
        std::string expected;
    };
    // Each row pairs the text with whether ParseText should call it whole; the values in dump are
    // read either way.
    const Case cases[] = {
        {"as written", u"[a\uFDD0rb]\r\n\uFDD0[k\uFDD0=\uFDD0\uFDD0=1\uFDD0n\uFDD0a\uFDD00\r\n", true,
         "[a\rb][k=\uFDD0=1\n\u0A00\0;"s},
        {"a lone surrogate escaped", u"[s]\r\nk=\uFDD0uDE00\uFDD0uD83Dx\r\n[\uFDD0uDFFF]\r\n", true,
         "[s]k=\xEF\xBF\xBD\xEF\xBF\xBDx;[\xEF\xBF\xBD];"},
        {"a lone surrogate as an earlier version wrote it", u"[s]\r\nk\xD83D=\xDE00\r\n[\xDFFF]\r\n", true,
         "[s]k\xEF\xBF\xBD=\xEF\xBF\xBD;[\xEF\xBF\xBD];"},
        {"a pair as it is", u"[s]\r\nk=\xD83D\xDE00\r\n", true, "[s]k=\U0001F600;"},
        {"an escaped = in a value", u"[s]\r\nk=a\uFDD0=b\r\n", false, "[s]k=a=b;"},
        {"an escaped = in a section name", u"[a\uFDD0=b]\r\n", false, "[a=b];"},
        {"an escaped [ inside a key", u"[s]\r\nk\uFDD0[=v\r\n", false, "[s]k[=v;"},
        {"a [ first in a key as it is", u"[s]\r\n[k=v\r\n", false, "[s][k=v;"},
        {"an escaped plain letter", u"[s]\r\n\uFDD0k=v\r\n", false, "[s]k=v;"},
        {"an escape at the end", u"[s]\r\nk=v\uFDD0\r\n", false, "[s]k=v\uFDD0;"},
        {"a zero unit as it is", u"[s]\r\nk=a\0b\r\n"s, false, "[s]k=a\0b;"s},
        {"a pair escaped", u"[s]\r\nk=\uFDD0uD83D\uFDD0uDE00\r\n", false, "[s]k=\U0001F600;"},
        {"a pair half escaped", u"[s]\r\nk=\xD83D\uFDD0uDE00\r\n", false, "[s]k=\U0001F600;"},
        {"an escaped half in small letters", u"[s]\r\nk=\uFDD0ud83d\r\n", false, "[s]k=ud83d;"},
        {"an escaped unit that is no surrogate", u"[s]\r\nk=\uFDD0u0041\r\n", false, "[s]k=u0041;"},
        {"a half escaped and a half as it is", u"[s]\r\nk=\uFDD0uDE00\xD83Dx\r\n", false,
         "[s]k=\xEF\xBF\xBD\xEF\xBF\xBDx;"},
    };
    for (const auto& c : cases) {
        rg_KorvaneNeiCunPeiZhiJiLei set;
        // ParseText's return value is the wholeness flag; a false result still leaves every
        // readable value in the set.
        EXPECT_EQ(set.ParseText(WideText(c.text)), c.whole) << c.label;
        EXPECT_EQ(dump(set), c.expected) << c.label;
    }
}

// What the writer escapes written as versions before the escape of lone surrogates wrote it: those
// as they are.
std::u16string asEarlierVersionsWrote(std::u16string_view written) {
    std::u16string out;
    for (size_t i = 0; i < written.size(); ++i) {
        // i + 5 < size guarantees all six units are present before the hex digits are read.
        if (written[i] == u'\uFDD0' && i + 5 < written.size() && written[i + 1] == u'u') {
            out += static_cast<char16_t>(std::stoi(ToUtf8(written.substr(i + 2, 4)), nullptr, 16));
            i += 5;
        } else {
            if (written[i] == u'\uFDD0' && i + 1 < written.size()) out += written[i++];
            out += written[i];
        }
    }
    return out;
}

// Every line of up to four pieces among those the writer's escapes are made of: ParseText takes it
// whole exactly when the real writer, given the section or key and value it read, writes that line
// again (today, or as an earlier version did).
TEST(SettingsText, TakesALineWholeExactlyWhenTheWriterWritesItSo) {
    using namespace std::string_literals;
    // Sixteen pieces: plain letters, the marker, surrogate halves raw and escaped, malformed
    // escapes (small letters, a non-surrogate, three digits), a zero unit and an ordinary unit.
    const std::u16string pieces[] = {u"k",           u"=",           u"[",           u"]",
                                     u"\uFDD0",      u"r",           u"u",           u"\xD83D",
                                     u"\xDE00",      u"\uFDD0uD83D", u"\uFDD0uDE00", u"\uFDD0ud83d",
                                     u"\uFDD0u0041", u"\uFDD0uD83",  u"\0"s,         u"\u0A00"};
    // Starts from the empty line; each round appends every piece to each line of the previous
    // round, giving 16 + 256 + 4096 + 65536 lines of one to four pieces.
    std::vector<std::u16string> lines = {u""};
    for (size_t from = 0, length = 1; length <= 4; ++length) {
        const size_t to = lines.size();
        for (size_t i = from; i < to; ++i)
            for (const std::u16string& piece : pieces) lines.push_back(lines[i] + piece);
        from = to;
    }
    std::string wrong;
    for (const std::u16string& line : lines) {
        if (line.empty()) continue;
        rg_KorvaneNeiCunPeiZhiJiLei set;
        // Each candidate becomes the only line in section s, so what it parses into tells what it
        // was read as.
        const bool whole = set.ParseText(u"[s]\r\n" + line + u"\r\n");
        std::optional<std::u16string> rewritten;
        // rewritten stays empty when the line read as nothing, making the expected answer "not
        // whole".
        for (const auto& [name, position] : set.SectionIndex) {
            rg_KorvaneNeiCunPeiZhiJiLei writer;
            // A line read as a new section is written through a one-key writer; the header is
            // everything up to the first \r\n of the built text.
            if (name != u"s") {
                writer.SetValue(name, u"k", u"v");
                const WideText text = writer.BuildText();
                rewritten = text.substr(0, text.find(u"\r\n"));
            }
            for (const auto& [key, value] : set.Sections[position]) {
                writer.SetValue(name, key, value);
                const WideText text = writer.BuildText();
                // The built text is "[s]\r\n" + key line + "\r\n", so dropping the first 5 and the
                // last 2 units leaves only the written key line.
                rewritten = text.substr(5, text.size() - 7);
            }
        }
        // Whole is expected exactly when the line equals what the writer writes now, or that same
        // output with escaped surrogates written raw.
        const bool expected = rewritten && (*rewritten == line || asEarlierVersionsWrote(*rewritten) == line);
        // Mismatches are collected instead of asserted one by one and capped near 2000 bytes, so a
        // broad failure stays readable.
        if (whole != expected && wrong.size() < 2000)
            wrong += (whole ? "taken whole, written otherwise: " : "not taken whole, written so: ") +
                     ToUtf8(std::u16string_view(line)) + "\n";
    }
    EXPECT_EQ(wrong, "");
}

// The text is built in code-unit order, so "B" comes before "a". The empty section c added by
// ParseText is left out. ParseText into a set that already holds values keeps them.
TEST(SettingsText, BuildsSortedSectionsAndKeysWithoutEmptySections) {
    rg_KorvaneNeiCunPeiZhiJiLei set;
    set.SetValue(u"b", u"x", u"1");
    set.SetValue(u"a", u"z", u"3");
    set.SetValue(u"a", u"y", u"2");
    set.ParseText(u"[c]\r\n");
    set.SetValue(u"B", u"k", u"v");
    EXPECT_EQ(set.BuildText(), WideText(u"[B]\r\nk=v\r\n[a]\r\ny=2\r\nz=3\r\n[b]\r\nx=1\r\n"));
    // A set with no sections builds an empty text.
    EXPECT_EQ(rg_KorvaneNeiCunPeiZhiJiLei().BuildText(), WideText());
}

// A read of a missing key returns the default without adding a section.
TEST(SettingsValues, GetCreatesNothingAndSetAppendsSections) {
    rg_KorvaneNeiCunPeiZhiJiLei set;
    EXPECT_EQ(set.GetValue(u"s", u"k", u"dflt"), WideText(u"dflt"));
    EXPECT_TRUE(set.SectionIndex.empty());
    set.SetValue(u"z", u"k", u"1");
    EXPECT_EQ(set.SetValue(u"a", u"k", u"2"), 0);
    EXPECT_EQ(set.SectionIndex.at(u"a"), 1);  // appended, though written in name order
    EXPECT_EQ(set.GetValue(u"a", u"k", u"dflt"), WideText(u"2"));
    // Key lookup is case-sensitive: "K" does not find "k".
    EXPECT_EQ(set.GetValue(u"a", u"K", u"dflt"), WideText(u"dflt"));
    WideText into = u"old";
    // GetValueInto replaces the target's earlier content.
    set.GetValueInto(into, u"z", u"k", u"dflt");
    EXPECT_EQ(into, WideText(u"1"));
}

TEST_F(SettingsFile, SavesTheCanonicalFormOnlyWhenChanged) {
    const std::string path = "软件配置.ini";
    rg_KorvaneNeiCunPeiZhiJiLei set;
    // Load reports Missing for an absent file but keeps its path, which is why the later Save()
    // with no argument writes there.
    EXPECT_EQ(set.Load(wide(path)), SettingsLoad::Missing);
    set.SetValue(u"b", u"x", u"1");
    set.SetValue(u"a", u"z", u"…");
    set.SetValue(u"a", u"y", u"…");
    set.ParseText(u"[c]\r\n");
    ASSERT_TRUE(set.Save());
    // The file is FF FE followed by UTF-16LE, sorted, with the empty section c dropped.
    EXPECT_EQ(read(path), fileBytes(u"[a]\r\ny=…\r\nz=…\r\n[b]\r\nx=1\r\n"));

    const FileStamp before = stampOf(at(path));
    // From here on, every safe write that reaches the Open stage is counted without being made to
    // fail.
    startCountingWrites();
    EXPECT_TRUE(set.Save());
    set.SetValue(u"b", u"x", u"2");
    set.SetValue(u"b", u"x", u"1");
    // A value changed and then changed back, and an empty path argument, still lead to no write.
    EXPECT_TRUE(set.Save(u""));
    EXPECT_EQ(writes_, 0);
    // The inode and modification time match, so the file on disk was never replaced.
    EXPECT_EQ(stampOf(at(path)), before);

    // A file in the written form that is loaded again is not rewritten either.
    rg_KorvaneNeiCunPeiZhiJiLei again;
    again.Load(wide(path));
    EXPECT_TRUE(again.Save());
    EXPECT_EQ(writes_, 0);
}

// Only empty sections give nothing to write, so Save succeeds without creating the file; one key
// is enough for the next Save to create it.
TEST_F(SettingsFile, MissingFileWithoutKeysIsNeverCreated) {
    rg_KorvaneNeiCunPeiZhiJiLei set;
    set.Load(wide("none.ini"));
    set.ParseText(u"[empty]\r\n");
    EXPECT_TRUE(set.Save());
    EXPECT_FALSE(std::filesystem::exists(at("none.ini")));
    set.SetValue(u"s", u"k", u"v");
    EXPECT_TRUE(set.Save());
    EXPECT_TRUE(std::filesystem::exists(at("none.ini")));
}

TEST_F(SettingsFile, HandEditedFileIsRewrittenOnceInTheWrittenForm) {
    put("s.ini", "\xFF\xFE" + ToUtf16LeBytes(u"[b]\nx=1\n[a]\ny=2\n[empty]\n"));
    rg_KorvaneNeiCunPeiZhiJiLei set;
    set.Load(wide("s.ini"));
    // The remembered digest covers the UTF-16LE content bytes after the FF FE mark, not the mark
    // itself.
    EXPECT_EQ(set.RememberedDigest, Sha1Text(ByteBuffer(ToUtf16LeBytes(u"[b]\nx=1\n[a]\ny=2\n[empty]\n"))));
    EXPECT_TRUE(set.Save());
    // \n line ends and unsorted sections are rewritten as sorted \r\n text, and the empty section
    // is dropped.
    EXPECT_EQ(read("s.ini"), fileBytes(u"[a]\r\ny=2\r\n[b]\r\nx=1\r\n"));
}

TEST_F(SettingsFile, SaveWithoutAnyPathFails) {
    rg_KorvaneNeiCunPeiZhiJiLei set;
    set.SetValue(u"s", u"k", u"v");
    EXPECT_FALSE(set.Save());
    // The failed Save did not mark the set as saved, so a Save given a path still writes it.
    EXPECT_TRUE(set.Save(wide("given.ini")));  // the failure did not count as written
    EXPECT_EQ(read("given.ini"), fileBytes(u"[s]\r\nk=v\r\n"));
}

// Bad files never crash or hang: what still decodes as settings loads, anything else is damaged and
// loads nothing (its copy is the damaged-file tests' matter).
TEST_F(SettingsFile, BadFilesLoadWhatIsOursOrNothing) {
    struct Case {
        const char* label;
        std::string bytes;
        SettingsLoad load;
        const char* expected;
    };
    // Fourteen units, 28 bytes; cutting to 15 bytes ends in the middle of a unit.
    const std::string good = ToUtf16LeBytes(u"[s]\r\nk=v\r\nj=w\r\n");
    const Case cases[] = {
        {"no mark", good, SettingsLoad::Loaded, "[s]j=w,k=v;"},
        {"truncated inside a code unit", "\xFF\xFE" + good.substr(0, 15), SettingsLoad::Damaged, ""},
        {"odd byte count", "\xFF\xFE" + ToUtf16LeBytes(u"[s]\r\nk=") + "A", SettingsLoad::Damaged, ""},
        {"a zero unit is skipped",
         "\xFF\xFE" + ToUtf16LeBytes(u"[s]\r\nk=1") + std::string(2, '\0') + ToUtf16LeBytes(u"j"),
         SettingsLoad::PartlyRead, "[s]k=1j;"},
        {"only the mark", "\xFF\xFE", SettingsLoad::Loaded, ""},
        {"one byte", "[", SettingsLoad::Damaged, ""},
        {"garbage", std::string("\x01\xD8\x41\xDC\xFF\xFF\x3D\x00\x0D\x00", 10), SettingsLoad::Damaged, ""},
    };
    // Each case gets its own file name, so no case reads a file left by an earlier one.
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "bad" + std::to_string(n++);
        put(name, c.bytes);
        rg_KorvaneNeiCunPeiZhiJiLei set;
        EXPECT_EQ(set.Load(wide(name)), c.load) << c.label;
        EXPECT_EQ(dump(set), c.expected) << c.label;
        // Save succeeds after every outcome, including Damaged.
        EXPECT_TRUE(set.Save()) << c.label;
    }
}

// A file saved by hand in another form keeps every value and is written back in ours by the
// next Save; a zero code unit loses nothing after it.
TEST_F(SettingsFile, OtherEncodingsAndZeroUnitsKeepTheirValues) {
    struct Case {
        const char* label;
        std::string bytes;
    };
    // Non-ASCII section, key and value, so any decoding error would change the dump.
    const std::u16string text = u"[界面]\r\n标题=春天 ✓\r\n[s]\r\nk=v\r\n";
    const std::string zero(2, '\0');
    const Case cases[] = {
        {"UTF-8 without a mark", ToUtf8(text)},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + ToUtf8(text)},
        {"UTF-8 with a line break only", ToUtf8(u"[界面]\n标题=春天 ✓\n[s]\nk=v\n")},
        {"UTF-16 without a mark", ToUtf16LeBytes(text)},
        {"UTF-16 with a zero unit", "\xFF\xFE" + ToUtf16LeBytes(u"[界面]\r\n标题=春天 ") + zero +
                                        ToUtf16LeBytes(u"✓\r\n[s]\r\nk=v\r\n")},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "form" + std::to_string(n++) + ".ini";
        put(name, c.bytes);
        rg_KorvaneNeiCunPeiZhiJiLei set;
        set.Load(wide(name));
        // Every form reads to the same set; "[s]" sorts before "[界面]" by code unit.
        EXPECT_EQ(dump(set), "[s]k=v;[界面]标题=春天 ✓;") << c.label;
        EXPECT_TRUE(set.Save()) << c.label;
        // Each source form is written back as FF FE UTF-16LE with \r\n line ends.
        EXPECT_EQ(read(name), fileBytes(u"[s]\r\nk=v\r\n[界面]\r\n标题=春天 ✓\r\n")) << c.label;
    }
}

// Load drops keys set before it; loading a missing file leaves an empty set, takes the new path
// and remembers the digest of no bytes.
TEST_F(SettingsFile, LoadReplacesEverythingAndMissingFileGivesEmptySet) {
    put("a.ini", fileBytes(u"[s]\r\nk=v\r\n"));
    rg_KorvaneNeiCunPeiZhiJiLei set;
    set.SetValue(u"old", u"k", u"v");
    set.Load(wide("a.ini"));
    EXPECT_EQ(dump(set), "[s]k=v;");
    set.Load(wide("missing.ini"));
    EXPECT_EQ(dump(set), "");
    EXPECT_EQ(set.Path, wide("missing.ini"));
    EXPECT_EQ(set.RememberedDigest, Sha1Text(ByteBuffer()));
}

TEST_F(SettingsFile, ManySectionsLoadAndSave) {
    std::u16string text;
    // 100000 one-key sections, to show that loading and saving handle a large count of sections.
    for (int i = 0; i < 100000; ++i)
        text += u"[" + WideText::number(i) + u"]\r\nk=" + WideText::number(i) + u"\r\n";
    put("big.ini", "\xFF\xFE" + ToUtf16LeBytes(text));
    rg_KorvaneNeiCunPeiZhiJiLei set;
    set.Load(wide("big.ini"));
    EXPECT_EQ(set.Sections.count(), 100000);
    EXPECT_EQ(set.GetValue(u"99999", u"k", u""), WideText(u"99999"));
    set.SetValue(u"0", u"k", u"changed");
    EXPECT_TRUE(set.Save());
    rg_KorvaneNeiCunPeiZhiJiLei reread;
    reread.Load(wide("big.ini"));
    EXPECT_EQ(reread.GetValue(u"0", u"k", u""), WideText(u"changed"));
    EXPECT_EQ(reread.Sections.count(), 100000);
}

// A failed write keeps the old file and is retried by the next Save; no stage leaves a partial file.
TEST_F(SettingsFile, FailedSaveKeepsTheOldFileAndIsRetried) {
    // Each of the three stages of the safe write is made to fail in turn; afterwards the folder
    // must still hold only s.ini, so no temporary file is left.
    for (const auto stage :
         {hooks::FileWriteStage::Open, hooks::FileWriteStage::Write, hooks::FileWriteStage::Rename}) {
        put("s.ini", fileBytes(u"[s]\r\nk=old\r\n"));
        rg_KorvaneNeiCunPeiZhiJiLei set;
        set.Load(wide("s.ini"));
        set.SetValue(u"s", u"k", u"new");
        hooks::SetFileWriteFault([stage](hooks::FileWriteStage s, const WideText&) { return s == stage; });
        EXPECT_FALSE(set.Save());
        EXPECT_EQ(read("s.ini"), fileBytes(u"[s]\r\nk=old\r\n"));
        EXPECT_EQ(
            std::distance(std::filesystem::directory_iterator(root_), std::filesystem::directory_iterator()),
            1);
        hooks::SetFileWriteFault({});
        // With the fault cleared, the same unsaved change is written, since the failed Save did
        // not count it as saved.
        EXPECT_TRUE(set.Save());
        EXPECT_EQ(read("s.ini"), fileBytes(u"[s]\r\nk=new\r\n"));
    }
}

// A process that dies at any point of a save leaves the complete old or the complete new file.
TEST_F(SettingsFile, ProcessKilledDuringSaveLeavesAWholeFile) {
    const std::string oldFile = fileBytes(u"[s]\r\nk=old\r\n");
    put("s.ini", oldFile);
    // Dies between writing the new file and renaming it.
    const pid_t dying = ::fork();
    ASSERT_GE(dying, 0);
    // The child kills itself from inside the fault hook when the Rename stage begins, after the
    // temporary file has been written.
    if (dying == 0) {
        rg_KorvaneNeiCunPeiZhiJiLei set;
        set.Load(wide("s.ini"));
        set.SetValue(u"s", u"k", u"new");
        hooks::SetFileWriteFault([](hooks::FileWriteStage s, const WideText&) {
            if (s == hooks::FileWriteStage::Rename) ::kill(::getpid(), SIGKILL);
            return false;
        });
        // _exit skips the exit handlers and destructors the child inherited from the test process;
        // it is reached only if Save returns.
        set.Save();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(dying, &status, 0);
    // The child must have died by the signal, not exited; otherwise the stage was never reached.
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(read("s.ini"), oldFile);

    // Killed at an arbitrary moment of a stream of large saves: whichever save it hit, the file is whole.
    const pid_t saving = ::fork();
    ASSERT_GE(saving, 0);
    if (saving == 0) {
        rg_KorvaneNeiCunPeiZhiJiLei set;
        set.Load(wide("s.ini"));
        // Each round sets all 2000 keys to the round number, so any whole file holds a single
        // round in every key.
        for (int round = 0;; ++round) {
            for (int i = 0; i < 2000; ++i) set.SetValue(u"s", WideText::number(i), WideText::number(round));
            set.Save();
        }
    }
    // Wait until saves are landing, so the kill falls among them rather than before the first.
    for (int waitedMs = 0; waitedMs < 5000 && read("s.ini") == oldFile; waitedMs += 5) ::usleep(5 * 1000);
    ::usleep(30 * 1000);
    ::kill(saving, SIGKILL);
    ::waitpid(saving, &status, 0);
    const std::string content = read("s.ini");
    rg_KorvaneNeiCunPeiZhiJiLei after;
    after.Load(wide("s.ini"));
    ASSERT_NE(content, oldFile);
    // One section holding the old key k plus 2000 numbered keys gives 2001.
    ASSERT_EQ(after.Sections.count(), 1);
    const WideText round = after.GetValue(u"s", u"0", u"?");
    EXPECT_NE(round, WideText(u"?"));
    EXPECT_EQ(after.Sections[0].size(), 2001u);
    // Every numbered key carries the same round, so the file holds no mix of two saves.
    for (int i = 0; i < 2000; ++i) EXPECT_EQ(after.GetValue(u"s", WideText::number(i), u"?"), round);
}

// Message handlers running inside Save see their change to an existing section saved at once; a
// section they create waits for the next Save.
TEST_F(SettingsFile, HandlersRunningDuringSave) {
    rg_KorvaneNeiCunPeiZhiJiLei set;
    set.Load(wide("s.ini"));
    set.SetValue(u"a", u"k", u"1");
    set.SetValue(u"b", u"k", u"1");
    int64_t clockMs = 0;
    // Each clock read advances 10 ms, so the save sees enough time pass to pump messages.
    hooks::SetTickCount([&] { return clockMs += 10; });
    int pumps = 0;
    hooks::SetPumpMessages([&] {
        // Only the first pump changes values: b already exists, c is new.
        if (++pumps == 1) {
            set.SetValue(u"b", u"k", u"2");
            set.SetValue(u"c", u"k", u"3");
        }
    });
    EXPECT_TRUE(set.Save());
    EXPECT_EQ(pumps, 2);
    // The saved file holds b=2 but not c, and two pumps ran.
    EXPECT_EQ(read("s.ini"), fileBytes(u"[a]\r\nk=1\r\n[b]\r\nk=2\r\n"));
    hooks::SetPumpMessages({});
    EXPECT_TRUE(set.Save());
    // The next Save writes the section c added during the earlier save.
    EXPECT_EQ(read("s.ini"), fileBytes(u"[a]\r\nk=1\r\n[b]\r\nk=2\r\n[c]\r\nk=3\r\n"));
}

// Pumping is throttled to the clock, not done before every one of many small sections.
TEST_F(SettingsFile, PumpsAboutEveryTenMilliseconds) {
    rg_KorvaneNeiCunPeiZhiJiLei set;
    for (int i = 0; i < 100; ++i) set.SetValue(WideText::number(i), u"k", u"v");
    int64_t clockMs = 0;
    // A 1 ms step per clock read; with 100 sections, 2 to 20 pumps show pumping follows the clock
    // rather than running once per section.
    hooks::SetTickCount([&] { return clockMs += 1; });
    int pumps = 0;
    hooks::SetPumpMessages([&] { ++pumps; });
    (void)set.BuildText();
    EXPECT_GE(pumps, 2);
    EXPECT_LE(pumps, 20);
}

// A handler that reloads the set in the middle of a save does not make it read stale positions.
TEST_F(SettingsFile, ReloadDuringSaveIsSafe) {
    put("other.ini", fileBytes(u"[x]\r\nk=1\r\n"));
    rg_KorvaneNeiCunPeiZhiJiLei set;
    for (int i = 0; i < 5; ++i) set.SetValue(WideText::number(i), u"k", u"v");
    int64_t clockMs = 0;
    hooks::SetTickCount([&] { return clockMs += 10; });
    bool reloaded = false;
    hooks::SetPumpMessages([&] {
        if (!reloaded) {
            reloaded = true;
            // Load replaces every section partway through the save.
            set.Load(wide("other.ini"));
        }
    });
    // The save to another path must still finish and report success.
    EXPECT_TRUE(set.Save(wide("out.ini")));
}
