/*
 * Exercises the file and folder helpers against a fresh temporary folder for each test. It covers
 * wildcard matching, folder listings filtered by '|'-separated patterns, and whole-file writes
 * that create folders and replace content through a temporary file and a rename. It also covers
 * cleanup of temporaries left by killed saves, moves that rename or merge folders, and the
 * same-or-inside path check that guards those moves. Faults and message pumping are driven through
 * the hooks functions, which the fixture resets after each test. Process-level cases fork children
 * and kill them, so real half-finished saves are left behind.
 */
#include "util/files_and_folders.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "support/folder_snapshot.h"
#include "support/wait_for.h"
#include "util/safe_file_write.h"
#include "util/system_hooks.h"
#include "util/text_codec.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own mkdtemp folder. TearDown clears the write-fault hook and the other hooks
// before deleting that folder, so a fault set by one test cannot affect the next.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quorella_files_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        hooks::SetFileWriteFault({});
        hooks::ResetAll();
        fs::remove_all(root_);
    }
    fs::path at(const std::string& relative) const { return root_ / relative; }
    WideText wide(const std::string& relative) const { return FromUtf8(at(relative).string()); }
    void put(const std::string& relative, const std::string& content) const {
        fs::create_directories(at(relative).parent_path());
        std::ofstream(at(relative), std::ios::binary) << content;
    }
    std::string read(const std::string& relative) const {
        std::ifstream in(at(relative), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Copies a list into a vector so gtest can compare and print it.
    static std::vector<WideText> elements(const rg_KorvaneWenBenShuZuLei& list) {
        std::vector<WideText> out;
        for (int i = 0; i < list.Count(); ++i) out.push_back(list.Get(i));
        return out;
    }
    // Listings are compared after sorting, because their order within a pattern is not relied on.
    static std::vector<WideText> sorted(std::vector<WideText> v) {
        std::sort(v.begin(), v.end());
        return v;
    }

    fs::path root_;
};

}  // namespace

