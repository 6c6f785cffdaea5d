#include "util/folder_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "support/folder_snapshot.h"
#include "util/text_codec.h"

namespace fs = std::filesystem;

namespace {

using test_support::FolderSnapshot;

// Another process (a fork of this one) that takes the folder and keeps it until it is killed.
class Holder {
public:
    explicit Holder(const WideText& folder) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            FolderLock lock;
            const char outcome = static_cast<char>(lock.Acquire(folder));
            [[maybe_unused]] const ssize_t told = ::write(ready[1], &outcome, 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char outcome = -1;
        // The child answers at once; a read that never returns would be a hang the test runner ends.
        if (::read(ready[0], &outcome, 1) == 1) outcome_ = static_cast<FolderLock::Outcome>(outcome);
        ::close(ready[0]);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    ~Holder() { kill(); }

    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    [[nodiscard]] pid_t pid() const { return pid_; }
    [[nodiscard]] FolderLock::Outcome outcome() const { return outcome_; }

private:
    pid_t pid_ = -1;
    FolderLock::Outcome outcome_ = FolderLock::Outcome::NotLockable;
};

// What a fresh start in another process (a fork of this one) gets, and the holder it was told of.
std::pair<FolderLock::Outcome, int> tryInAnotherProcess(const WideText& folder) {
    int answer[2];
    if (::pipe(answer) != 0) return {FolderLock::Outcome::NotLockable, -1};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(answer[0]);
        FolderLock lock;
        const int reply[2] = {static_cast<int>(lock.Acquire(folder)), lock.HolderProcessId()};
        [[maybe_unused]] const ssize_t told = ::write(answer[1], reply, sizeof reply);
        ::_exit(0);
    }
    ::close(answer[1]);
    int reply[2] = {static_cast<int>(FolderLock::Outcome::NotLockable), -1};
    [[maybe_unused]] const ssize_t got = ::read(answer[0], reply, sizeof reply);
    ::close(answer[0]);
    ::waitpid(child, nullptr, 0);
    return {static_cast<FolderLock::Outcome>(reply[0]), reply[1]};
}

class FolderLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quorella_lock_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "data");
        std::ofstream(root_ / "data" / "软件配置.ini", std::ios::binary) << "\xFF\xFE";
    }
    void TearDown() override {
        fs::permissions(root_ / "data", fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(root_);
    }
    [[nodiscard]] WideText folder() const { return FromUtf8((root_ / "data").string() + "/"); }
    [[nodiscard]] fs::path lockFile() const { return root_ / "data" / ToUtf8(FolderLockFileName); }

    fs::path root_;
};

// The folder belongs to the first process that takes it, until that process ends in any way; one
// refused writes nothing in the folder and learns who holds it.
TEST_F(FolderLockTest, TheFirstProcessHoldsTheFolderUntilItEnds) {
    Holder first(folder());
    ASSERT_GT(first.pid(), 0);
    ASSERT_EQ(first.outcome(), FolderLock::Outcome::Held);
    EXPECT_TRUE(fs::is_regular_file(lockFile()));
    const auto before = FolderSnapshot(root_);

    FolderLock second;
    EXPECT_EQ(second.Acquire(folder()), FolderLock::Outcome::InUse);
    EXPECT_EQ(second.HolderProcessId(), first.pid());
    EXPECT_FALSE(second.Held());
    EXPECT_EQ(FolderSnapshot(root_), before);
    // One this user may only read still tells that the folder is in use.
    fs::permissions(lockFile(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(second.Acquire(folder()), FolderLock::Outcome::InUse);
    EXPECT_EQ(second.HolderProcessId(), first.pid());

    // A kill leaves nothing to clean up: the kernel let the folder go with the process.
    fs::permissions(lockFile(), fs::perms(0644));
    first.kill();
    EXPECT_EQ(second.Acquire(folder()), FolderLock::Outcome::Held);
    EXPECT_TRUE(second.Held());
    const auto [outcome, holder] = tryInAnotherProcess(folder());
    EXPECT_EQ(outcome, FolderLock::Outcome::InUse);
    EXPECT_EQ(holder, ::getpid());

    // Released (an upgrade hands the folder on): the next process gets it while this one goes on.
    second.Release();
    EXPECT_FALSE(second.Held());
    EXPECT_EQ(tryInAnotherProcess(folder()).first, FolderLock::Outcome::Held);
}

// A program the holder started does not keep the folder once the holder ended: what an upgrade's
// copy needs, which is started by the program it replaces.
TEST_F(FolderLockTest, AProgramTheHolderStartedDoesNotKeepTheFolder) {
    int started[2];
    ASSERT_EQ(::pipe(started), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        FolderLock lock;
        if (lock.Acquire(folder()) != FolderLock::Outcome::Held) ::_exit(1);
        const pid_t program = ::fork();
        if (program == 0) {
            ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        [[maybe_unused]] const ssize_t told = ::write(started[1], &program, sizeof program);
        ::_exit(0);
    }
    ::close(started[1]);
    pid_t program = -1;
    ASSERT_EQ(::read(started[0], &program, sizeof program), static_cast<ssize_t>(sizeof program));
    ::close(started[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(::kill(program, 0), 0) << "the started program still runs";

    FolderLock next;
    EXPECT_EQ(next.Acquire(folder()), FolderLock::Outcome::Held);
    ::kill(program, SIGKILL);
}

// A data folder nobody made yet is made, as the first save would make it.
TEST_F(FolderLockTest, AMissingFolderIsMade) {
    const WideText missing = FromUtf8((root_ / "new" / "data").string() + "/");
    FolderLock lock;
    EXPECT_EQ(lock.Acquire(missing), FolderLock::Outcome::Held);
    EXPECT_TRUE(fs::is_regular_file(root_ / "new" / "data" / ToUtf8(FolderLockFileName)));
}

// Where no lock can be taken or asked about, the start goes on (NotLockable) without waiting, and
// nothing is made: no file through a link, none beside what was there.
TEST_F(FolderLockTest, WhatCannotBeLockedIsLeftAsItIs) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool evenAsRoot;  // false: root writes there anyway, so the row needs another user
    };
    const Case cases[] = {
        {"a link to a missing file", [&] { fs::create_symlink(root_ / "elsewhere", lockFile()); }, true},
        {"a link to a file",
         [&] {
             std::ofstream(root_ / "elsewhere") << "x";
             fs::create_symlink(root_ / "elsewhere", lockFile());
         },
         true},
        {"a folder", [&] { fs::create_directory(lockFile()); }, true},
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(lockFile().c_str(), 0644), 0); }, true},
        {"a folder that takes no file",
         [&] { fs::permissions(root_ / "data", fs::perms::owner_read | fs::perms::owner_exec); }, false},
    };
    for (const Case& c : cases) {
        if (!c.evenAsRoot && ::geteuid() == 0) continue;
        fs::remove_all(root_);
        fs::create_directories(root_ / "data");
        c.arrange();
        const auto before = FolderSnapshot(root_);
        FolderLock lock;
        EXPECT_EQ(lock.Acquire(folder()), FolderLock::Outcome::NotLockable) << c.name;
        EXPECT_FALSE(lock.Held()) << c.name;
        EXPECT_EQ(FolderSnapshot(root_), before) << c.name;
        fs::permissions(root_ / "data", fs::perms::owner_all, fs::perm_options::add);
    }
}

}  // namespace
