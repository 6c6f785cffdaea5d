/*
 * Tests for the base utility layer: wide text, text encodings, byte buffers, containers, the
 * binary object stream, objects whose members are declared once by macro, the per-thread C runtime
 * random generator, locking and reference counting, date-time conversion, file and folder helpers,
 * the out-of-memory handler, global tables and the system hooks. Most tests feed a table of cases
 * through one call and compare results. DateTimeTest saves and restores TZ around each test, and
 * TempFolder gives each test its own scratch folder that it removes afterwards. Sample,
 * DerivedSample and Other are the objects for the member-macro tests, and filledSample sets every
 * Sample member away from its default.
 */
#include <gtest/gtest.h>
// Must be defined before the PCRE2 header is included, because the header picks its code unit
// width from it at that point.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "util/byte_buffer.h"
#include "util/containers.h"
#include "util/crt_random.h"
#include "util/date_time.h"
#include "util/file_basics.h"
#include "util/globals.h"
#include "util/object_base.h"
#include "util/object_stream.h"
#include "util/sync.h"
#include "util/system_hooks.h"
#include "util/text_codec.h"
#include "util/wide_text.h"

namespace {

// Reduces a comparison result to -1, 0 or 1, so the cases need not depend on the magnitude compare
// returns; sign(-5) is 0 - 1 = -1.
int sign(int v) {
    return (v > 0) - (v < 0);
}

// Texts order by code unit, a proper prefix first; case folding touches ASCII letters only.
TEST(WideText, OrdinalComparison) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        bool ignoreCase;
        int expected;
    };
    // "é" against "É" stays 1 under ignoreCase because U+00E9 is above U+00C9 and folding skips
    // them; "Z" (0x5A) sorts before "a" (0x61) because case matters by default.
    const Case cases[] = {
        {u"ab", u"abc", false, -1}, {u"b", u"abc", false, 1},     {u"Z", u"a", false, -1},
        {u"abc", u"ABC", true, 0},  {u"é", u"É", true, 1},        {u"中", u"中文", false, -1},
        {u"", u"", false, 0},       {u"a\u3000", u"a", false, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sign(WideText(c.a).compare(c.b, c.ignoreCase)), c.expected)
            << ToUtf8(c.a) << " vs " << ToUtf8(c.b);
    // The set orders case-sensitively by code unit, so "B" (0x42) comes before "a", "ab" and "b",
    // and "b" is last.
    TextSet set{u"b", u"ab", u"a", u"B"};
    EXPECT_EQ(WideText(u"B"), *set.begin());
    EXPECT_EQ(WideText(u"b"), *set.rbegin());
}

TEST(WideText, CaseChangeIsAsciiOnly) {
    EXPECT_EQ(WideText(u"abcÄöZ中").toUpperAscii(), u"ABCÄöZ中");
    EXPECT_EQ(WideText(u"ABCÄÖz").toLowerAscii(), u"abcÄÖz");
}

// -1 when absent; backward searches start at or before the given position.
TEST(WideText, FindForwardsAndBackwards) {
    // Indices: a=0, <=1, B=2, >=3, b=4, <=5, b=6, >=7; the only case-sensitive "<b>" starts at 5.
    const WideText t(u"a<B>b<b>");
    EXPECT_EQ(t.indexOf(u"<b>"), 5);
    EXPECT_EQ(t.indexOf(u"<b>", 0, true), 1);
    EXPECT_EQ(t.indexOf(u"<b>", 6), -1);
    EXPECT_EQ(t.indexOf(u"x"), -1);
    // A start past the end finds nothing instead of failing.
    EXPECT_EQ(t.indexOf(u"a", 99), -1);
    // A start of -1 searches backward from the end.
    EXPECT_EQ(t.lastIndexOf(u"<b>", -1, true), 5);
    EXPECT_EQ(t.lastIndexOf(u"<b>", 3, true), 1);
    // Only the case-insensitive match at 1 starts at or before 3, so the case-sensitive search
    // fails.
    EXPECT_EQ(t.lastIndexOf(u"<b>", 3), -1);
    EXPECT_EQ(t.lastIndexOf(u"a", 0), 0);
}

