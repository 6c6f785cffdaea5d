#include "util/folder_lock.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "support/folder_snapshot.h"
#include "support/wait_for.h"
#include "util/data_folder_names.h"
#include "util/text_codec.h"

namespace fs = std::filesystem;

namespace {

using test_support::FolderSnapshot;

// An ordinary user (nobody) for rows that root would pass by its powers alone.
constexpr uid_t OrdinaryUser = 65534;

// In a forked child: becomes the user (no root powers left) when one is given; false when it could not.
bool becomeUser(std::optional<uid_t> user) {
    if (!user) return true;
    return ::setgroups(0, nullptr) == 0 && ::setgid(*user) == 0 && ::setuid(*user) == 0;
}

// Another process (a fork of this one, run as `user` when given) that takes the folder and keeps it
// until it is killed.
class Holder {
public:
    explicit Holder(const WideText& folder, std::optional<uid_t> user = std::nullopt) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            char outcome = -1;
            FolderLock lock;
            if (becomeUser(user)) outcome = static_cast<char>(lock.Acquire(folder));
            [[maybe_unused]] const ssize_t told = ::write(ready[1], &outcome, 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char outcome = -1;
        // The child answers at once; a read that never returns would be a hang the test runner ends.
        if (::read(ready[0], &outcome, 1) == 1 && outcome >= 0)
            outcome_ = static_cast<FolderLock::Outcome>(outcome);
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
    [[nodiscard]] std::optional<FolderLock::Outcome> outcome() const { return outcome_; }

private:
    pid_t pid_ = -1;
    std::optional<FolderLock::Outcome> outcome_;
};

// What a fresh start in another process (a fork of this one, run as `user` when given) gets, and
// the holder it was told of; nothing when the child could not ask.
std::pair<std::optional<FolderLock::Outcome>, int> tryInAnotherProcess(
    const WideText& folder, std::optional<uid_t> user = std::nullopt) {
    int answer[2];
    if (::pipe(answer) != 0) return {std::nullopt, -1};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(answer[0]);
        int reply[2] = {-1, -1};
        FolderLock lock;
        if (becomeUser(user)) {
            reply[0] = static_cast<int>(lock.Acquire(folder));
            reply[1] = lock.HolderProcessId();
        }
        [[maybe_unused]] const ssize_t told = ::write(answer[1], reply, sizeof reply);
        ::_exit(0);
    }
    ::close(answer[1]);
    int reply[2] = {-1, -1};
    [[maybe_unused]] const ssize_t got = ::read(answer[0], reply, sizeof reply);
    ::close(answer[0]);
    ::waitpid(child, nullptr, 0);
    if (reply[0] < 0) return {std::nullopt, -1};
    return {static_cast<FolderLock::Outcome>(reply[0]), reply[1]};
}

class FolderLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quorella_lock_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // An ordinary user reaches the data folder inside.
        fs::permissions(root_, fs::perms(0755));
        makeDataFolder();
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(data(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_);
    }
    void makeDataFolder() const {
        fs::create_directories(data());
        std::ofstream(data() / "软件配置.ini", std::ios::binary) << "\xFF\xFE";
    }
    [[nodiscard]] fs::path data() const { return root_ / "data"; }
    [[nodiscard]] WideText folder() const { return FromUtf8(data().string() + "/"); }
    [[nodiscard]] fs::path lockFile() const { return data() / ToUtf8(FolderLockFileName); }

    fs::path root_;
};

