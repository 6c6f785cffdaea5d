/*
 * Runs the upgrade's file operations on a real temporary folder. ReplaceFileWith renames a new
 * file over one whose program is running. MergeFolderInto moves a source tree into a target and
 * then deletes the source. CopyExecutableFile makes a copy with mode 0755. Each test builds its
 * own TempFolder, so no files pass between tests, and results are checked by reading files back or
 * by listing the tree.
 */
#include "upgrade/upgrade_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "upgrade_test_support.h"
#include "util/text_codec.h"

namespace {

namespace fs = std::filesystem;
using upgrade_test::readFile;
using upgrade_test::writeFile;

// Paths reach the code under test as WideText made from the UTF-8 form of the path, so non-ASCII
// folder names arrive intact.
WideText wide(const fs::path& path) {
    return FromUtf8(path.string());
}

// A running program's file cannot be truncated; the new one is renamed over it instead.
TEST(UpgradeFiles, ReplacesTheFileOfARunningProgram) {
    upgrade_test::TempFolder temp;
    const fs::path program = temp.path() / "quorella";
    // The running process's image must be this very file, so a real executable is copied in rather
    // than a system binary being used in place.
    fs::copy_file("/bin/sleep", program);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child runs the copy with an argument of 30. If exec fails, it exits with 127 instead
        // of running on into the rest of the test.
        execl(program.c_str(), "quorella", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Until exec has happened the file is not busy; wait for the process image to be the copy.
    for (int i = 0;
         i < 2000 && fs::read_symlink("/proc/" + std::to_string(child) + "/exe").string() != program.string();
         ++i)
        usleep(1000);
    writeFile(temp.path() / "new", "new program");
    EXPECT_TRUE(ReplaceFileWith(wide(temp.path() / "new"), wide(program)));
    EXPECT_EQ(readFile(program), "new program");
    EXPECT_FALSE(fs::exists(temp.path() / "new"));
    // The child is killed and reaped, so no process outlives the test with the replaced file still
    // mapped.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

TEST(UpgradeFiles, MergeMovesEverythingReplacingFilesAndRemovesTheSource) {
    upgrade_test::TempFolder temp;
    const fs::path source = temp.path() / "升级目录";
    const fs::path target = temp.path() / "app";
    fs::create_directories(source / "sub");
    fs::create_directories(target / "sub");
    writeFile(source / "a.txt", "new a");
    writeFile(source / "sub" / "b.txt", "new b");
    writeFile(target / "a.txt", "old a");
    writeFile(target / "sub" / "c.txt", "kept c");
    // The merge replaces a.txt, adds sub/b.txt, keeps sub/c.txt that only the target had, and
    // removes the source folder itself.
    EXPECT_TRUE(MergeFolderInto(wide(source) + u"/", wide(target) + u"/"));
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(readFile(target / "a.txt"), "new a");
    EXPECT_EQ(readFile(target / "sub" / "b.txt"), "new b");
    EXPECT_EQ(readFile(target / "sub" / "c.txt"), "kept c");
}

TEST(UpgradeFiles, MergeRefusesItsOwnFolderAndAMissingSource) {
    upgrade_test::TempFolder temp;
    const fs::path folder = temp.path() / "app";
    fs::create_directories(folder / "升级目录");
    writeFile(folder / "quorella", "program");
    // Into itself or a sub-folder: the source would be deleted with what it moved.
    EXPECT_FALSE(MergeFolderInto(wide(folder), wide(folder) + u"/"));
    // A target that lies inside the source is refused too, just as a target equal to the source
    // with an added trailing separator is refused.
    EXPECT_FALSE(MergeFolderInto(wide(folder), wide(folder / "升级目录")));
    // A source that does not exist is a failure, not an empty merge; the check after it shows that
    // none of the refusals moved or deleted the program file.
    EXPECT_FALSE(MergeFolderInto(wide(temp.path() / "missing"), wide(folder)));
    EXPECT_EQ(readFile(folder / "quorella"), "program");
}

TEST(UpgradeFiles, MergeReportsAFileThatCouldNotReplaceAFolder) {
    upgrade_test::TempFolder temp;
    fs::create_directories(temp.path() / "src");
    fs::create_directories(temp.path() / "dst" / "x");
    writeFile(temp.path() / "src" / "x", "file where a folder is");
    writeFile(temp.path() / "src" / "y", "y");
    // A file cannot replace dst/x because that is a folder, so the merge reports failure, yet it
    // still moves y and leaves the folder in place.
    EXPECT_FALSE(MergeFolderInto(wide(temp.path() / "src"), wide(temp.path() / "dst")));
    EXPECT_EQ(readFile(temp.path() / "dst" / "y"), "y");
    EXPECT_TRUE(fs::is_directory(temp.path() / "dst" / "x"));
}

TEST(UpgradeFiles, ExecutableCopyHasMode0755AndNeedsItsFolder) {
    upgrade_test::TempFolder temp;
    writeFile(temp.path() / "quorella", "program");
    fs::permissions(temp.path() / "quorella", fs::perms(0700));
    // The source is 0700, so the 0755 checked below is set by the copy and not carried over from
    // the source.
    EXPECT_TRUE(CopyExecutableFile(wide(temp.path() / "quorella"), wide(temp.path() / "升级自身_quorella")));
    EXPECT_EQ(readFile(temp.path() / "升级自身_quorella"), "program");
    EXPECT_EQ(upgrade_test::modeOf(temp.path() / "升级自身_quorella"), 0755u);
    // The copy fails when the destination's folder is missing and when the source is missing; the
    // final listing shows that neither failure left a file behind.
    EXPECT_FALSE(CopyExecutableFile(wide(temp.path() / "quorella"), wide(temp.path() / "missing" / "copy")));
    EXPECT_FALSE(CopyExecutableFile(wide(temp.path() / "none"), wide(temp.path() / "copy")));
    EXPECT_EQ(upgrade_test::listTree(temp.path()),
              (std::vector<std::string>{"quorella", "升级自身_quorella"}));
}

}  // namespace