TEST(WideText, ReplaceAllNoneOrAtMostN) {
    struct Case {
        int maxCount;
        const char16_t* expected;
        int replaced;
    };
    // A negative maxCount replaces all, 0 replaces none, and a count above the number of matches
    // is capped; the return value is how many were replaced.
    const Case cases[] = {{-1, u"x-x-x", 3}, {0, u"a-a-a", 0}, {2, u"x-x-a", 2}, {9, u"x-x-x", 3}};
    for (const auto& c : cases) {
        WideText t(u"a-a-a");
        EXPECT_EQ(t.replaceText(u"a", u"x", c.maxCount), c.replaced);
        EXPECT_EQ(t, c.expected) << c.maxCount;
    }
    WideText t(u"aAa");
    // With ignoreCase set, "A" matches "a" too, so all three letters are removed.
    t.replaceText(u"a", u"", -1, 0, true);
    EXPECT_EQ(t, u"");
}

TEST(WideText, SubstringsAreClamped) {
    const WideText t(u"abcdef");
    EXPECT_EQ(t.mid(2, 2), u"cd");
    // A negative start is clamped to 0 while the length is kept, giving the first two units.
    EXPECT_EQ(t.mid(-3, 2), u"ab");
    EXPECT_EQ(t.mid(4, 99), u"ef");
    EXPECT_EQ(t.mid(99), u"");
    // A negative count gives an empty result; counts over the length give the whole text.
    EXPECT_EQ(t.left(-1), u"");
    EXPECT_EQ(t.left(99), u"abcdef");
    EXPECT_EQ(t.right(2), u"ef");
    EXPECT_EQ(t.right(99), u"abcdef");
}

// Blanks are code units below 33 and the ideographic space; the no-break space is not one here.
TEST(WideText, TrimUsesTheBaseBlankRule) {
    EXPECT_EQ(WideText(u"\t\u3000 a b\r\n\u3000").trimmed(), u"a b");
    EXPECT_EQ(WideText(u"\u00a0a\u00a0").trimmed(), u"\u00a0a\u00a0");
    EXPECT_EQ(WideText(u"  a ").trimmedLeft(), u"a ");
    EXPECT_EQ(WideText(u"  a ").trimmedRight(), u"  a");
}

TEST(WideText, NumbersToAndFromText) {
    EXPECT_EQ(WideText::number(-42), u"-42");
    // Leading blanks are skipped and parsing stops at the first non-digit; text with no leading
    // number yields 0.
    EXPECT_EQ(WideText(u"  -17abc").toInt(), -17);
    EXPECT_EQ(WideText(u"abc").toInt(), 0);
    EXPECT_EQ(WideText(u"+8").toInt64(), 8);
}

TEST(TextCodec, AnsiIsGbkByDefault) {
    EXPECT_EQ(AnsiCodePage(), 936);
    // The expected bytes are the encoding under code page 936, compared as they are.
    EXPECT_EQ(ToAnsi(u"中文"), "\xD6\xD0\xCE\xC4");
    EXPECT_EQ(FromAnsi("\xD6\xD0\xCE\xC4"), u"中文");
    // Characters GBK cannot hold become "?", a surrogate pair counting as one character.
    EXPECT_EQ(ToAnsi(u"a\U0001F600b"), "a?b");
}