// The folder belongs to the first process that takes it, until that process ends in any way; one
// refused writes nothing in the folder and learns who holds it.
TEST_F(FolderLockTest, TheFirstProcessHoldsTheFolderUntilItEnds) {
    Holder first(folder());
    ASSERT_GT(first.pid(), 0);
    ASSERT_EQ(first.outcome(), FolderLock::Outcome::Held);
    const auto before = FolderSnapshot(root_);

    FolderLock second;
    EXPECT_EQ(second.Acquire(folder()), FolderLock::Outcome::InUse);
    EXPECT_EQ(second.HolderProcessId(), first.pid());
    EXPECT_FALSE(second.Held());
    EXPECT_EQ(FolderSnapshot(root_), before);

    // A kill leaves nothing to clean up: the kernel let the folder go with the process.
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

// No state of a file in the folder lets a second start by: whatever lies under the lock file's
// name (made before the first start, or done to it while the first holds the folder), the second,
// run as the same user, is refused and writes nothing; after a kill -9 of the first it starts.
TEST_F(FolderLockTest, NoStateOfAFileInTheFolderLetsASecondStartBy) {
    struct Case {
        const char* name;
        std::function<void()> before;  // before the first start
        std::function<void()> held;    // while the first holds the folder
        std::optional<uid_t> user;     // who starts the workbench: this process's user when none
    };
    const auto mkfifo = [this] { ASSERT_EQ(::mkfifo(lockFile().c_str(), 0644), 0); };
    const auto regular = [this](fs::perms mode) {
        std::ofstream(lockFile()) << "";
        fs::permissions(lockFile(), mode);
    };
    // The data folder and what is in it become the ordinary user's.
    const auto handToUser = [this] {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(data()))
            ASSERT_EQ(::lchown(entry.path().c_str(), OrdinaryUser, OrdinaryUser), 0);
        ASSERT_EQ(::chown(data().c_str(), OrdinaryUser, OrdinaryUser), 0);
    };
    const Case cases[] = {
        {"no lock file", [] {}, [] {}, std::nullopt},
        {"root's 0644 lock file, the workbench run by another user",
         [&] {
             handToUser();
             regular(fs::perms(0644));
         },
         [] {}, OrdinaryUser},
        {"a read-only lock file of the user's",
         [&] {
             regular(fs::perms(0444));
             handToUser();
         },
         [] {}, OrdinaryUser},
        {"a folder", [&] { fs::create_directory(lockFile()); }, [] {}, std::nullopt},
        {"a link to a missing file", [&] { fs::create_symlink(root_ / "elsewhere", lockFile()); }, [] {},
         std::nullopt},
        {"a link to a file",
         [&] {
             std::ofstream(root_ / "elsewhere") << "x";
             fs::create_symlink(root_ / "elsewhere", lockFile());
         },
         [] {}, std::nullopt},
        {"a named pipe", mkfifo, [] {}, std::nullopt},
        {"the lock file deleted while the first holds the folder", [&] { regular(fs::perms(0644)); },
         [&] { fs::remove(lockFile()); }, std::nullopt},
        {"the lock file replaced by a folder while the first holds it", [&] { regular(fs::perms(0644)); },
         [&] {
             fs::remove(lockFile());
             fs::create_directory(lockFile());
         },
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data());
        makeDataFolder();
        c.before();
        if (::geteuid() != 0 && c.user) GTEST_SKIP() << "needs root to hand the files to another user";
        Holder first(folder(), c.user);
        ASSERT_GT(first.pid(), 0);
        EXPECT_EQ(first.outcome(), FolderLock::Outcome::Held);
        if (first.outcome() != FolderLock::Outcome::Held) continue;
        c.held();
        const auto before = FolderSnapshot(root_);

        const auto [outcome, holder] = tryInAnotherProcess(folder(), c.user);
        EXPECT_EQ(outcome, FolderLock::Outcome::InUse);
        EXPECT_EQ(holder, first.pid());
        EXPECT_EQ(FolderSnapshot(root_), before);

        first.kill();
        EXPECT_EQ(tryInAnotherProcess(folder(), c.user).first, FolderLock::Outcome::Held);
        EXPECT_EQ(FolderSnapshot(root_), before);
    }
}

