/*
 * Checks that an upgrade archive is extracted into a target folder, with its own file modes, or
 * refused as a whole with nothing written. Each test writes an archive into a temporary folder and
 * extracts it with ExtractUpgradeArchive. The format is sniffed from the bytes, not the name: a
 * ZIP saved as "Quorella.rar" is read as ZIP. The optional third argument sets the limits, a byte
 * total and then an entry count.
 */
#include "upgrade/archive_extraction.h"

#include <gtest/gtest.h>

#include "upgrade_test_support.h"
#include "util/file_basics.h"
#include "util/text_codec.h"

namespace {

using upgrade_test::folderEntry;
using upgrade_test::ZipEntry;
namespace fs = std::filesystem;

class ArchiveExtraction : public ::testing::Test {
protected:
    WideText archive() const { return FromUtf8((temp.path() / "Quorella.rar").string()); }
    WideText target() const { return FromUtf8((temp.path() / "升级目录").string()); }
    upgrade_test::TempFolder temp;
};

// Stored modes are not kept: the file stored 0700 comes out 0755, and the ones stored 0600 and
// 0666 come out 0644. The folder "sub" is never listed as an entry, yet it is still made, with
// 0755.
TEST_F(ArchiveExtraction, WritesFilesAndFoldersWithOurModesAndUtf8Names) {
    ASSERT_TRUE(
        upgrade_test::writeZip(temp.path() / "Quorella.rar",
                               {folderEntry("Korvane·Quorella/"),
                                {"Korvane·Quorella/Korvane·Quorella", "program", ZipEntry::Kind::File, 0700},
                                {"Korvane·Quorella/说明.txt", "说明", ZipEntry::Kind::File, 0600},
                                {"Korvane·Quorella/sub/new.txt", "new", ZipEntry::Kind::File, 0666}}));
    EXPECT_EQ(SniffArchiveFormat(archive()), ArchiveFormat::Zip);
    ASSERT_EQ(ExtractUpgradeArchive(archive(), target()), ArchiveCheck::Ok);
    const fs::path root = temp.path() / "升级目录" / "Korvane·Quorella";
    EXPECT_EQ(upgrade_test::readFile(root / "Korvane·Quorella"), "program");
    EXPECT_EQ(upgrade_test::modeOf(root / "Korvane·Quorella"), 0755u);
    EXPECT_EQ(upgrade_test::readFile(root / "说明.txt"), "说明");
    EXPECT_EQ(upgrade_test::modeOf(root / "说明.txt"), 0644u);
    EXPECT_EQ(upgrade_test::modeOf(root / "sub/new.txt"), 0644u);
    EXPECT_EQ(upgrade_test::modeOf(root / "sub"), 0755u);
    // The working folder is back where it was.
    EXPECT_NE(fs::current_path(), fs::path(temp.path() / "升级目录"));
}

// A label, which also becomes the test's name, and the entries added after a harmless one. A null
// passphrase writes the archive unencrypted.
struct RefusalCase {
    const char* what;
    std::vector<ZipEntry> entries;
    ArchiveCheck expected;
    const char* passphrase = nullptr;
};

class ArchiveRefusals : public ArchiveExtraction, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ArchiveRefusals, RefuseTheWholeArchiveAndWriteNothing) {
    const RefusalCase& c = GetParam();
    // Something harmless first, so a refusal that came too late would leave it behind.
    std::vector<ZipEntry> entries{{"ok.txt", "ok"}};
    entries.insert(entries.end(), c.entries.begin(), c.entries.end());
    ASSERT_TRUE(upgrade_test::writeZip(temp.path() / "Quorella.rar", entries, c.passphrase));
    EXPECT_EQ(ExtractUpgradeArchive(archive(), target()), c.expected) << c.what;
    EXPECT_FALSE(fs::exists(temp.path() / "升级目录")) << c.what;
    // Listing the whole temporary folder, not just the target, also catches a file that escaped
    // above the target, such as "escape.txt".
    EXPECT_EQ(upgrade_test::listTree(temp.path()), std::vector<std::string>{"Quorella.rar"}) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ArchiveRefusals,
    ::testing::Values(
        RefusalCase{"dot-dot", {{"../escape.txt", "x"}}, ArchiveCheck::UnsafeName},
        RefusalCase{"inner dot-dot", {{"a/../../escape.txt", "x"}}, ArchiveCheck::UnsafeName},
        RefusalCase{"absolute", {{"/abs.txt", "x"}}, ArchiveCheck::UnsafeName},
        RefusalCase{"symlink", {{"lib", "/etc", ZipEntry::Kind::Symlink, 0777}}, ArchiveCheck::UnsafeEntry},
        RefusalCase{"encrypted", {{"secret.txt", "secret"}}, ArchiveCheck::Encrypted, "pass"}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "inner dot-dot" becomes
        // "inner_dot_dot".
        std::string name = info.param.what;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST_F(ArchiveExtraction, NotAnArchiveIsUnreadable) {
    upgrade_test::writeFile(temp.path() / "Quorella.rar", "<html>404</html>");
    EXPECT_EQ(ExtractUpgradeArchive(archive(), target()), ArchiveCheck::Unreadable);
    EXPECT_FALSE(fs::exists(temp.path() / "升级目录"));
}

TEST_F(ArchiveExtraction, RarSignaturesChooseTheRarReaders) {
    // The signatures contain zero bytes, so the length is passed explicitly; without it the string
    // would end at the first zero. Eight bytes are the RAR5 signature and seven the RAR4 one, each
    // followed by junk.
    upgrade_test::writeFile(temp.path() / "Quorella.rar", std::string("Rar!\x1A\x07\x01\x00", 8) + "rest");
    EXPECT_EQ(SniffArchiveFormat(archive()), ArchiveFormat::Rar5);
    // A damaged RAR is not read as anything else.
    EXPECT_EQ(ExtractUpgradeArchive(archive(), target()), ArchiveCheck::Unreadable);
    upgrade_test::writeFile(temp.path() / "Quorella.rar", std::string("Rar!\x1A\x07\x00", 7) + "rest");
    EXPECT_EQ(SniffArchiveFormat(archive()), ArchiveFormat::Rar4);
    EXPECT_EQ(ExtractUpgradeArchive(archive(), target()), ArchiveCheck::Unreadable);
}

TEST_F(ArchiveExtraction, LimitsOnEntriesAndBytes) {
    std::vector<ZipEntry> entries;
    for (int i = 0; i < 11; ++i) entries.push_back({"f" + std::to_string(i), ""});
    ASSERT_TRUE(upgrade_test::writeZip(temp.path() / "Quorella.rar", entries));
    // The second limit is the entry count, and it is inclusive: 11 empty entries fail against 10
    // and pass against 11. The successful extraction leaves files behind, so the target is
    // removed, which keeps the later existence check meaningful.
    EXPECT_EQ(ExtractUpgradeArchive(archive(), target(), {1 << 20, 10}), ArchiveCheck::TooLarge);
    EXPECT_EQ(ExtractUpgradeArchive(archive(), target(), {1 << 20, 11}), ArchiveCheck::Ok);
    DeleteFolderTree(target());

    ASSERT_TRUE(upgrade_test::writeZip(temp.path() / "Quorella.rar",
                                       {{"a", std::string(600, 'a')}, {"b", std::string(600, 'b')}}));
    // Only two entries, well under 100, but 600 + 600 = 1200 bytes exceed the byte limit of 1000.
    EXPECT_EQ(ExtractUpgradeArchive(archive(), target(), {1000, 100}), ArchiveCheck::TooLarge);
    EXPECT_FALSE(fs::exists(temp.path() / "升级目录"));
}

// 200,000 empty files: refused by their number before a single one is written.
TEST_F(ArchiveExtraction, TwoHundredThousandEntriesAreRefused) {
    std::vector<ZipEntry> entries(200'000);
    for (size_t i = 0; i < entries.size(); ++i) entries[i].name = std::to_string(i);
    ASSERT_TRUE(upgrade_test::writeZip(temp.path() / "Quorella.rar", entries));
    EXPECT_EQ(ExtractUpgradeArchive(archive(), target()), ArchiveCheck::TooLarge);
    EXPECT_FALSE(fs::exists(temp.path() / "升级目录"));
}

TEST(ArchiveEntryNames, SafeAndUnsafe) {
    // Only a whole ".." part is refused, so "a..b", "..a" and "a/..b/c" pass. A leading "./" and a
    // trailing slash are accepted. Any backslash, a leading slash and the empty name are refused.
    for (const char* safe : {"a", "a/b", "a/", "./a", "a..b", "..a", "a/..b/c", "说明.txt"})
        EXPECT_TRUE(IsSafeEntryName(safe)) << safe;
    for (const char* unsafe : {"", "/a", "..", "../a", "a/..", "a/../b", "a\\b", "\\a"})
        EXPECT_FALSE(IsSafeEntryName(unsafe)) << unsafe;
}

}  // namespace