TEST(TextCodec, Utf8RoundTripAndInvalidInput) {
    const WideText text(u"A中\U0001F600\u3000");
    EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
    EXPECT_EQ(ToUtf8(u"中"), "\xE4\xB8\xAD");
    // The split literal keeps "b" from being read as a further hex digit of the escape; one bad
    // byte becomes one U+FFFD and decoding resumes.
    EXPECT_EQ(FromUtf8("a\xFF"
                       "b"),
              u"a\uFFFDb");
    // A sequence cut short at the end of input becomes a single U+FFFD.
    EXPECT_EQ(FromUtf8("\xE4\xB8"), u"\uFFFD");
    EXPECT_EQ(FromUtf8("\xC0\x80"), u"\uFFFD");  // overlong
    // An unpaired high surrogate is not passed through but written as a replacement.
    EXPECT_EQ(ToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
}

// h = size; h = h * 5 + each little-endian word, then each remaining byte; 31 bits kept.
TEST(ByteBuffer, HashOfKnownInputs) {
    struct Case {
        ByteBuffer bytes;
        int32_t hash;
    };
    // Worked example for "abcd": h = 4, then 4 * 5 + 0x64636261 = 1684234869; for "abcde" that
    // value plus 5 is multiplied by 5 and 'e' (101) added, and the low 31 bits give 1978723527;
    // empty input keeps h = 0.
    const Case cases[] = {
        {ByteBuffer(), 0},
        {ByteBuffer(std::string_view("abcd")), 1684234869},
        {ByteBuffer(std::string_view("abcde")), 1978723527},
        {ByteBuffer(std::string_view("Quorella")), 496613314},
        {ByteBuffer(std::string_view("\xFF\xFF\xFF\xFF\xFF\xFF\xFF")), 12155},
        {ByteBuffer(std::u16string_view(u"中文")), 1703366209},
    };
    for (const auto& c : cases) EXPECT_EQ(c.bytes.hash31(), c.hash) << c.bytes.toString();
}

TEST(ByteBuffer, ConstructorsAndRanges) {
    // UTF-16 text is stored as little-endian code units: 'A' gives 41 00 and U+4E2D gives 2D 4E.
    EXPECT_EQ(ByteBuffer(std::u16string_view(u"A中")), (ByteBuffer{0x41, 0x00, 0x2D, 0x4E}));
    EXPECT_EQ(ByteBuffer::fromInt32(-2), (ByteBuffer{0xFE, 0xFF, 0xFF, 0xFF}));
    ByteBuffer b(std::string_view("hello"));
    // Bytes 1 to 3 ("ell") are replaced by the two given bytes, so the buffer shrinks by one.
    b.replaceRange(1, 3, "EY", 2);
    EXPECT_EQ(b.toString(), "hEYo");
    // An insert position past the end appends.
    b.insertAt(99, "!", 1);
    EXPECT_EQ(b.toString(), "hEYo!");
    EXPECT_EQ(b.mid(3).toString(), "o!");
    EXPECT_EQ(b.right(9).toString(), "hEYo!");
    EXPECT_EQ(b.indexOf("Yo", 2), 2);
    // The three-argument form does not find the match at 2 that the two-argument form finds.
    EXPECT_EQ(b.indexOf("Yo", 2, 3), -1);
}

TEST(Containers, UnsetElementsReadEmpty) {
    TextArray texts;
    // Setting index 2 on an empty array grows it to three elements, the first two empty.
    texts.set(2, u"c");
    EXPECT_EQ(texts.count(), 3);
    EXPECT_EQ(texts.get(0), u"");
    // Reads outside the array, negative or too far, give an empty value instead of failing.
    EXPECT_EQ(texts.get(-1), u"");
    EXPECT_EQ(texts.get(7), u"");
    IntArray ints;
    EXPECT_EQ(ints.get(5), 0);
    TextToIntMap map{{u"b", 2}};
    // ValueOr returns the given default only when the key is absent.
    EXPECT_EQ(ValueOr(map, u"a", -1), -1);
    EXPECT_EQ(ValueOr(map, u"b", -1), 2);
}

TEST(ObjectStream, ByteFormats) {
    ObjectStream out;
    out.writeInt32(0x01020304);
    out.writeText(u"A");
    out.writeBytes(ByteBuffer{9, 8});
    // Integers are written little-endian; the text is a count of 4 followed by 41 00 00 00, and
    // the byte blob is its length 2 followed by its bytes.
    const ByteBuffer expected{4, 3, 2, 1, 4, 0, 0, 0, 0x41, 0, 0, 0, 2, 0, 0, 0, 9, 8};
    EXPECT_EQ(out.bytes(), expected);

    ObjectStream in(out.bytes());
    EXPECT_EQ(in.readInt32(), 0x01020304);
    EXPECT_EQ(in.readText(), u"A");
    EXPECT_EQ(in.readBytes(), (ByteBuffer{9, 8}));
    EXPECT_TRUE(in.ok());
}

// A short read marks the stream with -3 and a marked stream reads nothing more.
TEST(ObjectStream, ShortReadMarksTheStream) {
    // After the int 1, FF FF FF 7F is a length of 0x7FFFFFFF with only one byte left behind it.
    ObjectStream in(ByteBuffer{1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1});
    EXPECT_EQ(in.readInt32(), 1);
    EXPECT_EQ(in.readText(), u"");  // claims 2 GB of text
    EXPECT_EQ(in.error(), ObjectStream::kShortRead);
    EXPECT_EQ(in.readInt32(), 0);
    EXPECT_EQ(in.error(), ObjectStream::kShortRead);
}

TEST(ObjectStream, FailedWriteMarksTheStream) {
    // Writes to /dev/full fail for lack of space; where it is missing the test is skipped.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    ObjectStream out = ObjectStream::openFile("/dev/full", "wb");
    ASSERT_TRUE(out.ok());
    const std::string big(1 << 20, 'x');
    // The write may sit in a buffer, so the failure is checked after close, when the data must be
    // flushed.
    out.writeRaw(big.data(), big.size());
    out.close();
    EXPECT_EQ(out.error(), ObjectStream::kWriteFailed);
    // Once marked, the stream keeps the first error through later writes.
    out.writeInt32(1);
    EXPECT_EQ(out.error(), ObjectStream::kWriteFailed);
}

class Sample : public Generated<Sample> {
public:
    // Defaults differ from filledSample's values, so a member left out of streaming, equality or
    // reset shows up as a mismatch.
    int32_t count = 7;
    WideText label = u"默认";
    TextArray lines;
    ByteBuffer blob;
    int64_t id = 0;
    bool flag = false;
    QUORELLA_OBJECT(Sample, count, label, lines, blob, id, flag)
};

class DerivedSample : public Generated<DerivedSample, Sample> {
public:
    double ratio = 0.5;
    QUORELLA_OBJECT_DERIVED(DerivedSample, Sample, ratio)
};

class Other : public Generated<Other> {
public:
    int32_t count = 7;
    QUORELLA_OBJECT(Other, count)
};

// Every member is set away from its default, with an empty element inside lines to check that
// empty texts survive a round trip.
Sample filledSample() {
    Sample s;
    s.count = -3;
    s.label = u"标题";
    s.lines = {u"a", u"", u"c"};
    s.blob = ByteBuffer{1, 2, 3};
    s.id = 1234567890123LL;
    s.flag = true;
    return s;
}

// Listing the members once gives clone, equality, streaming, assignment, reset and debug text.
TEST(GeneratedMembers, CloneAndStreamRoundTrip) {
    const Sample s = filledSample();
    const auto copy = s.clone();
    EXPECT_TRUE(copy->equals(s));
    EXPECT_EQ(copy->classDescriptor().name, "Sample");

    ObjectStream out;
    s.save(out);
    ObjectStream in(out.bytes());
    Sample loaded;
    loaded.load(in);
    EXPECT_TRUE(in.ok());
    EXPECT_TRUE(loaded == s);

    // Copying then changing a single array element must break equality, so equality compares array
    // contents.
    Sample changed = s;
    changed.lines.set(1, u"b");
    EXPECT_FALSE(changed == s);
}

TEST(GeneratedMembers, AssignmentFromSameOrDerivedOnly) {
    DerivedSample derived;
    derived.count = 11;
    derived.ratio = 2.0;
    Sample base;
    // Assigning from a derived object copies its base members and reports success.
    EXPECT_TRUE(base.assignFrom(derived));
    EXPECT_EQ(base.count, 11);

    DerivedSample target;
    EXPECT_FALSE(target.assignFrom(base));  // a base is not a derived
    // A refused assignment leaves the target at its defaults.
    EXPECT_EQ(target.count, 7);
    Other other;
    EXPECT_FALSE(base.assignFrom(other));
    EXPECT_FALSE(base.equals(other));
    EXPECT_FALSE(base.equals(derived));  // different class

    const auto clone = derived.clone();
    EXPECT_TRUE(clone->equals(derived));
    // Base members are listed first, in declaration order, then the derived ones.
    EXPECT_EQ(DerivedSample::allMemberNames(), "count, label, lines, blob, id, flag, ratio");
}

TEST(GeneratedMembers, ResetDebugTextAndFactory) {
    Sample s = filledSample();
    s.resetToDefault();
    EXPECT_TRUE(s == Sample());
    Other o;
    EXPECT_EQ(o.debugText(), "Other{count=7}");
    // The descriptor's factory builds a default object equal to a freshly constructed one.
    const auto made = Sample::descriptor().factory();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->equals(Sample()));
}