// The folder itself decides: one this user may only read and search is still locked (a start writes
// nothing there to lock it), a missing one is made as the first save would make it, and one this user
// cannot open is refused with the system's reason, never passed by.
TEST_F(FolderLockTest, TheFolderItselfIsLockedOrTheStartIsRefused) {
    // Root opens any folder: the rows run as an ordinary user, as the workbench would.
    const std::optional<uid_t> user = ::geteuid() == 0 ? std::optional<uid_t>(OrdinaryUser) : std::nullopt;
    const auto ownedByUser = [&](const fs::path& p) {
        if (user) {
            ASSERT_EQ(::chown(p.c_str(), *user, *user), 0);
        }
    };

    ownedByUser(data());
    fs::permissions(data(), fs::perms::owner_read | fs::perms::owner_exec);
    const auto readOnly = FolderSnapshot(root_);
    {
        Holder first(folder(), user);
        ASSERT_EQ(first.outcome(), FolderLock::Outcome::Held) << "a folder that takes no file";
        EXPECT_EQ(tryInAnotherProcess(folder(), user).first, FolderLock::Outcome::InUse);
    }
    EXPECT_EQ(FolderSnapshot(root_), readOnly);

    fs::permissions(data(), fs::perms::owner_write | fs::perms::owner_exec);
    const auto unreadable = FolderSnapshot(root_);
    EXPECT_EQ(tryInAnotherProcess(folder(), user).first, FolderLock::Outcome::Refused)
        << "a folder it cannot read";
    fs::permissions(data(), fs::perms::owner_all);
    EXPECT_EQ(FolderSnapshot(root_), unreadable);

    std::ofstream(root_ / "a file") << "x";
    FolderLock lock;
    EXPECT_EQ(lock.Acquire(FromUtf8((root_ / "a file").string() + "/")), FolderLock::Outcome::Refused);
    EXPECT_FALSE(lock.Problem().isEmpty());
    EXPECT_FALSE(lock.Held());

    const WideText missing = FromUtf8((root_ / "new" / "data").string() + "/");
    EXPECT_EQ(lock.Acquire(missing), FolderLock::Outcome::Held);
    EXPECT_TRUE(fs::is_directory(root_ / "new" / "data"));
    EXPECT_TRUE(fs::is_empty(root_ / "new" / "data"));
}

// A data folder that cannot be made (on a read-only file system) is refused with that reason, not
// with the missing folder's that came before it.
TEST_F(FolderLockTest, AFolderThatCannotBeMadeIsRefusedWithItsReason) {
    const fs::path readOnly = root_ / "read-only";
    fs::create_directory(readOnly);
    if (::mount("tmpfs", readOnly.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0)
        GTEST_SKIP() << "needs to mount a read-only file system (root): " << std::strerror(errno);
    FolderLock lock;
    const FolderLock::Outcome outcome = lock.Acquire(FromUtf8((readOnly / "new" / "data").string() + "/"));
    ::umount2(readOnly.c_str(), MNT_DETACH);
    EXPECT_EQ(outcome, FolderLock::Outcome::Refused);
    EXPECT_EQ(ToUtf8(lock.Problem()), std::strerror(EROFS));
}

// Whether the process holds an open descriptor that leads to `path`.
bool keepsOpen(pid_t process, const fs::path& path) {
    std::error_code ec;
    for (fs::directory_iterator it("/proc/" + std::to_string(process) + "/fd", ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code link;
        if (fs::read_symlink(it->path(), link) == path) return true;
    }
    return false;
}

// A program the holder started keeps no descriptor of the folder, so it does not keep the folder
// once the holder ended: what an upgrade's copy needs, which is started by the program it replaces.
TEST_F(FolderLockTest, AProgramTheHolderStartedDoesNotKeepTheFolder) {
    int started[2];
    ASSERT_EQ(::pipe(started), 0);
    int done[2];
    ASSERT_EQ(::pipe(done), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::close(started[0]);
        ::close(done[1]);
        FolderLock lock;
        if (lock.Acquire(folder()) != FolderLock::Outcome::Held) ::_exit(1);
        const pid_t program = ::fork();
        if (program == 0) {
            ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        [[maybe_unused]] const ssize_t told = ::write(started[1], &program, sizeof program);
        // Holds the folder until the test has looked at the program.
        char end = 0;
        [[maybe_unused]] const ssize_t got = ::read(done[0], &end, 1);
        ::_exit(0);
    }
    ::close(started[1]);
    ::close(done[0]);
    pid_t program = -1;
    ASSERT_EQ(::read(started[0], &program, sizeof program), static_cast<ssize_t>(sizeof program));
    ::close(started[0]);
    // Once the program runs its own file, it holds what it inherited.
    ASSERT_TRUE(WaitFor([&] {
        std::error_code ec;
        return fs::read_symlink("/proc/" + std::to_string(program) + "/exe", ec).filename() == "sleep";
    })) << "the started program never ran";
    EXPECT_TRUE(keepsOpen(holder, data()));
    EXPECT_FALSE(keepsOpen(program, data()));

    ::close(done[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(::kill(program, 0), 0) << "the started program still runs";

    FolderLock next;
    EXPECT_EQ(next.Acquire(folder()), FolderLock::Outcome::Held);
    ::kill(program, SIGKILL);
}

}  // namespace
