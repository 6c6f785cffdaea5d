// The picture writers' file operations as the disk sees them: a picture's bytes are flushed
// before its name points at them and the folder after, so that a power loss never leaves a name
// without its bytes; and the answer never waits for any of it.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>

#include "server/picture_files.h"
#include "server/picture_store.h"
#include "server/relay_test_support.h"
#include "util/file_descriptor.h"

namespace {

namespace fs = std::filesystem;

std::string ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The name of the open folder `folder`, as the system gives it.
std::string FolderName(int folder) {
    std::error_code ignored;
    return fs::read_symlink("/proc/self/fd/" + std::to_string(folder), ignored).filename().string();
}

// Does what the system does and notes each call, by the file's final name where it has one.
class RecordedFileOperations : public PictureFileOperations {
public:
    int create(int folder, const std::string& name) override {
        const int fd = PictureFileOperations::create(folder, name);
        {
            std::lock_guard lock(mutex_);
            paths_[fd] = name;
        }
        note("create", name);
        return fd;
    }
    bool write(int fd, std::string_view bytes, timespec stamp) override {
        note("write", pathOf(fd));
        return PictureFileOperations::write(fd, bytes, stamp);
    }
    bool syncData(int fd) override {
        const bool done = PictureFileOperations::syncData(fd);
        note("sync", pathOf(fd));
        return done;
    }
    bool close(int fd) override {
        note("close", pathOf(fd));
        return PictureFileOperations::close(fd);
    }
    bool rename(int folder, const std::string& from, const std::string& to) override {
        const bool done = PictureFileOperations::rename(folder, from, to);
        note("rename", from);
        note("named", to);
        return done;
    }
    bool syncFolder(int folder) override {
        const bool done = PictureFileOperations::syncFolder(folder);
        note("sync folder", FolderName(folder));
        return done;
    }

    // "what path" for every call so far.
    std::vector<std::string> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    std::string pathOf(int fd) {
        std::lock_guard lock(mutex_);
        return paths_[fd];
    }
    void note(const std::string& what, const std::string& path) {
        std::lock_guard lock(mutex_);
        calls_.push_back(what + " " + fs::path(path).filename().string());
    }

    std::mutex mutex_;
    std::map<int, std::string> paths_;
    std::vector<std::string> calls_;
};

// The position of `call` in `calls`; -1 when it is not there.
int PositionOf(const std::vector<std::string>& calls, const std::string& call) {
    const auto at = std::find(calls.begin(), calls.end(), call);
    return at == calls.end() ? -1 : static_cast<int>(at - calls.begin());
}

std::string Listed(const std::vector<std::string>& calls) {
    std::string text;
    for (const auto& call : calls) text += call + "\n";
    return text;
}

// For each picture of `names` written into `folder`: its bytes written, then flushed, then its name
// given, and the folder flushed after the last name. Returns the failures as text; empty when the
// order holds.
std::string OrderFaults(const std::vector<std::string>& calls, const std::vector<std::string>& names,
                        const std::string& folder) {
    std::string faults;
    const int folderFlush =
        static_cast<int>(calls.rend() - std::find(calls.rbegin(), calls.rend(), "sync folder " + folder)) - 1;
    for (const auto& name : names) {
        const std::string temporary = "." + name + ".tmp-";
        int write = -1;
        int sync = -1;
        for (int i = 0; i < static_cast<int>(calls.size()); ++i) {
            if (write < 0 && calls[i].rfind("write " + temporary, 0) == 0) write = i;
            if (sync < 0 && calls[i].rfind("sync " + temporary, 0) == 0) sync = i;
        }
        const int named = PositionOf(calls, "named " + name);
        if (write < 0 || named < 0) {
            faults += name + " was not written and named\n";
            continue;
        }
        if (sync < write || sync > named) faults += name + ": its bytes were not flushed before its name\n";
        if (folderFlush < named) faults += name + ": the folder was not flushed after its name\n";
    }
    return faults;
}

ByteBuffer Picture(char fill, size_t size = 3000) {
    return ByteBuffer(std::string(size, fill));
}

}  // namespace

// One batch of pictures: every file's bytes are on the disk before any name points at them, and
// the folder's names are on the disk before the writer returns.
TEST(PictureWriteOrderTest, BytesBeforeTheirNameAndTheFolderAfter) {
    TempFolder folder;
    RecordedFileOperations files;
    std::vector<std::string> names;
    std::vector<ByteBuffer> pictures;
    std::vector<PictureFileWrite> writes;
    for (char fill : {'a', 'b', 'c'}) {
        pictures.push_back(Picture(fill));
        names.push_back(PictureDigest(pictures.back().view()) + ".png");
    }
    for (size_t i = 0; i < names.size(); ++i) writes.push_back({names[i], pictures[i].view(), {1000, 0}});
    const FileDescriptor open(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_GE(open.get(), 0);
    WritePictureFiles(open.get(), writes, files);

    const auto calls = files.calls();
    for (const auto& write : writes) EXPECT_EQ(write.error, 0) << write.name;
    EXPECT_EQ(OrderFaults(calls, names, folder.path().filename().string()), "") << Listed(calls);
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_TRUE(ReadWholeFile(folder.path() / names[i]) == pictures[i].toString()) << names[i];
}

// The store's writers keep that order, and the maker's answer waits for none of it: put returns,
// and the picture is served, while its file's flush is held; the file is whole once it goes on.
TEST(PictureWriteOrderTest, TheAnswerNeverWaitsForTheDisk) {
    // Holds every flush of a file's bytes until released (or its deadline passes).
    class HeldFileOperations : public RecordedFileOperations {
    public:
        bool syncData(int fd) override {
            std::unique_lock lock(mutex_);
            holding_ = true;
            changed_.notify_all();
            if (!changed_.wait_for(lock, std::chrono::milliseconds(test_support::ScaledMs(10'000)),
                                   [this] { return released_; }))
                timedOut_ = true;
            lock.unlock();
            return RecordedFileOperations::syncData(fd);
        }
        bool holding() {
            std::lock_guard lock(mutex_);
            return holding_;
        }
        bool timedOut() {
            std::lock_guard lock(mutex_);
            return timedOut_;
        }
        void release() {
            std::lock_guard lock(mutex_);
            released_ = true;
            changed_.notify_all();
        }

    private:
        std::mutex mutex_;
        std::condition_variable changed_;
        bool holding_ = false;
        bool released_ = false;
        bool timedOut_ = false;
    };

    TempFolder folder;
    const fs::path pictures = folder.path() / "pictures";
    HeldFileOperations files;
    std::vector<std::string> names;
    {
        PictureStore store(pictures.string(), 1024 * 1024, 1024 * 1024, &files);
        for (char fill : {'a', 'b'}) names.push_back(store.put(Picture(fill), "png"));
        EXPECT_FALSE(files.timedOut()) << "the maker waited for the disk";
        ASSERT_TRUE(WaitFor([&] { return files.holding(); }));
        EXPECT_EQ(store.get(names[0]), Picture('a'));
        EXPECT_EQ(store.get(names[1]), Picture('b'));
        files.release();
        store.flush();
    }
    EXPECT_FALSE(files.timedOut());
    const auto calls = files.calls();
    EXPECT_EQ(OrderFaults(calls, names, pictures.filename().string()), "") << Listed(calls);
    EXPECT_TRUE(ReadWholeFile(pictures / names[0]) == Picture('a').toString());
    EXPECT_TRUE(ReadWholeFile(pictures / names[1]) == Picture('b').toString());
}
