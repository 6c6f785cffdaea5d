#include "app/start_guard.h"

#include <sys/stat.h>

#include <optional>

#include "app_test_support.h"
#include "support/answer_in_child.h"

namespace {

using StartGuard = TempFolderTest;

const std::string Stamp = "上次打开时间.time";

// A start within one second of the stored one is refused and leaves the file alone; every other
// start goes on and stores now, also when the stored time lies in the future (clock set back).
TEST_F(StartGuard, RefusesOnlyAStartWithinOneSecond) {
    const int64_t now = 1'765'000'000;
    struct Case {
        const char* name;
        std::optional<std::string> stored;  // none: no file
        bool goesOn;
    };
    const Case cases[] = {
        {"no file", std::nullopt, true},
        {"empty file", std::string(), true},
        {"zero", StampBytes(0), true},
        {"now", StampBytes(now), false},
        {"one second ago", StampBytes(now - 1), false},
        {"two seconds ago", StampBytes(now - 2), true},
        {"two bytes 05 00", std::string("\x05\x00", 2), true},
        {"eight bytes starting with now", StampBytes(now) + StampBytes(12345), false},
        {"an hour ahead", StampBytes(now + 3600), true},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(at(Stamp));
        if (c.stored) put(Stamp, *c.stored);
        EXPECT_EQ(CheckAndRenewStartStamp(wide(Stamp), now), c.goesOn) << c.name;
        const std::string expected = c.goesOn ? StampBytes(now) : *c.stored;
        EXPECT_EQ(read(Stamp), expected) << c.name;
    }
}

// The stored value is the little-endian number of the bytes there, at most four.
TEST(StartGuardFile, ReadsUpToFourLittleEndianBytes) {
    EXPECT_EQ(StoredStartTime(ByteBuffer(std::string("\x05\x00", 2))), 5);
    EXPECT_EQ(StoredStartTime(ByteBuffer(std::string("\x01\x02\x03", 3))), 0x030201);
    EXPECT_EQ(StoredStartTime(ByteBuffer(std::string("\xFF\xFF\xFF\xFF\x01", 5))), -1);
    EXPECT_EQ(StoredStartTime(ByteBuffer()), 0);
}

// The difference is taken at 32 bits, as the file holds them: a time past 2038 still compares.
TEST(StartGuardFile, DifferenceWrapsAt32Bits) {
    const int64_t late = 0x80000000LL + 10;  // stored as a negative 32-bit number
    EXPECT_FALSE(StartGuardPasses(static_cast<int32_t>(static_cast<uint32_t>(late)), late + 1));
    EXPECT_TRUE(StartGuardPasses(static_cast<int32_t>(static_cast<uint32_t>(late)), late + 2));
}

// A stamp that cannot be written does not stop the start.
TEST_F(StartGuard, UnwritableStampLetsTheStartGoOn) {
    EXPECT_TRUE(CheckAndRenewStartStamp(wide("missing-folder/" + Stamp), 1'765'000'000));
    EXPECT_FALSE(exists("missing-folder"));
}

// Only a regular file takes the stamp: a named pipe or a device in its place is left as it is and
// never holds the start (a pipe without a reader would block an ordinary open for writing).
TEST_F(StartGuard, AStampThatIsNoRegularFileIsLeftAlone) {
    ASSERT_EQ(::mkfifo(at(Stamp).c_str(), 0600), 0);
    EXPECT_EQ(
        test_support::AnswerInChild(
            [&] {
                return std::string(CheckAndRenewStartStamp(wide(Stamp), 1'765'000'000) ? "on" : "refused");
            },
            5000),
        "on");
    struct stat info {};
    ASSERT_EQ(::lstat(at(Stamp).c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

}  // namespace
