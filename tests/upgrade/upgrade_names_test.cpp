/*
 * Checks that MakeUpgradeNames derives every upgrade path from the program folder, the program's
 * own name, the upgrade folder name, the product name and an edition. It also checks that
 * UpgradeCommandLine puts the mode number first, followed by its arguments. The parameterised
 * table covers an empty edition, which falls back to a default maker prefix, and a named edition,
 * which becomes the prefix itself.
 */
#include "upgrade/upgrade_names.h"

#include <gtest/gtest.h>

namespace {

// Holds one edition's expected results: the maker prefix, the new program name built from it, and
// the packaged folder path inside the upgrade folder.
struct NamesCase {
    const char16_t* edition;
    const char16_t* maker;
    const char16_t* newProgram;
    const char16_t* packagedFolder;
};

class UpgradeNamesTable : public ::testing::TestWithParam<NamesCase> {};

TEST_P(UpgradeNamesTable, EveryNameFromFolderOwnNameProductAndEdition) {
    const NamesCase& c = GetParam();
    const UpgradeNames names = MakeUpgradeNames(u"/opt/q/", u"quorella", u"升级目录", u"Quorella", c.edition);
    EXPECT_EQ(names.programFolder, u"/opt/q/");
    EXPECT_EQ(names.ownProgram, u"/opt/q/quorella");
    EXPECT_EQ(names.upgradeFolder, u"/opt/q/升级目录/");
    // The extraction folder is the upgrade folder without its trailing separator, while the
    // archive is named after the product and sits in the program folder.
    EXPECT_EQ(names.extractionFolder, u"/opt/q/升级目录");
    EXPECT_EQ(names.archiveFile, u"/opt/q/Quorella.rar");
    EXPECT_EQ(names.makerPrefix, c.maker);
    EXPECT_EQ(names.newProgramName, c.newProgram);
    EXPECT_EQ(names.packagedFolder, c.packagedFolder);
    EXPECT_EQ(names.upgradeCopy, u"/opt/q/升级自身_quorella");

    // Mode 1 takes the upgrade folder and the program's own name; mode 2 takes only the path of
    // the upgrade copy.
    EXPECT_EQ(UpgradeCommandLine(1, names.upgradeFolder, names.ownProgramName),
              (std::vector<WideText>{u"1", u"/opt/q/升级目录/", u"quorella"}));
    EXPECT_EQ(UpgradeCommandLine(2, names.upgradeCopy),
              (std::vector<WideText>{u"2", u"/opt/q/升级自身_quorella"}));
}

INSTANTIATE_TEST_SUITE_P(Editions, UpgradeNamesTable,
                         ::testing::Values(NamesCase{u"", u"Korvane", u"Korvane·Quorella",
                                                     u"/opt/q/升级目录/Korvane·Quorella"},
                                           NamesCase{u"品牌版", u"品牌版", u"品牌版·Quorella",
                                                     u"/opt/q/升级目录/品牌版·Quorella"}));

TEST(UpgradeNames, FolderNameKeepsOneSeparatorAndTheJoinerIsTheMiddleDot) {
    // An upgrade folder name that already ends in a separator gets no second one.
    const UpgradeNames names = MakeUpgradeNames(u"/p/", u"q", u"升级目录/", u"P", u"");
    EXPECT_EQ(names.upgradeFolder, u"/p/升级目录/");
    EXPECT_EQ(names.newProgramName, WideText(u"Korvane") + char16_t(0x00B7) + u"P");
}

}  // namespace
