#pragma once
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "util/byte_buffer.h"

class FileDescriptor;
class PictureFileOperations;

// Pictures the relay rendered or received as bytes, named by their content (a digest), so that the
// same picture keeps one address and a name never stands for other bytes, also across restarts.
// Kept in memory up to a byte limit (oldest dropped first) and, when a folder is given, also
// written there by writer threads, off the caller's path: a picture is served from memory while
// its file is written, and a file is only ever a whole picture (a temporary file flushed to the
// disk, then renamed into place). Pictures made close together are written as one batch, within
// a fraction of a second, so that the disk's flushes are shared. Every file is written, read and
// removed inside the folder the store holds open (and locked), never by its path, so it follows the
// folder where it is moved and never writes into a folder someone else put under the path. A
// folder removed while the store runs is made again at the next write, where the folder it was in
// is still there (a missing parent is never made) and the path is free: else the pictures are held
// in memory only. The folder has a byte limit too, above which its least recently used pictures
// (made or fetched) are deleted first, those of earlier runs included: a file's modification time
// records its last use. One store per folder: a second one, in this process or another, is refused.
class PictureStore {
public:
    // An empty folder keeps pictures in memory only; a relative one is taken from the working
    // folder. Throws std::runtime_error when the folder cannot be created or another store holds it.
    // `files`: the writers' file operations (the system's when null), which must outlive the store.
    PictureStore(std::string folder, uint64_t memoryLimitBytes,
                 uint64_t folderLimitBytes = 2ull * 1024 * 1024 * 1024,
                 PictureFileOperations* files = nullptr);
    // Finishes the writes still queued (a write lost to a crash instead is done again when the
    // picture is next made or fetched).
    ~PictureStore();
    PictureStore(const PictureStore&) = delete;
    PictureStore& operator=(const PictureStore&) = delete;

    // The stored name ("<hex digest>.<extension>"); empty when the extension is not a picture's.
    // Waits only when the pictures still to be written pass the memory limit.
    std::string put(const ByteBuffer& bytes, const std::string& extension);
    // A picture whose file this run has not yet seen whole (one an earlier run left, perhaps cut)
    // is written again.
    // Empty for names that are not a stored picture's, and for a file whose content does not give
    // its name. A use, as put is: it counts for the folder's order, and a picture held in memory
    // whose file is missing is written again.
    [[nodiscard]] std::optional<ByteBuffer> get(const std::string& name);
    // The folder's path as given at the start, absolute; empty for memory only.
    [[nodiscard]] const std::string& folder() const { return folder_; }
    // The bytes of the pictures written to the folder and counted against its limit.
    [[nodiscard]] uint64_t folderBytes() const;
    // Waits until every write and use queued so far is on disk.
    void flush();
    // True for names of the form put() gives; anything else (paths included) is refused early.
    [[nodiscard]] static bool isValidName(const std::string& name);

private:
    struct FolderFile {
        uint64_t size = 0;
        std::list<std::string>::iterator place;  // in folderOrder_
        uint64_t generation = 0;                 // which write of the name this is
        bool damaged = false;
        bool whole = false;  // written or read whole in this run
        bool stampQueued = false;
        timespec lastUse{};
    };
    struct Job {
        std::string name;
        std::shared_ptr<const ByteBuffer> bytes;  // empty: record the file's last use
        timespec stamp{};
        int error = 0;  // of the write, once done
    };

    void remember(const std::string& name, const ByteBuffer& bytes);
    // `bytes`: the picture, to write it when its file is missing; `mayWait`: the caller may wait
    // for the disk when too much waits for it already.
    void noteUse(const std::string& name, const ByteBuffer* bytes, bool mayWait);
    // Needs folderMutex_ held.
    void queueWrite(const std::string& name, std::shared_ptr<const ByteBuffer> bytes);
    void runWriter();
    // Takes the queued writes of one batch; `lock` is folderMutex_'s.
    std::vector<Job> gatherBatch(std::unique_lock<std::mutex>& lock);
    void writeBatch(std::vector<Job>& batch);
    // The held folder; null for memory only. Needs folderMutex_ held.
    [[nodiscard]] std::shared_ptr<const FileDescriptor> heldFolder() const { return held_; }
    // Makes the folder again at its path where `used`, the folder a write found removed, is still the
    // one held, and holds the new one; false when it cannot (or need not: not removed).
    bool remakeFolder(const std::shared_ptr<const FileDescriptor>& used);
    void recordUse(std::unique_lock<std::mutex>& lock, const std::string& name);
    void finishWrite(const Job& job, int error);
    // The rest need folderMutex_ held.
    void addFile(const std::string& name, uint64_t size, timespec lastUse, bool whole);
    void dropFile(std::map<std::string, FolderFile>::iterator file);
    void trimFolder();
    timespec nextStamp();

    std::string folder_;
    uint64_t memoryLimitBytes_;
    uint64_t memoryBytes_ = 0;
    // The memory's; never held while the disk works, and taken inside folderMutex_, never around it.
    mutable std::mutex mutex_;
    std::map<std::string, ByteBuffer> pictures_;
    std::deque<std::string> order_;

    // The folder's bookkeeping and the writers' queue; never held while the disk works, except
    // for the quick deletions the limit makes.
    // The folder open (and locked where the file system keeps locks): every file goes through it.
    // Shared with the writers that use it, so that a folder made again never closes one in use.
    std::shared_ptr<const FileDescriptor> held_;
    PictureFileOperations* files_;
    bool folderLost_ = false;         // removed, and its path taken by another relay or other files
    bool parentMissingSaid_ = false;  // removed with the folder it was in, said once
    mutable std::mutex folderMutex_;
    std::condition_variable workReady_;
    std::condition_variable workDone_;
    uint64_t folderLimitBytes_;
    uint64_t folderBytes_ = 0;
    std::list<std::string> folderOrder_;  // least recently used first
    std::map<std::string, FolderFile> folderFiles_;
    uint64_t generations_ = 0;
    // Pictures queued or being written, served from here meanwhile, with their last use.
    struct Writing {
        std::shared_ptr<const ByteBuffer> bytes;
        timespec lastUse{};
    };
    std::map<std::string, Writing> writing_;
    uint64_t writingBytes_ = 0;
    std::deque<Job> jobs_;
    size_t queuedWrites_ = 0;  // the jobs with bytes
    bool gathering_ = false;   // a writer waits for its batch to fill
    std::condition_variable batchGrows_;
    size_t busyWriters_ = 0;
    bool stopping_ = false;
    std::set<int> reportedErrors_;
    timespec lastStamp_{};
    std::vector<std::thread> writers_;
};