TEST(MatchesWildcard, DesktopStyleMatching) {
    struct Case {
        const char16_t* name;
        const char16_t* pattern;
        bool expected;
    };
    // Matching ignores case on both sides. *.* also matches a name without a dot, and x.* matches
    // x itself. An empty pattern matches nothing, and a pattern must cover the whole name.
    const Case cases[] = {
        {u"a.txt", u"*.txt", true},
        {u"A.TXT", u"*.txt", true},
        {u"a.txt", u"*.TXT", true},
        {u"a.txt.bak", u"*.txt", false},
        {u"README", u"*.*", true},
        {u"a.b", u"*.*", true},
        {u"README", u"*", true},
        {u"ab", u"a?", true},
        {u"a", u"a?", false},
        {u"abc", u"a*c", true},
        {u"abcbd", u"a*b?", true},
        {u"abd", u"a*c", false},
        {u"x", u"x.*", true},
        {u"x.y", u"x.*", true},
        {u"xy", u"x.*", false},
        {u"中文.md", u"*.MD", true},
        {u"", u"*", true},
        {u"a", u"", false},
        {u"a.tar.gz", u"*.gz", true},
        {u"a.txt", u"b*", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesWildcard(c.name, c.pattern), c.expected)
            << ToUtf8(c.name) << " ~ " << ToUtf8(c.pattern);
}

TEST_F(FilesTest, ListsFilesWithFullPathsAndDeduplicatesAcrossPatterns) {
    put("d/a.txt", "1");
    put("d/b.md", "2");
    put("d/.hidden.txt", "3");
    put("d/c.bin", "4");
    fs::create_directories(at("d/sub.txt"));
    const WideText folder = wide("d");
    rg_KorvaneWenBenShuZuLei list;

    // Hidden files are listed, but the folder sub.txt is not when the last argument is 0. Both
    // patterns match the same two files, which are counted once.
    EXPECT_EQ(ListFolderEntries(folder, u"*.txt|*.TXT", list, 0), 2);
    EXPECT_EQ(sorted(elements(list)), (std::vector<WideText>{folder + u"/.hidden.txt", folder + u"/a.txt"}));

    // Spaces around patterns are trimmed and empty patterns are skipped, giving b.md plus the two
    // txt files.
    EXPECT_EQ(ListFolderEntries(folder, u" *.md | | *.txt ", list, 0), 3);
    EXPECT_EQ(elements(list).front(), folder + u"/b.md");  // pattern order comes first

    EXPECT_EQ(ListFolderEntries(folder + u"/", u"*.*", list, 0), 4);
    EXPECT_EQ(ListFolderEntries(wide("missing"), u"*", list, 0), 0);
}

TEST_F(FilesTest, ListsVisibleFoldersOnly) {
    fs::create_directories(at("d/one"));
    fs::create_directories(at("d/Two"));
    fs::create_directories(at("d/.git"));
    put("d/file", "x");
    rg_KorvaneWenBenShuZuLei list;
    // With 1 as the last argument only folders are listed, and those starting with a dot are left
    // out. t* finds Two because matching ignores case.
    EXPECT_EQ(ListFolderEntries(wide("d"), u"*", list, 1), 2);
    EXPECT_EQ(sorted(elements(list)), (std::vector<WideText>{wide("d/Two"), wide("d/one")}));
    EXPECT_EQ(ListFolderEntries(wide("d"), u"t*", list, 1), 1);
}

TEST_F(FilesTest, EmptyFolderKeepsTheResultAndEmptyPatternsClearIt) {
    put("d/a", "x");
    rg_KorvaneWenBenShuZuLei list;
    ASSERT_EQ(ListFolderEntries(wide("d"), u"*", list, 0), 1);
    // An empty folder name returns 0 and leaves the earlier result in place, while an empty
    // pattern list returns 0 and empties it.
    EXPECT_EQ(ListFolderEntries(u"", u"*", list, 0), 0);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(ListFolderEntries(wide("d"), u"", list, 0), 0);
    EXPECT_EQ(list.Count(), 0);
}

// Long listings keep the window alive: one pump per 5,000 entries of a pattern.
TEST_F(FilesTest, PumpsMessagesEveryFiveThousandEntries) {
    fs::create_directories(at("many"));
    for (int i = 0; i < 5001; ++i) std::ofstream(at("many/f" + std::to_string(i)));
    int pumps = 0;
    hooks::SetPumpMessages([&] { ++pumps; });
    rg_KorvaneWenBenShuZuLei list;
    EXPECT_EQ(ListFolderEntries(wide("many"), u"*", list, 0), 5001);
    // 5001 entries pass the 5,000 mark once, so there is exactly one pump.
    EXPECT_EQ(pumps, 1);
}

TEST_F(FilesTest, WriteCreatesFoldersAndReplacesContent) {
    EXPECT_TRUE(WriteFileCreatingFolders(wide("x/y/z.bin"), ByteBuffer(std::string_view("abc"))));
    EXPECT_EQ(read("x/y/z.bin"), "abc");
    EXPECT_TRUE(WriteFileCreatingFolders(wide("x/y/z.bin"), ByteBuffer(std::string_view("de"))));
    EXPECT_EQ(read("x/y/z.bin"), "de");
    // An empty buffer still makes a zero-length file.
    EXPECT_TRUE(WriteFileCreatingFolders(wide("x/empty"), ByteBuffer()));
    EXPECT_TRUE(fs::exists(at("x/empty")));
    EXPECT_EQ(fs::file_size(at("x/empty")), 0u);
    EXPECT_FALSE(WriteFileCreatingFolders(u"", ByteBuffer(std::string_view("a"))));
    // No temporary files stay behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(at("x/y")), fs::directory_iterator()), 1);
}

TEST_F(FilesTest, WriteKeepsPermissionsAndWritesThroughLinks) {
    put("f", "old");
    ::chmod(at("f").c_str(), 0640);
    fs::create_symlink(at("f"), at("link"));
    // Writing through the link must keep the link in place and keep the 0640 mode of its target.
    EXPECT_TRUE(WriteFileCreatingFolders(wide("link"), ByteBuffer(std::string_view("new"))));
    EXPECT_TRUE(fs::is_symlink(at("link")));
    EXPECT_EQ(read("f"), "new");
    struct stat st {};
    ASSERT_EQ(::stat(at("f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Only a regular file is ever replaced: a pipe or a folder in the file's place, or behind a link
// of that name, makes the write fail and stays as it is (a device would be replaced the same way
// as a pipe; none is made here). A link to a regular file is still written through.
TEST_F(FilesTest, WriteNeverReplacesWhatIsNotARegularFile) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const auto pipe = [this](const std::string& relative) {
        ASSERT_EQ(::mkfifo(at(relative).c_str(), 0644), 0) << relative;
    };
    const auto folder = [this](const std::string& relative) { put(relative + "/inside", "kept"); };
    const Case cases[] = {
        {"a named pipe", [&] { pipe("stored"); }},
        {"a folder", [&] { folder("stored"); }},
        {"a link to a named pipe",
         [&] {
             pipe("target");
             fs::create_symlink(at("target"), at("stored"));
         }},
        {"a link to a folder",
         [&] {
             folder("target");
             fs::create_symlink(at("target"), at("stored"));
         }},
        {"a link to a link to a named pipe",
         [&] {
             pipe("target");
             fs::create_symlink(at("target"), at("between"));
             // A relative link target resolves against the link's own folder, so this builds the
             // chain stored → between → target.
             fs::create_symlink("between", at("stored"));
         }},
    };
    // Each case starts from an empty root. It compares a snapshot of the whole tree before and
    // after both write functions fail.
    for (const Case& c : cases) {
        fs::remove_all(root_);
        fs::create_directories(root_);
        c.arrange();
        const auto before = test_support::FolderSnapshot(root_);
        EXPECT_FALSE(WriteFileSafely(wide("stored"), "new")) << c.name;
        EXPECT_FALSE(WriteFileCreatingFolders(wide("stored"), ByteBuffer(std::string_view("new")))) << c.name;
        EXPECT_EQ(test_support::FolderSnapshot(root_), before) << c.name;
    }

    fs::remove_all(root_);
    fs::create_directories(root_);
    put("target", "old");
    fs::create_symlink("target", at("stored"));
    EXPECT_TRUE(WriteFileSafely(wide("stored"), "new"));
    EXPECT_TRUE(fs::is_symlink(at("stored")));
    EXPECT_EQ(read("target"), "new");
    // A missing file is made.
    EXPECT_TRUE(WriteFileSafely(wide("missing"), "made"));
    EXPECT_EQ(read("missing"), "made");
}

// A failed attempt is retried once; when both fail the old content is still there, whole.
TEST_F(FilesTest, WriteRetriesOnceAndNeverLosesTheOldContent) {
    struct Case {
        hooks::FileWriteStage stage;
        int failures;
        bool expected;
        const char* content;
    };
    // One injected failure at any stage is absorbed by the retry. Two failures at the same stage
    // make the write fail, and the old content stays whole.
    const Case cases[] = {
        {hooks::FileWriteStage::Open, 1, true, "new"},   {hooks::FileWriteStage::Write, 1, true, "new"},
        {hooks::FileWriteStage::Rename, 1, true, "new"}, {hooks::FileWriteStage::Open, 2, false, "old"},
        {hooks::FileWriteStage::Write, 2, false, "old"}, {hooks::FileWriteStage::Rename, 2, false, "old"},
    };
    for (const auto& c : cases) {
        put("f", "old");
        int failuresLeft = c.failures;
        hooks::SetFileWriteFault([&](hooks::FileWriteStage stage, const WideText&) {
            // The post-decrement fires the fault only on the first c.failures calls at that stage.
            // With 1, the first call fails and the retry passes.
            return stage == c.stage && failuresLeft-- > 0;
        });
        EXPECT_EQ(WriteFileCreatingFolders(wide("f"), ByteBuffer(std::string_view("new"))), c.expected);
        EXPECT_EQ(read("f"), c.content);
        // Only f is left, so no temporary file survives a success or a failure.
        EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 1);
    }
}

// A save killed before its rename leaves its temporary file; the next start removes such files
// of processes that are gone, and nothing else.
TEST_F(FilesTest, StaleTemporaryFilesOfKilledSavesAreRemoved) {
    put("settings.ini", "old");
    const pid_t saver = ::fork();
    // The child blocks for good once it reaches the rename. Its temporary file is therefore
    // written but never renamed, as if the save had been killed.
    if (saver == 0) {
        hooks::SetFileWriteFault([](hooks::FileWriteStage stage, const WideText&) {
            while (stage == hooks::FileWriteStage::Rename) ::pause();
            return false;
        });
        (void)WriteFileSafely(wide("settings.ini"), "new content");
        ::_exit(0);
    }
    ASSERT_GT(saver, 0);
    const auto temporaries = [this] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root_))
            if (entry.path().filename().string().find(".tmp-") != std::string::npos)
                names.push_back(entry.path().filename().string());
        return names;
    };
    // The child is killed only after its temporary appears, so there is one to find.
    WaitFor([&] { return !temporaries().empty(); }, 30'000);
    ::kill(saver, SIGKILL);
    ::waitpid(saver, nullptr, 0);
    ASSERT_EQ(temporaries().size(), 1u);
    const std::string killed = temporaries().front();

    // A process that still runs may be in the middle of its save.
    const pid_t running = ::fork();
    if (running == 0) {
        ::pause();
        ::_exit(0);
    }
    const std::string live = ".settings.ini.tmp-" + std::to_string(running) + "-0";
    const std::string own = ".settings.ini.tmp-" + std::to_string(::getpid()) + "-7";
    // Names that lack the leading dot, carry a non-numeric id, lack the file name or are unrelated
    // are not touched. The sub folder is not searched either.
    const std::vector<std::string> others = {"settings.ini.tmp-99999999-0", ".settings.ini.tmp-x-0",
                                             ".tmp-99999999-0", "notes.txt"};
    for (const std::string& name : others) put(name, "keep");
    put(live, "partial");
    put(own, "partial");
    put("sub/.settings.ini.tmp-99999999-0", "partial");

    RemoveStaleTemporaryFiles(FromUtf8(root_.string()));
    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
    EXPECT_FALSE(fs::exists(at(killed)));
    EXPECT_TRUE(fs::exists(at(live)));
    EXPECT_TRUE(fs::exists(at(own)));
    for (const std::string& name : others) EXPECT_TRUE(fs::exists(at(name))) << name;
    EXPECT_TRUE(fs::exists(at("sub/.settings.ini.tmp-99999999-0")));
    // The killed save never reached its rename, so the original content is intact.
    EXPECT_EQ(read("settings.ini"), "old");
}

TEST_F(FilesTest, MoveRenamesOrReplacesAFile) {
    put("a", "A");
    EXPECT_TRUE(MoveFileReplacing(wide("a"), wide("b"), false));
    EXPECT_FALSE(fs::exists(at("a")));
    EXPECT_EQ(read("b"), "A");

    put("c", "C");
    // Moving onto an existing file replaces it.
    EXPECT_TRUE(MoveFileReplacing(wide("c"), wide("b"), false));
    EXPECT_FALSE(fs::exists(at("c")));
    EXPECT_EQ(read("b"), "C");

    EXPECT_FALSE(MoveFileReplacing(wide("missing"), wide("nowhere"), false));
    // A missing source fails and leaves the target as it was.
    EXPECT_FALSE(MoveFileReplacing(wide("missing"), wide("b"), false));
    EXPECT_EQ(read("b"), "C");
}

TEST_F(FilesTest, MoveMergesAFolderIntoAnExistingOne) {
    put("src/a.txt", "new a");
    put("src/sub/b.txt", "b");
    put("src/.hidden", "h");
    put("dst/a.txt", "old a");
    put("dst/keep.txt", "k");
    // Files with the same name are overwritten and the others in dst stay. Hidden files come
    // along, and src is removed once merged.
    EXPECT_TRUE(MoveFileReplacing(wide("src"), wide("dst"), false));
    EXPECT_FALSE(fs::exists(at("src")));
    EXPECT_EQ(read("dst/a.txt"), "new a");
    EXPECT_EQ(read("dst/sub/b.txt"), "b");
    EXPECT_EQ(read("dst/.hidden"), "h");
    EXPECT_EQ(read("dst/keep.txt"), "k");
}

// A copy that fails keeps the source unless removing it anyway was asked for.
TEST_F(FilesTest, MoveIntoFolderWithAFailedCopy) {
    for (const bool removeAnyway : {false, true}) {
        put("src/a.txt", "a");
        ASSERT_EQ(::mkfifo(at("src/pipe").c_str(), 0600), 0);  // not a file that can be copied
        fs::create_directories(at("dst"));
        // A named pipe makes the copy fail. The result and whether src survives both follow
        // removeAnyway, and files already copied remain.
        EXPECT_EQ(MoveFileReplacing(wide("src"), wide("dst"), removeAnyway), removeAnyway);
        EXPECT_EQ(fs::exists(at("src")), !removeAnyway);
        EXPECT_EQ(read("dst/a.txt"), "a");  // what was copied stays
        fs::remove_all(at("src"));
        fs::remove_all(at("dst"));
    }
}

TEST_F(FilesTest, MoveNeverMergesAFolderIntoItself) {
    put("src/a.txt", "a");
    fs::create_directories(at("src/inner"));
    // A target equal to the source or inside it is refused, even when removal was asked for.
    EXPECT_FALSE(MoveFileReplacing(wide("src"), wide("src"), true));
    EXPECT_FALSE(MoveFileReplacing(wide("src"), wide("src/inner"), true));
    EXPECT_EQ(read("src/a.txt"), "a");
    // A source that cannot be resolved might be the target itself: refused, and nothing deleted.
    fs::create_symlink("loop", at("loop"));
    EXPECT_FALSE(MoveFileReplacing(wide("loop"), wide("src"), true));
    // The unresolvable link itself is left in place.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(at("loop"))));
    EXPECT_EQ(read("src/a.txt"), "a");
}

// Links are resolved before comparing, whole names are compared, and a path that cannot be
// resolved counts as inside: the checks above fail closed.
TEST_F(FilesTest, SameOrInside) {
    fs::create_directories(at("src/inner"));
    fs::create_directories(at("src2"));
    fs::create_directory_symlink(at("src"), at("link"));
    fs::create_symlink("loop", at("loop"));  // resolving it fails
    const std::string tooLong(300, 'n');
    struct Case {
        std::string inner;
        std::string outer;
        bool expected;
    };
    // src2 is not inside src, because whole names are compared. src/inner/not_yet need not exist
    // to count as inside. A 300-character name cannot be resolved, so it counts as inside even
    // next to an unrelated folder.
    const Case cases[] = {
        {"src", "src", true},
        {"src/inner", "src", true},
        {"src/inner/not_yet", "src", true},
        {"link/inner", "src", true},
        {"src", "link", true},
        {"src2", "src", false},
        {"src", "src/inner", false},
        {"src/inner", "src2", false},
        {"loop/inner", "src", true},
        {"src", "loop", true},
        {"src/" + tooLong, "src2", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSameOrInside(wide(c.inner), wide(c.outer)), c.expected) << c.inner << " in " << c.outer;
}
