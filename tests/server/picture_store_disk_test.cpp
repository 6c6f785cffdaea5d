// The picture store's folder as the disk really behaves: the order of use across a restart, a
// folder it cannot write, a second store, and a writer killed in the middle of a picture.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include "server/picture_files.h"
#include "server/picture_store.h"
#include "server/relay_test_support.h"

namespace {

namespace fs = std::filesystem;

ByteBuffer Picture(char fill, size_t size = 1000) {
    return ByteBuffer(std::string(size, fill));
}

std::string ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names of the pictures in `folder`, as the folder holds them.
std::set<std::string> PictureFiles(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (PictureStore::isValidName(name)) names.insert(name);
    }
    return names;
}

int CountLines(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

}  // namespace

// The folder's bound removes the least recently used picture first, a picture fetched or made again
// counting as used, and that order outlives a restart: it is in the files' times, not in the order
// they were written.
TEST(PictureStoreDiskTest, TheLeastRecentlyUsedGoesFirstAlsoAfterARestart) {
    TempFolder folder;
    const std::string pictures = folder.file("pictures");
    std::map<char, std::string> names;
    auto present = [&](char which) { return fs::exists(fs::path(pictures) / names[which]); };
    {
        PictureStore store(pictures, 1024 * 1024, 3000);
        for (char which : {'a', 'b', 'c'}) names[which] = store.put(Picture(which), "png");
        store.flush();
        // Fetched again: a is now used after b and c.
        ASSERT_EQ(store.get(names['a']), Picture('a'));
        names['d'] = store.put(Picture('d'), "png");
        store.flush();
        EXPECT_FALSE(present('b'));
        EXPECT_TRUE(present('a'));
        EXPECT_TRUE(present('c'));
    }
    // Used c, a, d, though written a, c, d.
    {
        PictureStore store(pictures, 1024 * 1024, 3000);
        names['e'] = store.put(Picture('e'), "png");
        store.flush();
        EXPECT_FALSE(present('c'));
        EXPECT_TRUE(present('a'));
        EXPECT_TRUE(present('d'));
        // Made again while its file is there: a is now used after d and e.
        EXPECT_EQ(store.put(Picture('a'), "png"), names['a']);
        store.flush();
    }
    // Used d, e, a; d fetched from its file of an earlier run.
    PictureStore store(pictures, 1024 * 1024, 3000);
    EXPECT_EQ(store.get(names['d']), Picture('d'));
    names['f'] = store.put(Picture('f'), "png");
    store.flush();
    EXPECT_EQ(PictureFiles(pictures), (std::set<std::string>{names['a'], names['d'], names['f']}));
}

