#include "creation/ai_record.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "util/file_basics.h"
#include "util/text_codec.h"

namespace {

// Each test starts with no access points loaded and its own data folder.
class AiRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorella_ai_record_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        ::setenv("QUORELLA_DATA_DIR", folder_.c_str(), 1);
        DoubaoAccessPoints.clear();
        DoubaoApplicationIds.clear();
    }
    void TearDown() override {
        DoubaoAccessPoints.clear();
        DoubaoApplicationIds.clear();
        ::unsetenv("QUORELLA_DATA_DIR");
        std::filesystem::remove_all(folder_);
    }
    void writeAccessPointFile(const std::string& bytes) const {
        std::ofstream(ToFsPath(GetDataFolder() + DoubaoAccessPointFileName), std::ios::binary) << bytes;
    }

    std::filesystem::path folder_;
};

// A record with every streamed member set.
void Fill(rg_KorvaneAILei& record) {
    record.Text1 = u"一";
    record.Number1 = -1;
    record.Text2 = u"two";
    record.Text3 = u"";
    record.Text4 = u"四\r\n";
    record.Number2 = 0x0102030405060708;
    record.Text5 = u"5";
    record.Text6 = u"六六";
    record.Count1 = 7;
    record.Count2 = -8;
    record.Count3 = 9;
    record.Number3 = 1;
    record.Text7 = u"seven";
    record.Table1 = {{1, 2}};
    record.Table2 = {{3, 4}};
    record.Set1 = {5};
}

void ExpectSameValues(const rg_KorvaneAILei& a, const rg_KorvaneAILei& b) {
    EXPECT_EQ(a.Text1, b.Text1);
    EXPECT_EQ(a.Number1, b.Number1);
    EXPECT_EQ(a.Text2, b.Text2);
    EXPECT_EQ(a.Text3, b.Text3);
    EXPECT_EQ(a.Text4, b.Text4);
    EXPECT_EQ(a.Number2, b.Number2);
    EXPECT_EQ(a.Text5, b.Text5);
    EXPECT_EQ(a.Text6, b.Text6);
    EXPECT_EQ(a.Count1, b.Count1);
    EXPECT_EQ(a.Count2, b.Count2);
    EXPECT_EQ(a.Count3, b.Count3);
    EXPECT_EQ(a.Number3, b.Number3);
    EXPECT_EQ(a.Text7, b.Text7);
}

bool SharesAllLocks(const rg_KorvaneAILei& a, const rg_KorvaneAILei& b) {
    return a.Lock1.SharesSectionWith(b.Lock1) && a.Lock2.SharesSectionWith(b.Lock2) &&
           a.Lock3.SharesSectionWith(b.Lock3) && a.Lock4.SharesSectionWith(b.Lock4) &&
           a.Lock5.SharesSectionWith(b.Lock5);
}

bool SharesAnyLock(const rg_KorvaneAILei& a, const rg_KorvaneAILei& b) {
    return a.Lock1.SharesSectionWith(b.Lock1) || a.Lock2.SharesSectionWith(b.Lock2) ||
           a.Lock3.SharesSectionWith(b.Lock3) || a.Lock4.SharesSectionWith(b.Lock4) ||
           a.Lock5.SharesSectionWith(b.Lock5);
}