TEST(GeneratedMembers, ObjectArrayClonesElements) {
    ObjectArray<Sample> array;
    Sample s = filledSample();
    // add returns the new element's index and stores a copy, so later changes to s do not reach
    // the array.
    EXPECT_EQ(array.add(s), 0);
    s.count = 99;
    EXPECT_EQ(array.get(0)->count, -3);  // stored a copy
    // Copying the array copies its elements, so changing the copy leaves the original at -3.
    ObjectArray<Sample> copy = array;
    copy.get(0)->count = 5;
    EXPECT_EQ(array.get(0)->count, -3);
    EXPECT_EQ(array.get(3), nullptr);
}

// h = 0; h = h * 5 + signed byte over the name; stored (h | 1) & 0x7FFFFFFF.
TEST(ClassDescriptor, NameHash) {
    // Worked example: P, o, i, n, t (80, 111, 105, 110, 116) give 80, 511, 2660, 13410, 67166, and
    // setting the low bit stores 67167.
    EXPECT_EQ(ClassDescriptor::hashName("Point"), 67167);
    EXPECT_EQ(ClassDescriptor::hashName("rg_ZhuChuangKouLei"), 1925244159);
    // nameLength is the length of "Sample".
    EXPECT_EQ(Sample::descriptor().nameLength, 6);
}

