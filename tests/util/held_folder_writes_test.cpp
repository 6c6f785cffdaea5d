// The writers write into the data folder the program holds, not by its path: whatever was done to
// the path while the program ran (the folder removed, moved, replaced by another folder or by a
// link), no file of another folder changes, and what is written lands where the lock says.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "support/folder_snapshot.h"
#include "util/byte_buffer.h"
#include "util/files_and_folders.h"
#include "util/folder_lock.h"
#include "util/safe_file_write.h"
#include "util/text_codec.h"

namespace fs = std::filesystem;

namespace {

using test_support::FolderSnapshot;

std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Another process that takes `folder` (making it, as a second start does) and keeps it until killed.
class OtherWorkbench {
public:
    explicit OtherWorkbench(const fs::path& folder) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            FolderLock lock;
            const char held = lock.Acquire(FromUtf8(folder.string() + "/")) == FolderLock::Outcome::Held;
            [[maybe_unused]] const ssize_t told = ::write(ready[1], &held, 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char held = 0;
        held_ = ::read(ready[0], &held, 1) == 1 && held != 0;
        ::close(ready[0]);
    }
    OtherWorkbench(const OtherWorkbench&) = delete;
    OtherWorkbench& operator=(const OtherWorkbench&) = delete;
    ~OtherWorkbench() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    [[nodiscard]] bool held() const { return held_; }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

class HeldFolderWrites : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quorella_held_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    // A folder of stored files: the settings and an article in "ini/".
    void makeFolder(const fs::path& folder, const std::string& mark) const {
        fs::create_directories(folder / "ini");
        std::ofstream(folder / "软件配置.ini", std::ios::binary) << "settings of " << mark;
        std::ofstream(folder / "ini" / "[开始创作]文章内容", std::ios::binary) << "article of " << mark;
    }
    [[nodiscard]] fs::path data() const { return root_ / "data"; }
    [[nodiscard]] WideText inData(const std::string& name) const {
        return FromUtf8((data() / name).string());
    }
    // The one folder beside the data folder named as this program's copy; empty when none.
    [[nodiscard]] fs::path keptCopy() const {
        fs::path found;
        for (const fs::directory_entry& entry : fs::directory_iterator(root_))
            if (entry.path().filename().string().starts_with("data." + ToUtf8(u"未保存的副本") + "-")) {
                EXPECT_TRUE(found.empty()) << "two copies";
                found = entry.path();
            }
        return found;
    }