TEST_F(AiRecordTest, AccessPointLinesFillTheTables) {
    std::string many;
    for (int i = 0; i < 10'000; ++i) many += "Model-" + std::to_string(i) + "|ep-" + std::to_string(i) + "\n";
    struct Case {
        const char* name;
        WideText text;
        TextToTextMap accessPoints;
        TextToTextMap applicationIds;
    };
    const Case cases[] = {
        {"three fields",
         u"Doubao-Pro | ep-1 | app-9",
         {{u"doubao-pro", u"ep-1"}},
         {{u"doubao-pro", u"app-9"}}},
        {"two fields", u"m|ep-2", {{u"m", u"ep-2"}}, {}},
        {"empty field dropped before counting", u"m||app", {{u"m", u"app"}}, {}},
        {"fields after the third ignored", u"M|e|a|x|y", {{u"m", u"e"}}, {{u"m", u"a"}}},
        {"blank lines and single fields skipped",
         u"\r\n\r\n   \nsolo\r\n|only|\r\n\tX|1\t\r\n",
         {{u"x", u"1"}},
         {}},
        {"a later line replaces an earlier one", u"A|1|a\rA|2\na|3", {{u"a", u"3"}}, {{u"a", u"a"}}},
        {"only A to Z are lowered", u"ÄBC豆包|e", {{u"Äbc豆包", u"e"}}, {}},
        {"blanks inside a field stay", u"my model | ep 1", {{u"my model", u"ep 1"}}, {}},
    };
    for (const Case& c : cases) {
        DoubaoAccessPoints.clear();
        DoubaoApplicationIds.clear();
        LoadDoubaoAccessPoints(c.text);
        EXPECT_EQ(DoubaoAccessPoints, c.accessPoints) << c.name;
        EXPECT_EQ(DoubaoApplicationIds, c.applicationIds) << c.name;
    }

    DoubaoAccessPoints.clear();
    LoadDoubaoAccessPoints(FromUtf8(many));
    EXPECT_EQ(DoubaoAccessPoints.size(), 10'000u);
    EXPECT_EQ(DoubaoAccessPoints[u"model-9999"], u"ep-9999");

    // Loaded once: a later list changes nothing.
    LoadDoubaoAccessPoints(u"other|ep");
    EXPECT_EQ(DoubaoAccessPoints.count(u"other"), 0u);
}

// A list without entries leaves the tables empty, so the next load tries again; application IDs
// of an earlier load are not emptied by a new one.
TEST_F(AiRecordTest, EmptyListsLoadAgainLater) {
    LoadDoubaoAccessPoints(u"\r\nsolo\r\n");
    EXPECT_TRUE(DoubaoAccessPoints.empty());
    DoubaoApplicationIds[u"old"] = u"app";
    LoadDoubaoAccessPoints(u"m|ep");
    EXPECT_EQ(DoubaoAccessPoints, (TextToTextMap{{u"m", u"ep"}}));
    EXPECT_EQ(DoubaoApplicationIds, (TextToTextMap{{u"old", u"app"}}));
}

TEST_F(AiRecordTest, AccessPointFileIsReadInTheAnsiCodePage) {
    struct Case {
        const char* name;
        std::string bytes;
        WideText content;
    };
    const Case cases[] = {
        // "豆包-Pro|ep-7|app-1" in GBK.
        {"GBK model name", "\xB6\xB9\xB0\xFC-Pro|ep-7|app-1\r\n", u"豆包-Pro|ep-7|app-1\r\n"},
        {"ends at the first zero byte", std::string("a|b\r\n\0c|d", 10), u"a|b\r\n"},
        {"empty file", "", u""},
    };
    for (const Case& c : cases) {
        writeAccessPointFile(c.bytes);
        EXPECT_EQ(ReadDoubaoAccessPointFile(), c.content) << c.name;
    }
    std::filesystem::remove(ToFsPath(GetDataFolder() + DoubaoAccessPointFileName));
    EXPECT_EQ(ReadDoubaoAccessPointFile(), u"");

    // Bytes that are no GBK become replacement marks; the rest of the line still counts.
    writeAccessPointFile("\x81\x20x\xFF|ep-3\r\nok|ep-4");
    const rg_KorvaneAILei record;
    EXPECT_EQ(DoubaoAccessPoints.size(), 2u);
    EXPECT_EQ(DoubaoAccessPoints[u"ok"], u"ep-4");
}

// Every record built loads the file until a load found entries; then no record reads it again,
// not even a clone or a reset.
TEST_F(AiRecordTest, RecordsReadTheFileUntilItHadEntries) {
    {
        const rg_KorvaneAILei missing;
        EXPECT_TRUE(DoubaoAccessPoints.empty());
    }
    writeAccessPointFile("");
    {
        const rg_KorvaneAILei empty;
        EXPECT_TRUE(DoubaoAccessPoints.empty());
    }
    writeAccessPointFile("\xB6\xB9\xB0\xFC-Pro | ep-1 | app-9\r\n");
    rg_KorvaneAILei first;
    EXPECT_EQ(DoubaoAccessPoints, (TextToTextMap{{u"豆包-pro", u"ep-1"}}));
    EXPECT_EQ(DoubaoApplicationIds, (TextToTextMap{{u"豆包-pro", u"app-9"}}));

    writeAccessPointFile("other|ep-2\r\n");
    const rg_KorvaneAILei second;
    const auto clone = first.Clone();
    first.Reset();
    EXPECT_EQ(DoubaoAccessPoints, (TextToTextMap{{u"豆包-pro", u"ep-1"}}));
}

TEST_F(AiRecordTest, StreamHoldsTheStreamedMembersInOrder) {
    const rg_KorvaneAILei fresh;
    ObjectStream out;
    fresh.Save(out);
    ASSERT_TRUE(out.ok());
    // Seven empty texts (count 2 and the terminator), three numbers and three counts, all zero.
    ByteBuffer expected;
    const auto text = [&] { expected.append(ByteBuffer{2, 0, 0, 0, 0, 0}); };
    const auto number = [&] { expected.append(ByteBuffer(8, 0)); };
    const auto count = [&] { expected.append(ByteBuffer(4, 0)); };
    text(), number(), text(), text(), text(), number(), text(), text(), count(), count(), count(), number(),
        text();
    EXPECT_EQ(out.bytes().size(), 78u);
    EXPECT_EQ(out.bytes(), expected);

    // Round trip of every streamed member; the tables and the set are not streamed.
    rg_KorvaneAILei filled;
    Fill(filled);
    ObjectStream full;
    filled.Save(full);
    rg_KorvaneAILei loaded;
    ObjectStream in(full.bytes());
    loaded.Load(in);
    ASSERT_TRUE(in.ok());
    EXPECT_EQ(in.readPosition(), static_cast<int>(full.bytes().size()));
    ExpectSameValues(loaded, filled);
    EXPECT_TRUE(loaded.Table1.empty());
    EXPECT_TRUE(loaded.Set1.empty());
    ObjectStream again;
    loaded.Save(again);
    EXPECT_EQ(again.bytes(), full.bytes());

    // The fresh record's bytes give a fresh record back, and the same bytes again.
    rg_KorvaneAILei reloaded;
    Fill(reloaded);
    ObjectStream freshIn(out.bytes());
    reloaded.Load(freshIn);
    ObjectStream freshAgain;
    reloaded.Save(freshAgain);
    EXPECT_EQ(freshAgain.bytes(), out.bytes());
}

TEST_F(AiRecordTest, ShortAndFailedStreams) {
    const rg_KorvaneAILei fresh;
    ObjectStream out;
    fresh.Save(out);
    ByteBuffer short77 = out.bytes();
    short77.resize(77);

    // A short read marks -3; the member it broke off in keeps its value.
    rg_KorvaneAILei record;
    Fill(record);
    ObjectStream in(short77);
    record.Load(in);
    EXPECT_EQ(in.error(), ObjectStream::kShortRead);
    EXPECT_EQ(record.Text1, u"");
    EXPECT_EQ(record.Number3, 0);
    EXPECT_EQ(record.Text7, u"seven");

    // A stream already marked: nothing written, nothing read.
    ObjectStream marked;
    (void)marked.readInt32();
    ASSERT_EQ(marked.error(), ObjectStream::kShortRead);
    rg_KorvaneAILei untouched;
    Fill(untouched);
    untouched.Save(marked);
    EXPECT_TRUE(marked.bytes().empty());
    ObjectStream markedIn(ByteBuffer{1});
    (void)markedIn.readInt32();
    untouched.Load(markedIn);
    EXPECT_EQ(untouched.Text1, u"一");
    EXPECT_EQ(untouched.Count1, 7);
}

TEST_F(AiRecordTest, EqualityCopiesAndLocks) {
    rg_KorvaneAILei record;
    Fill(record);
    const rg_KorvaneAILei other;
    // Only the very same record is equal, whatever the values.
    EXPECT_TRUE(record.Equals(record));
    EXPECT_TRUE(static_cast<const ObjectBase&>(record).equals(record));
    const auto clone = record.Clone();
    EXPECT_FALSE(record.Equals(*clone));
    EXPECT_FALSE(clone->Equals(record));
    EXPECT_FALSE(record.Equals(other));

    // A clone copies every value and shares the locks.
    ExpectSameValues(*clone, record);
    EXPECT_EQ(clone->Table1, record.Table1);
    EXPECT_EQ(clone->Table2, record.Table2);
    EXPECT_EQ(clone->Set1, record.Set1);
    EXPECT_TRUE(SharesAllLocks(*clone, record));
    EXPECT_FALSE(SharesAnyLock(record, other));

    // Assigning: values by value, locks shared.
    rg_KorvaneAILei copy;
    ASSERT_TRUE(copy.Assign(record));
    ExpectSameValues(copy, record);
    EXPECT_TRUE(SharesAllLocks(copy, record));
    record.Table1[9] = 9;
    record.Set1.insert(9);
    record.Text1 = u"changed";
    EXPECT_EQ(copy.Table1.count(9), 0u);
    EXPECT_EQ(copy.Set1.count(9), 0u);
    EXPECT_EQ(copy.Text1, u"一");
    // The shared section is one: a lock taken through the copy is held for the source too.
    copy.Lock3.Lock();
    std::thread([&] { EXPECT_FALSE(record.Lock3.TryLock()); }).join();
    copy.Lock3.Unlock();

    // Anything but a record is refused and changes nothing.
    rg_HuChiSuoLei lock;
    EXPECT_FALSE(copy.Assign(lock));
    EXPECT_FALSE(static_cast<ObjectBase&>(copy).assignFrom(lock));
    EXPECT_EQ(copy.Text1, u"一");

    // Reset: initial values and locks of its own.
    copy.Reset();
    ExpectSameValues(copy, other);
    EXPECT_TRUE(copy.Table1.empty());
    EXPECT_TRUE(copy.Set1.empty());
    EXPECT_FALSE(SharesAnyLock(copy, record));
}

}  // namespace