TEST(RuntimeError, TextForm) {
    const RuntimeError e(u"载入失败!", 5);
    EXPECT_EQ(e.text(), u"代码: 5; 描述: 载入失败!");
    // A RuntimeError made without a code reports -1.
    EXPECT_EQ(RuntimeError(u"x").code(), -1);
}

// The C runtime generator: state * 214013 + 2531011, bits 16 to 30; one state per thread.
TEST(CrtRandom, FirstDrawsFromSeedOne) {
    CrtSeed(1);
    // Worked example: 1 * 214013 + 2531011 = 2745024; bits 16 to 30 of that are 41.
    EXPECT_EQ(CrtRand(), 41);
    EXPECT_EQ(CrtRand(), 18467);
    EXPECT_EQ(CrtRand(), 6334);
    EXPECT_EQ(CrtRand(), 26500);
    int otherThreadFirst = 0;
    // The main thread has already drawn four values, so getting 41 here shows the other thread has
    // its own state.
    std::thread([&] { otherThreadFirst = CrtRand(); }).join();
    EXPECT_EQ(otherThreadFirst, 41);  // a new thread starts from seed 1
}

TEST(Sync, SpinLockExcludesAndRefCountedDeletes) {
    SpinLock lock;
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                std::lock_guard g(lock);
                ++counter;
            }
        });
    for (auto& t : threads) t.join();
    // Four threads each add 20000; any update lost to a race would leave the total below 80000.
    EXPECT_EQ(counter, 80000);

    // Static so the destructor of the local struct can reach it; a local class cannot use the
    // function's automatic variables.
    static bool destroyed = false;
    struct Shared : RefCounted {
        ~Shared() override { destroyed = true; }
    };
    // A new object starts with one reference, so after addRef and one release it is still alive,
    // and the second release deletes it.
    auto* shared = new Shared;
    shared->addRef();
    shared->release();
    EXPECT_FALSE(destroyed);
    shared->release();
    EXPECT_TRUE(destroyed);
}

class DateTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        savedTz_ = tz ? tz : "";
        // An unset TZ is tracked apart from an empty one, so TearDown can restore the previous
        // state exactly.
        hadTz_ = tz != nullptr;
    }
    void TearDown() override {
        if (hadTz_)
            setenv("TZ", savedTz_.c_str(), 1);
        else
            unsetenv("TZ");
        // tzset makes the C library reread TZ; without it the restored zone may not take effect.
        tzset();
    }
    static void useZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }
    std::string savedTz_;
    bool hadTz_ = false;
};

// Date-time values are local; the Unix conversions take the zone's bias into account.
TEST_F(DateTimeTest, UnixConversionsUseTheLocalZone) {
    useZone("UTC0");
    EXPECT_EQ(DateTimeToUnixSeconds(MakeDateTime(1970, 1, 1)), 0);
    // Worked example: 20799 days from 1970 to 2026-12-12 give 1797033600 s; adding 19:30:05 gives
    // 1797103805 s, then 250 ms.
    EXPECT_EQ(DateTimeToUnixMillis(MakeDateTime(2026, 12, 12, 19, 30, 5, 250)), 1797103805250LL);
    useZone("CST-8");
    // CST-8 is eight hours ahead of UTC, so 08:00 local on 1970-01-01 is Unix time 0.
    EXPECT_EQ(DateTimeToUnixSeconds(MakeDateTime(1970, 1, 1, 8)), 0);
    EXPECT_EQ(DateTimeToUnixSeconds(UnixMillisToDateTime(1797103805000LL)), 1797103805LL);
}

TEST_F(DateTimeTest, Parts) {
    const DateTimeValue v = MakeDateTime(2026, 12, 12, 19, 30, 5);  // a Saturday
    struct Case {
        int32_t part;
        int32_t expected;
    };
    const Case cases[] = {{kPartYear, 2026}, {kPartQuarter, 4}, {kPartMonth, 12},
                          {kPartDay, 12},    {kPartHour, 19},   {kPartMinute, 30},
                          {kPartSecond, 5},  {kPartWeekday, 7}, {3, -1}};
    for (const auto& c : cases) EXPECT_EQ(GetDateTimePart(c.part, v), c.expected) << c.part;
    // Value 0 is day 0 of the OLE scale, which falls in 1899.
    EXPECT_EQ(GetDateTimePart(kPartYear, 0.0), 1899);
    EXPECT_EQ(GetDateTimePart(kPartYear, std::nan("")), -1);
    // NaN and values far outside the supported range give -1.
    EXPECT_EQ(GetDateTimePart(kPartYear, 1e12), -1);
    DateTimeFields f;
    ASSERT_TRUE(SplitDateTime(-1.25, f));  // OLE: one day back, a quarter day forward
    // Day 0 is December 30, so one day back gives 29, and the quarter-day fraction gives 06:00.
    EXPECT_EQ(f.day, 29);
    EXPECT_EQ(f.hour, 6);
}

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name make the folder unique per test run; any leftover from an
        // earlier run is removed first.
        root_ = std::filesystem::temp_directory_path() /
                ("quorella_base_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    WideText path(const char* relative) const { return FromFsPath(root_ / relative); }
    std::filesystem::path root_;
};

