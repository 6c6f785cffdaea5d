#include "widgets/dropped_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/fake/fake_outside_world.h"
#include "platform/input_events.h"
#include "util/text_codec.h"
#include "util/text_helpers.h"
#include "widgets/control_position.h"

namespace fs = std::filesystem;

namespace {

class DroppedFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quorella_drop_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // a.txt, b.md; dir/{one.txt, two.md, sub/{three.txt, deep/four.txt}}; other/five.txt
        for (const char* file : {"a.txt", "b.md", "dir/one.txt", "dir/two.md", "dir/sub/three.txt",
                                 "dir/sub/deep/four.txt", "other/five.txt"}) {
            fs::create_directories((root_ / file).parent_path());
            std::ofstream(root_ / file) << "x";
        }
    }
    void TearDown() override { fs::remove_all(root_); }

    WideText path(const std::string& relative) const { return FromUtf8((root_ / relative).string()); }
    rg_KorvaneWenBenShuZuLei drop(std::initializer_list<const char*> relatives) const {
        rg_KorvaneWenBenShuZuLei paths;
        for (const char* r : relatives) paths.Append(path(r));
        return paths;
    }
    // The collected entries relative to the root, sorted (folders list in no fixed order).
    std::vector<std::string> entries(const WideText& collected) const {
        TextArray lines;
        if (!collected.empty()) SplitText(collected, lines, u"\r\n", false, false);
        std::vector<std::string> out;
        const std::string prefix = root_.string() + "/";
        for (const WideText& line : lines) {
            std::string s = ToUtf8(line);
            if (s.rfind(prefix, 0) == 0) s = s.substr(prefix.size());
            out.push_back(s);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path root_;
    plat::FakeOutsideWorld world;
};

using Entries = std::vector<std::string>;

}  // namespace

TEST(ControlPosition, StartsUnsetAndCompares) {
    rg_KorvaneZuJianWeiZhiLei record;
    EXPECT_EQ(record.x, static_cast<int32_t>(0x80000000u));
    EXPECT_EQ(record.y, static_cast<int32_t>(0x80000000u));
    EXPECT_EQ(record.width, -1);
    EXPECT_EQ(record.height, -1);
    rg_KorvaneZuJianWeiZhiLei other(1, 2, 3, 4);
    EXPECT_FALSE(record == other);
    other.resetToDefault();
    EXPECT_TRUE(record == other);
}

// Files alone: their paths in drop order, or their titles with Ctrl held; no question.
TEST_F(DroppedFilesTest, FilesGivePathsOrTitles) {
    const rg_KorvaneWenBenShuZuLei paths = drop({"b.md", "a.txt"});
    EXPECT_EQ(CollectDroppedFiles(paths, u"*.*", {}), path("b.md") + u"\r\n" + path("a.txt"));
    world.keysDown.insert(plat::vk::Control);
    EXPECT_EQ(CollectDroppedFiles(paths, u"*.*", {}), u"b\r\na");
    EXPECT_TRUE(world.messageBoxes.empty());
}

// A folder and a file: the answer decides what the folder gives; the question is asked once,
// with its text, caption and flags.
TEST_F(DroppedFilesTest, FolderAnswerDecides) {
    struct Case {
        int answer;
        const char* patterns;
        Entries expected;
    };
    const Case cases[] = {
        {plat::message_box::IdCancel, "*.*", {"a.txt"}},
        {plat::message_box::IdYes, "*.txt", {"a.txt", "dir/one.txt"}},
        {plat::message_box::IdYes, "*.*", {"a.txt", "dir/one.txt", "dir/two.md"}},
        {plat::message_box::IdNo,
         "*.txt",
         {"a.txt", "dir/one.txt", "dir/sub/deep/four.txt", "dir/sub/three.txt"}},
    };
    for (const Case& c : cases) {
        world.messageBoxes.clear();
        world.messageBoxAnswers = {c.answer};
        const WideText collected = CollectDroppedFiles(drop({"dir", "a.txt"}), FromUtf8(c.patterns), {});
        EXPECT_EQ(entries(collected), c.expected) << c.answer << " " << c.patterns;
        ASSERT_EQ(world.messageBoxes.size(), 1u);
        EXPECT_EQ(world.messageBoxes[0].text, DroppedFolderQuestion);
        EXPECT_EQ(world.messageBoxes[0].caption, u"信息:");
        EXPECT_EQ(world.messageBoxes[0].flags, 35u);
    }
}

// Two folders ask once; the answer holds for both and their sub-folders. Titles apply to the
// files found in folders too.
TEST_F(DroppedFilesTest, TwoFoldersAskOnce) {
    world.messageBoxAnswers = {plat::message_box::IdNo};
    const WideText collected = CollectDroppedFiles(drop({"dir", "other"}), u"*.txt", {});
    EXPECT_EQ(entries(collected),
              (Entries{"dir/one.txt", "dir/sub/deep/four.txt", "dir/sub/three.txt", "other/five.txt"}));
    EXPECT_EQ(world.messageBoxes.size(), 1u);

    world.messageBoxAnswers = {plat::message_box::IdYes};
    world.keysDown.insert(plat::vk::Control);
    EXPECT_EQ(entries(CollectDroppedFiles(drop({"other", "b.md"}), u"*.*", {})), (Entries{"b", "five"}));
}

// A link from deep inside the tree back to its top ends, and no file comes twice; the same folder
// dropped twice is listed once.
TEST_F(DroppedFilesTest, LinkLoopEnds) {
    fs::create_directory_symlink(root_ / "dir", root_ / "dir/sub/deep/loop");
    world.defaultMessageBoxAnswer = plat::message_box::IdNo;
    const Entries tree{"dir/one.txt", "dir/sub/deep/four.txt", "dir/sub/three.txt", "dir/two.md"};
    EXPECT_EQ(entries(CollectDroppedFiles(drop({"dir"}), u"*.*", {})), tree);
    EXPECT_EQ(entries(CollectDroppedFiles(drop({"dir", "dir/sub/deep/loop"}), u"*.*", {})), tree);
}