// A folder the relay cannot write (here one it may only read, as a full disk refuses writes):
// the pictures are served from memory meanwhile, the log says so once for the cause, and each is
// written as soon as it is next made or fetched once the folder takes writes again. The store runs
// in a child process without root's privileges, which ignore a folder's permissions.
TEST(PictureStoreDiskTest, AFailedWriteIsSaidOnceAndDoneAgainAtTheNextUse) {
    TempFolder folder;
    const fs::path pictures = folder.path() / "pictures";
    fs::create_directories(pictures);
    fs::permissions(pictures, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    PictureStore memory("", 1024 * 1024);
    const std::string fetched = memory.put(Picture('f'), "png");
    const std::string made = memory.put(Picture('m'), "png");
    const std::string log = folder.file("relay.log");

    int toChild[2];
    int fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (logFd < 0 || dup2(logFd, 2) < 0) _exit(10);
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(11);
        int code = 0;
        {
            PictureStore store(pictures.string(), 1024 * 1024);
            if (store.put(Picture('f'), "png") != fetched || store.put(Picture('m'), "png") != made)
                code = 12;
            store.flush();
            if (store.get(fetched) != Picture('f') || store.get(made) != Picture('m')) code = 13;
            store.flush();
            char step = 1;
            if (write(fromChild[1], &step, 1) != 1 || read(toChild[0], &step, 1) != 1) code = 14;
            // The folder takes writes again: one picture fetched, the other made again.
            if (store.get(fetched) != Picture('f')) code = 15;
            if (store.put(Picture('m'), "png") != made) code = 16;
        }
        _exit(code);
    }
    close(toChild[0]);
    close(fromChild[1]);
    char step = 0;
    ASSERT_EQ(read(fromChild[0], &step, 1), 1);
    EXPECT_TRUE(PictureFiles(pictures).empty());
    const std::string said = ReadWholeFile(log);
    EXPECT_EQ(CountLines(said, "held in memory only"), 1) << said;
    fs::permissions(pictures, fs::perms::all);
    ASSERT_EQ(write(toChild[1], &step, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(toChild[1]);
    close(fromChild[0]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(ReadWholeFile(pictures / fetched) == Picture('f').toString());
    EXPECT_TRUE(ReadWholeFile(pictures / made) == Picture('m').toString());
    EXPECT_EQ(CountLines(ReadWholeFile(log), "held in memory only"), 1);
}

// A second store on a folder another holds is refused with the reason; a folder whose holder is
// gone can be taken.
TEST(PictureStoreDiskTest, OneStorePerFolder) {
    TempFolder folder;
    const std::string pictures = folder.file("pictures");
    auto first = std::make_unique<PictureStore>(pictures, 1024);
    try {
        PictureStore second(pictures, 1024);
        ADD_FAILURE() << "a second store took the folder";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("in use by another relay"), std::string::npos) << e.what();
    }
    first.reset();
    EXPECT_NO_THROW(PictureStore(pictures, 1024));
}

// A writer killed while a picture's bytes go to disk never leaves a cut file under a picture's
// name: the store in a child process writes large pictures one after another and is killed while
// a file in the folder is still growing; every file under a picture's name then holds the picture
// its name gives, and a store started on the folder serves only those.
TEST(PictureStoreDiskTest, AWriterKilledWhileWritingLeavesNoCutPicture) {
    constexpr size_t PictureBytes = 32 * 1024 * 1024;
    TempFolder folder;
    const fs::path pictures = folder.path() / "pictures";
    fs::create_directories(pictures);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The memory limit holds one picture waiting for the disk, so the writes follow each other.
        PictureStore store(pictures.string(), 1, 4 * PictureBytes);
        for (uint64_t round = 1;; ++round) {
            std::string bytes(PictureBytes, '\0');
            for (size_t at = 0; at + sizeof round <= bytes.size(); at += 4096) {
                const uint64_t mark = round * 1000003 + at;
                std::memcpy(bytes.data() + at, &mark, sizeof mark);
            }
            store.put(ByteBuffer(bytes), "png");
        }
    }
    // Killed as soon as some file of the folder has only part of a picture's bytes.
    const bool caught = WaitFor(
        [&] {
            std::error_code ignored;
            for (const auto& entry : fs::directory_iterator(pictures, ignored)) {
                const uintmax_t size = entry.file_size(ignored);
                if (!ignored && size > 0 && size < PictureBytes) return true;
            }
            return false;
        },
        20'000);
    kill(child, SIGKILL);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    ASSERT_TRUE(caught) << "no write was seen in the middle";

    for (const std::string& name : PictureFiles(pictures)) {
        EXPECT_EQ(PictureDigest(ReadWholeFile(pictures / name)) + ".png", name) << "cut file " << name;
    }
    PictureStore restarted(pictures.string(), 1);
    for (const std::string& name : PictureFiles(pictures)) {
        const auto bytes = restarted.get(name);
        ASSERT_TRUE(bytes) << name;
        EXPECT_EQ(PictureDigest(bytes->view()) + ".png", name);
    }
}

// A picture folder removed while the store runs is made again at the next write, and what is
// written there is served after a restart; a picture whose file went with the old folder is
// written again when made again.
TEST(PictureStoreDiskTest, AFolderRemovedWhileRunningIsMadeAgainAtTheNextWrite) {
    TempFolder folder;
    const fs::path pictures = folder.path() / "pictures";
    std::string before;
    std::string after;
    {
        PictureStore store(pictures.string(), 1024 * 1024);
        before = store.put(Picture('a'), "png");
        store.flush();
        ASSERT_TRUE(fs::exists(pictures / before));
        fs::remove_all(pictures);
        after = store.put(Picture('b'), "png");
        EXPECT_EQ(store.put(Picture('a'), "png"), before);
        store.flush();
        ASSERT_TRUE(fs::is_directory(pictures)) << "the folder was not made again";
        EXPECT_EQ(PictureFiles(pictures), (std::set<std::string>{before, after}));
    }
    PictureStore restarted(pictures.string(), 1024 * 1024);
    EXPECT_EQ(restarted.get(before), Picture('a'));
    EXPECT_EQ(restarted.get(after), Picture('b'));
    // The folder made again is held as the first was.
    EXPECT_THROW(PictureStore(pictures.string(), 1024), std::runtime_error);
}

// Everything below `folder` (paths relative to it), for a comparison: what a store wrote there.
std::set<std::string> Everything(const fs::path& folder) {
    std::set<std::string> found;
    std::error_code missing;
    for (auto entry = fs::recursive_directory_iterator(folder, missing); !missing && entry != fs::end(entry);
         entry.increment(missing))
        found.insert(fs::relative(entry->path(), folder).string());
    return found;
}

// The folder the store holds, whatever happens under its path, is the only one it writes in: one
// moved away keeps getting its pictures at its new place; one removed with the folder it was in (the
// workbench's data folder around the relay's folder) is never made again, nor is that parent, also
// once the parent is back without it; one whose path another folder of files took leaves that folder
// as it was. Meanwhile every picture is served from memory, fetched or made again.
TEST(PictureStoreDiskTest, TheStoreWritesOnlyInTheFolderItHolds) {
    enum class Change { Moved, RemovedWithItsParent, ParentBackWithoutIt, ReplacedByAFolderOfFiles };
    const struct {
        const char* label;
        Change change;
    } rows[] = {
        {"moved away", Change::Moved},
        {"removed with its parent", Change::RemovedWithItsParent},
        {"its parent back without it", Change::ParentBackWithoutIt},
        {"replaced by a folder of files", Change::ReplacedByAFolderOfFiles},
    };
    for (const auto& row : rows) {
        TempFolder root;
        const fs::path data = root.path() / "data";
        const fs::path pictures = data / "relay" / "pictures";
        fs::create_directories(pictures);
        PictureStore store(pictures.string(), 1024 * 1024);
        const std::string first = store.put(Picture('a'), "png");
        store.flush();
        ASSERT_TRUE(fs::exists(pictures / first)) << row.label;
        switch (row.change) {
            case Change::Moved:
                fs::rename(data, root.path() / "moved");
                break;
            case Change::RemovedWithItsParent:
                fs::remove_all(data);
                break;
            case Change::ParentBackWithoutIt:
                fs::remove_all(data);
                fs::create_directories(data);
                break;
            case Change::ReplacedByAFolderOfFiles:
                fs::remove_all(pictures);
                fs::create_directories(pictures);
                std::ofstream(pictures / "someone else's.txt") << "theirs";
                break;
        }
        const std::set<std::string> before = Everything(root.path());
        // A fetch writes a picture whose file is gone again; a make writes a new one.
        EXPECT_EQ(store.get(first), Picture('a')) << row.label;
        const std::string second = store.put(Picture('b'), "png");
        store.flush();
        EXPECT_EQ(store.get(first), Picture('a')) << row.label;
        EXPECT_EQ(store.get(second), Picture('b')) << row.label;
        if (row.change == Change::Moved) {
            EXPECT_EQ(PictureFiles(root.path() / "moved" / "relay" / "pictures"),
                      (std::set<std::string>{first, second}))
                << row.label;
            EXPECT_FALSE(fs::exists(data)) << row.label << ": the path was made again";
        } else {
            EXPECT_EQ(Everything(root.path()), before) << row.label << ": written beside the folder it holds";
        }
    }
}

// Two relays on one path: the first one's folder removed, a second relay starts on the path and
// makes a folder of its own there. The first never writes into the second's folder: its pictures
// are held in memory, and the second's folder holds the second's pictures only, as bounded by it.
TEST(PictureStoreDiskTest, ARelayNeverWritesInTheFolderASecondRelayMadeOnItsPath) {
    TempFolder root;
    const fs::path pictures = root.path() / "pictures";
    PictureStore first(pictures.string(), 1024 * 1024);
    first.put(Picture('a'), "png");
    first.flush();
    fs::remove_all(pictures);
    PictureStore second(pictures.string(), 1024 * 1024);
    const std::string theSecond = second.put(Picture('s'), "png");
    second.flush();
    const std::string made = first.put(Picture('b'), "png");
    first.flush();
    EXPECT_EQ(PictureFiles(pictures), std::set<std::string>{theSecond});
    EXPECT_EQ(first.get(made), Picture('b'));
}

// A file an earlier run left that is not the whole picture (cut short, or the right length of
// zeros, as a power loss can leave a file whose bytes never reached the disk) is replaced when the
// picture is made again, though nothing fetched it first.
TEST(PictureStoreDiskTest, AMakeReplacesAFileThatIsNotWhole) {
    const ByteBuffer picture = Picture('p', 5000);
    const std::vector<std::pair<const char*, std::string>> damages = {
        {"cut", picture.toString().substr(0, 2500)},
        {"zeros", std::string(picture.size(), '\0')},
        {"empty", ""},
    };
    for (const auto& [what, content] : damages) {
        SCOPED_TRACE(what);
        TempFolder folder;
        const fs::path pictures = folder.path() / "pictures";
        std::string name;
        {
            PictureStore store(pictures.string(), 1024 * 1024);
            name = store.put(picture, "png");
        }
        std::ofstream(pictures / name, std::ios::binary | std::ios::trunc) << content;
        {
            PictureStore store(pictures.string(), 1024 * 1024);
            EXPECT_EQ(store.put(picture, "png"), name);
        }
        EXPECT_TRUE(ReadWholeFile(pictures / name) == picture.toString());
        PictureStore restarted(pictures.string(), 1024 * 1024);
        EXPECT_EQ(restarted.get(name), picture);
    }
}

// Files whose times lie ahead of the clock (a clock set back) count as used now: the bound removes
// them before pictures used later, in this run and after a restart, never the newest first.
TEST(PictureStoreDiskTest, ATimeAheadOfTheClockCountsAsNow) {
    TempFolder folder;
    const fs::path pictures = folder.path() / "pictures";
    std::map<char, std::string> names;
    {
        PictureStore store(pictures.string(), 1024 * 1024, 3000);
        for (char which : {'a', 'b'}) names[which] = store.put(Picture(which), "png");
    }
    const auto ahead = fs::file_time_type::clock::now() + std::chrono::hours(24);
    fs::last_write_time(pictures / names['a'], ahead);
    fs::last_write_time(pictures / names['b'], ahead + std::chrono::seconds(1));
    {
        PictureStore store(pictures.string(), 1024 * 1024, 3000);
        for (char which : {'c', 'd'}) {
            names[which] = store.put(Picture(which), "png");
            store.flush();
        }
        EXPECT_EQ(PictureFiles(pictures), (std::set<std::string>{names['b'], names['c'], names['d']}));
    }
    PictureStore store(pictures.string(), 1024 * 1024, 3000);
    names['e'] = store.put(Picture('e'), "png");
    store.flush();
    EXPECT_EQ(PictureFiles(pictures), (std::set<std::string>{names['c'], names['d'], names['e']}));
}