TEST_F(TempFolder, FolderHelpers) {
    const WideText nested = path("a/b/文件夹");
    EXPECT_TRUE(CreateFolderPath(nested));
    EXPECT_TRUE(PathExists(nested));
    // A trailing separator on an existing folder still counts as existing.
    EXPECT_TRUE(PathExists(nested + u"/"));
    EXPECT_FALSE(PathExists(u""));
    EXPECT_FALSE(PathExists(path("missing")));
    ASSERT_TRUE(ByteBuffer(std::string_view("data")).writeToFile(ToUtf8(nested + u"/f.bin")));
    EXPECT_EQ(ReadFileBytes(nested + u"/f.bin").toString(), "data");
    EXPECT_TRUE(ReadFileBytes(path("missing")).empty());
    EXPECT_TRUE(ReadFileBytes(u"").empty());
    EXPECT_TRUE(DeleteFolderTree(path("a")));
    EXPECT_FALSE(PathExists(path("a")));
    // Deleting the root or an empty path is refused and reports false.
    EXPECT_FALSE(DeleteFolderTree(u"/"));
    EXPECT_FALSE(DeleteFolderTree(u""));
}

TEST(ProgramPaths, FolderEndsWithSeparatorAndHoldsTheProgram) {
    const WideText folder = GetProgramFolder();
    EXPECT_TRUE(folder.endsWith(u"/"));
    EXPECT_TRUE(PathExists(folder + GetProgramFileName()));
    // Only passes when run from the binary named test_util.
    EXPECT_EQ(GetProgramFileName(), u"test_util");
}

TEST(PickByIndex, ClampsToTheEnds) {
    // Indices outside the list are clamped to the first or last element.
    EXPECT_EQ(PickByIndex(1, {10, 20, 30}), 20);
    EXPECT_EQ(PickByIndex(7, {10, 20, 30}), 30);
    EXPECT_EQ(PickByIndex(-2, {10, 20, 30}), 10);
}

TEST(OutOfMemory, EndsTheProcessWithMinusOne) {
    // The threadsafe style runs the death test in a fresh process, so the handler is installed
    // only there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            InstallOutOfMemoryHandler();
            volatile size_t huge = size_t(1) << 60;
            char* p = new char[huge];
            p[0] = 1;
        },
        ::testing::ExitedWithCode(255), "Out of memory");
}

// Counts CRLF pairs plus one; a lone CR or LF does not split a line, and an empty text counts as
// one line.
int countLines(const WideText& t) {
    int lines = 1;
    for (size_t i = 0; i + 1 < t.size(); ++i)
        if (t[i] == u'\r' && t[i + 1] == u'\n') ++lines;
    return lines;
}

TEST(Globals, SeparatorsAndTables) {
    EXPECT_NE(FieldSeparator, ListSeparator);
    EXPECT_FALSE(FieldSeparator.contains(ListSeparator));
    EXPECT_FALSE(ListSeparator.contains(FieldSeparator));

    EXPECT_EQ(countLines(HtmlEntityTable), 102);
    EXPECT_FALSE(HtmlEntityTable.endsWith(u"\r\n"));
    EXPECT_TRUE(HtmlEntityTable.contains(u"&emsp; &#12288;"));
    EXPECT_TRUE(HtmlEntityTable.contains(u"&nbsp; &#32;"));
    EXPECT_TRUE(HtmlEntityTable.contains(u"&rdquo; &#8221;"));
    EXPECT_FALSE(HtmlEntityTable.contains(u"&Auml;"));

    // A leading line break lets "\r\n" + number + "," find the first entry too.
    EXPECT_TRUE(CodePageTable.startsWith(u"\r\n708,ASMO-708,"));
    EXPECT_TRUE(CodePageTable.endsWith(u"65001,utf-8,Unicode (UTF-8) \r\n"));
    // The table begins and ends with CRLF, so the empty first and last segments are subtracted to
    // count 31 entries.
    EXPECT_EQ(countLines(CodePageTable) - 2, 31);
    EXPECT_TRUE(CodePageTable.contains(u"\r\n936,gbk,简体中文 (GB2312)\r\n"));

    EXPECT_EQ(NumberingDigits.length(), 32);
    EXPECT_EQ(NumberingSymbols.length(), 60);
    EXPECT_EQ(RelayServerAddress, u"");
    EXPECT_EQ(DefaultRelayServerAddress, u"127.0.0.1");
}