    fs::path root_;
};

// One table: what was done to the path while the program held the folder, and where its writes go.
TEST_F(HeldFolderWrites, GoIntoTheHeldFolderOrBesideThePath) {
    enum class Lands { AtThePath, InTheMovedFolder, InACopyBeside };
    struct Case {
        const char* name;
        std::function<void(const fs::path& data, const fs::path& other)> act;
        Lands lands;
        bool needsOtherWorkbench = false;
    };
    const Case cases[] = {
        {"the folder in place", [](const fs::path&, const fs::path&) {}, Lands::AtThePath},
        {"the folder removed, nothing at the path",
         [](const fs::path& d, const fs::path&) { fs::remove_all(d); }, Lands::AtThePath},
        {"the folder removed, a second workbench holds the path made again",
         [](const fs::path& d, const fs::path&) { fs::remove_all(d); }, Lands::InACopyBeside, true},
        {"the folder removed, another folder renamed to the path",
         [](const fs::path& d, const fs::path& o) {
             fs::remove_all(d);
             fs::rename(o, d);
         },
         Lands::InACopyBeside},
        {"the folder removed, a link to another folder at the path",
         [](const fs::path& d, const fs::path& o) {
             fs::remove_all(d);
             fs::create_directory_symlink(o, d);
         },
         Lands::InACopyBeside},
        {"the folder moved away, another folder renamed to the path",
         [](const fs::path& d, const fs::path& o) {
             fs::rename(d, d.string() + "-moved");
             fs::rename(o, d);
         },
         Lands::InTheMovedFolder},
        {"the folder moved away, a link to another folder at the path",
         [](const fs::path& d, const fs::path& o) {
             fs::rename(d, d.string() + "-moved");
             fs::create_directory_symlink(o, d);
         },
         Lands::InTheMovedFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const fs::directory_entry& entry : fs::directory_iterator(root_)) fs::remove_all(entry.path());
        makeFolder(data(), "mine");
        const fs::path other = root_ / "other";
        makeFolder(other, "the other project");
        FolderLock lock;
        ASSERT_EQ(lock.Acquire(FromUtf8(data().string() + "/")), FolderLock::Outcome::Held);
        lock.TakeWrites();

        c.act(data(), other);
        std::unique_ptr<OtherWorkbench> second;
        if (c.needsOtherWorkbench) {
            second = std::make_unique<OtherWorkbench>(data());
            ASSERT_TRUE(second->held());
            makeFolder(data(), "the second workbench");
        }
        // Everything there is before the writes: only where they land may change.
        const auto before = FolderSnapshot(root_);
        // Before any write, a removed folder holds nothing the writers could skip.
        const bool removed = c.lands != Lands::InTheMovedFolder && !fs::exists(data() / "软件配置.ini");
        if (c.lands != Lands::AtThePath && c.lands != Lands::InTheMovedFolder) {
            EXPECT_FALSE(NameExistsWhereWritten(inData("软件配置.ini")));
        } else {
            EXPECT_EQ(NameExistsWhereWritten(inData("软件配置.ini")), !removed);
        }

        ASSERT_TRUE(WriteFileSafely(inData("软件配置.ini"), "new settings", MissingFolders::Create));
        ASSERT_TRUE(WriteFileCreatingFolders(inData("ini/[开始创作]文章内容"), ByteBuffer("new article")));
        ASSERT_TRUE(WriteNewFile(inData("软件配置.ini.damaged-1"), "kept bytes"));
        EXPECT_TRUE(NameExistsWhereWritten(inData("ini/[开始创作]文章内容")));

        fs::path landed;
        switch (c.lands) {
            case Lands::AtThePath:
                landed = data();
                EXPECT_TRUE(FolderLock::WritesWentElsewhere().isEmpty())
                    << ToUtf8(FolderLock::WritesWentElsewhere());
                EXPECT_TRUE(keptCopy().empty());
                break;
            case Lands::InTheMovedFolder:
                landed = data().string() + "-moved";
                EXPECT_EQ(ToUtf8(FolderLock::WritesWentElsewhere()), landed.string() + "/");
                EXPECT_TRUE(keptCopy().empty());
                break;
            case Lands::InACopyBeside:
                landed = keptCopy();
                ASSERT_FALSE(landed.empty()) << "no copy beside the path";
                EXPECT_EQ(ToUtf8(FolderLock::WritesWentElsewhere()), landed.string() + "/");
                break;
        }
        EXPECT_EQ(contentOf(landed / "软件配置.ini"), "new settings");
        EXPECT_EQ(contentOf(landed / "ini" / "[开始创作]文章内容"), "new article");
        EXPECT_EQ(contentOf(landed / "软件配置.ini.damaged-1"), "kept bytes");
        const auto outsideOf = [&](std::map<std::string, std::string> entries) {
            const std::string mine = landed.lexically_relative(root_).string();
            std::erase_if(entries, [&](const auto& entry) {
                return entry.first == mine || entry.first.starts_with(mine + "/");
            });
            return entries;
        };
        EXPECT_EQ(outsideOf(FolderSnapshot(root_)), outsideOf(before)) << "a file of another folder changed";
        // The path made again is held: another start is refused there.
        if (c.lands == Lands::AtThePath) {
            FolderLock another;
            EXPECT_EQ(another.Acquire(FromUtf8(data().string() + "/")), FolderLock::Outcome::InUse);
        }
    }
}

// A folder found empty and free at the removed folder's path is taken (a path made again holds no
// file this program never read); a path outside the data folder, or any path once the lock let the
// folder go, is written by its name as before.
TEST_F(HeldFolderWrites, AnEmptyFreeFolderAtThePathIsTakenAndOtherPathsGoByName) {
    makeFolder(data(), "mine");
    FolderLock lock;
    ASSERT_EQ(lock.Acquire(FromUtf8(data().string() + "/")), FolderLock::Outcome::Held);
    lock.TakeWrites();
    fs::remove_all(data());
    fs::create_directories(data());
    ASSERT_TRUE(WriteFileSafely(inData("软件配置.ini"), "new settings"));
    EXPECT_EQ(contentOf(data() / "软件配置.ini"), "new settings");
    EXPECT_TRUE(keptCopy().empty());
    {
        FolderLock another;
        EXPECT_EQ(another.Acquire(FromUtf8(data().string() + "/")), FolderLock::Outcome::InUse)
            << "the folder written at the path is not held";
    }

    // Outside the data folder: by the path, as before.
    const WideText outside = FromUtf8((root_ / "outside.txt").string());
    ASSERT_TRUE(WriteFileSafely(outside, "by path"));
    EXPECT_EQ(contentOf(root_ / "outside.txt"), "by path");

    // Released (an upgrade hands the folder on): writes go by the path again.
    lock.Release();
    fs::remove_all(data());
    makeFolder(data(), "the next program");
    ASSERT_TRUE(WriteFileSafely(inData("软件配置.ini"), "by path again"));
    EXPECT_EQ(contentOf(data() / "软件配置.ini"), "by path again");
    EXPECT_TRUE(FolderLock::WritesWentElsewhere().isEmpty());
}

}  // namespace