// The numbering pattern is 276 code units and compiles with the 16-bit engine.
TEST(Globals, NumberedHeadingPatternCompilesAndMatches) {
    ASSERT_EQ(NumberedHeadingPattern.length(), 276);
    int error = 0;
    PCRE2_SIZE offset = 0;
    // PCRE2_UTF makes the engine check the pattern and subjects as valid UTF-16.
    pcre2_code_16* code =
        pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(NumberedHeadingPattern.data()),
                         NumberedHeadingPattern.size(), PCRE2_UTF, &error, &offset, nullptr);
    ASSERT_NE(code, nullptr) << "error " << error << " at " << offset;
    // The match data is sized from the pattern and reused for every case.
    pcre2_match_data_16* match = pcre2_match_data_create_from_pattern_16(code, nullptr);
    struct Case {
        const char16_t* text;
        int start;
        int length;
    };
    // A start of -1 means no match is expected; "<p>二、内容" must match at 3, just after the tag,
    // over two code units.
    const Case cases[] = {
        {u"1. 开头", 0, 3},        {u"x\r\n（一）标题", 2, 4}, {u"<p>二、内容", 3, 2},
        {u"版本 1.5 说明", -1, 0}, {u"③．要点", 0, 2},
    };
    for (const auto& c : cases) {
        const int rc = pcre2_match_16(code, reinterpret_cast<PCRE2_SPTR16>(c.text),
                                      std::char_traits<char16_t>::length(c.text), 0, 0, match, nullptr);
        if (c.start < 0) {
            EXPECT_LT(rc, 0) << ToUtf8(c.text);
            continue;
        }
        ASSERT_GT(rc, 0) << ToUtf8(c.text);
        // ov[0] and ov[1] bound the whole match.
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer_16(match);
        EXPECT_EQ(static_cast<int>(ov[0]), c.start) << ToUtf8(c.text);
        EXPECT_EQ(static_cast<int>(ov[1] - ov[0]), c.length) << ToUtf8(c.text);
    }
    pcre2_match_data_free_16(match);
    pcre2_code_free_16(code);
}

}  // namespace

namespace {

// The Qt-free libraries reach pumping, the clock and sleeping only through these hooks.
TEST(SystemHooks, FakesReplaceTheDefaults) {
    int pumps = 0;
    hooks::SetPumpMessages([&] { ++pumps; });
    hooks::SetTickCount([] { return int64_t{123456}; });
    int slept = 0;
    hooks::SetSleep([&](int ms) { slept += ms; });
    ProcessPendingMessages();
    SleepMs(10);
    EXPECT_EQ(pumps, 1);
    EXPECT_EQ(GetTickCountMs(), 123456);
    EXPECT_EQ(slept, 10);
    // After ResetAll the fake pump no longer runs, and the real clock must advance at least 1 ms
    // across a 2 ms sleep.
    hooks::ResetAll();
    ProcessPendingMessages();
    EXPECT_EQ(pumps, 1);
    const int64_t a = GetTickCountMs();
    SleepMs(2);
    EXPECT_GE(GetTickCountMs(), a + 1);
}

}  // namespace
