#include "server/picture_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "server/picture_files.h"
#include "util/file_descriptor.h"
#include "util/safe_file_write.h"
#include "util/text_codec.h"

namespace {

const char* const PictureExtensions[] = {"png", "jpg", "jpeg", "webp", "gif", "bmp"};

// Writes of different pictures run side by side: one slow flush never holds up the others.
constexpr int WriterThreads = 4;
// Pictures written with one flush of the folder at most.
constexpr size_t WriteBatch = 64;
// How long a writer waits for more pictures before it writes what it has: the flushes of pictures
// made close together cost the disk about one commit, while a picture still reaches the disk
// well within a second of its answer.
constexpr auto GatherTime = std::chrono::milliseconds(100);

bool KnownExtension(const std::string& extension) {
    for (const char* known : PictureExtensions) {
        if (extension == known) return true;
    }
    return false;
}

bool Earlier(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// The names in the open folder (its own listing: the held descriptor's position is not moved).
std::vector<std::string> NamesIn(int folder) {
    std::vector<std::string> names;
    const int own = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0) return names;
    DIR* listing = ::fdopendir(own);
    if (!listing) {
        ::close(own);
        return names;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(listing);
    return names;
}

// The lock on the open folder, never waiting: 0, or the errno (EWOULDBLOCK: another holds it).
int LockFolder(int folder) {
    for (;;) {
        if (::flock(folder, LOCK_EX | LOCK_NB) == 0) return 0;
        if (errno != EINTR) return errno;
    }
}

}  // namespace

PictureStore::PictureStore(std::string folder, uint64_t memoryLimitBytes, uint64_t folderLimitBytes,
                           PictureFileOperations* files)
    : memoryLimitBytes_(memoryLimitBytes),
      files_(files ? files : &SystemPictureFileOperations()),
      folderLimitBytes_(folderLimitBytes) {
    if (folder.empty()) return;
    // A folder that cannot exist is a configuration fault, said at start rather than found later
    // as pictures that were never kept.
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(folder, error);
    if (error || (!std::filesystem::create_directories(path, error) && error)) {
        throw std::runtime_error("cannot create the picture folder " +
                                 (path.empty() ? folder : path.string()) + ": " + error.message());
    }
    folder_ = path.string();
    auto held = std::make_shared<FileDescriptor>(
        ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (held->get() < 0)
        throw std::runtime_error("cannot open the picture folder " + folder_ + ": " + std::strerror(errno));
    // Two stores on one folder would delete each other's pictures by their own limits. The lock lies
    // on the folder written, and goes with the process however it ends.
    if (const int locked = LockFolder(held->get()); locked == EWOULDBLOCK) {
        throw std::runtime_error("the picture folder " + folder_ +
                                 " is in use by another relay; one relay keeps one picture folder");
    } else if (locked != 0) {
        std::cerr << "quorella-relay: cannot lock the picture folder " << folder_ << " ("
                  << std::strerror(locked) << "); a second relay on this folder would not be refused"
                  << std::endl;
    }
    held_ = held;
    // What a relay killed while writing left behind is never a picture's name; it only takes room.
    RemoveStaleTemporaryFiles(FromUtf8(folder_));
    // Pictures of earlier runs count against the limit, least recently used first. Links and
    // anything else that is not a plain file are neither counted nor served.
    struct Found {
        timespec time;
        std::string name;
        uint64_t size;
    };
    std::vector<Found> found;
    for (const std::string& name : NamesIn(held->get())) {
        struct stat status {};
        if (!isValidName(name) || ::fstatat(held->get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode))
            continue;
        found.push_back({status.st_mtim, name, static_cast<uint64_t>(status.st_size)});
    }
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return Earlier(a.time, b.time); });
    std::lock_guard lock(folderMutex_);
    // A time ahead of the clock (a clock set back since) counts as now, on the disk too: it would
    // otherwise keep the picture the newest until the clock passes it.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    for (const auto& file : found) {
        const bool ahead = Earlier(now, file.time);
        addFile(file.name, file.size, ahead ? nextStamp() : file.time, false);
        if (ahead) {
            folderFiles_.at(file.name).stampQueued = true;
            jobs_.push_back({file.name, nullptr, {}});
        }
    }
    trimFolder();
    for (int i = 0; i < WriterThreads; ++i) writers_.emplace_back([this] { runWriter(); });
}

PictureStore::~PictureStore() {
    {
        std::lock_guard lock(folderMutex_);
        stopping_ = true;
    }
    workReady_.notify_all();
    batchGrows_.notify_all();
    workDone_.notify_all();
    for (auto& writer : writers_) writer.join();
}

bool PictureStore::isValidName(const std::string& name) {
    const size_t dot = name.find('.');
    if (dot != 32 || !KnownExtension(name.substr(dot + 1))) return false;
    for (size_t i = 0; i < dot; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

void PictureStore::remember(const std::string& name, const ByteBuffer& bytes) {
    std::lock_guard lock(mutex_);
    if (pictures_.count(name)) return;
    pictures_[name] = bytes;
    order_.push_back(name);
    memoryBytes_ += bytes.size();
    while (memoryBytes_ > memoryLimitBytes_ && order_.size() > 1) {
        const auto oldest = pictures_.find(order_.front());
        memoryBytes_ -= oldest->second.size();
        pictures_.erase(oldest);
        order_.pop_front();
    }
}

std::string PictureStore::put(const ByteBuffer& bytes, const std::string& extension) {
    if (!KnownExtension(extension) || bytes.empty()) return {};
    const std::string name = PictureDigest(bytes.view()) + "." + extension;
    remember(name, bytes);
    if (!folder_.empty()) noteUse(name, &bytes, true);
    return name;
}

std::optional<ByteBuffer> PictureStore::get(const std::string& name) {
    if (!isValidName(name)) return std::nullopt;
    std::optional<ByteBuffer> bytes;
    {
        std::lock_guard lock(mutex_);
        const auto it = pictures_.find(name);
        if (it != pictures_.end()) bytes = it->second;
    }
    if (folder_.empty()) return bytes;
    if (bytes) {
        noteUse(name, &*bytes, false);
        return bytes;
    }
    uint64_t generation = 0;
    std::shared_ptr<const FileDescriptor> held;
    {
        std::lock_guard lock(folderMutex_);
        if (const auto it = writing_.find(name); it != writing_.end()) {
            it->second.lastUse = nextStamp();
            return *it->second.bytes;
        }
        const auto file = folderFiles_.find(name);
        if (file == folderFiles_.end() || file->second.damaged) return std::nullopt;
        generation = file->second.generation;
        held = heldFolder();
    }
    ByteBuffer read;
    const PictureFileState state = ReadPictureFile(held->get(), name, read);
    if (state == PictureFileState::Sound) {
        remember(name, read);
        {
            std::lock_guard lock(folderMutex_);
            const auto file = folderFiles_.find(name);
            if (file != folderFiles_.end() && file->second.generation == generation)
                file->second.whole = true;
        }
        noteUse(name, nullptr, false);
        return read;
    }
    std::lock_guard lock(folderMutex_);
    const auto file = folderFiles_.find(name);
    if (file == folderFiles_.end() || file->second.generation != generation) return std::nullopt;
    if (state == PictureFileState::Missing) {
        dropFile(file);
    } else if (!file->second.damaged) {
        // Kept and counted until the picture is made again, which replaces it.
        file->second.damaged = true;
        std::cerr << "quorella-relay: the picture file " << folder_ << "/" << name
                  << " does not hold the picture its name gives; it is not served, and is replaced "
                     "when the picture is made again"
                  << std::endl;
    }
    return std::nullopt;
}

void PictureStore::noteUse(const std::string& name, const ByteBuffer* bytes, bool mayWait) {
    std::unique_lock lock(folderMutex_);
    for (;;) {
        if (stopping_) return;
        if (const auto it = writing_.find(name); it != writing_.end()) {
            it->second.lastUse = nextStamp();
            return;
        }
        const auto file = folderFiles_.find(name);
        // A file an earlier run left may be cut (a power loss): the picture at hand replaces it
        // unless this run has seen it whole.
        if (file != folderFiles_.end() && !file->second.damaged && (file->second.whole || !bytes)) {
            folderOrder_.splice(folderOrder_.end(), folderOrder_, file->second.place);
            file->second.lastUse = nextStamp();
            if (!file->second.stampQueued) {
                file->second.stampQueued = true;
                jobs_.push_back({name, nullptr, {}});
                workReady_.notify_one();
            }
            return;
        }
        if (!bytes) return;
        // Pictures waiting for the disk are held in memory; past the memory's limit the maker
        // waits for the disk rather than holding more, and a fetch leaves the write to a later use.
        if (writingBytes_ == 0 || writingBytes_ + bytes->size() <= memoryLimitBytes_) break;
        if (!mayWait) return;
        workDone_.wait(lock);
    }
    // A damaged file leaves the order now: the limit must not delete the new file the rename
    // puts in its place.
    if (const auto file = folderFiles_.find(name); file != folderFiles_.end()) dropFile(file);
    queueWrite(name, std::make_shared<const ByteBuffer>(*bytes));
}

void PictureStore::queueWrite(const std::string& name, std::shared_ptr<const ByteBuffer> bytes) {
    const timespec stamp = nextStamp();
    writing_[name] = {bytes, stamp};
    writingBytes_ += bytes->size();
    jobs_.push_back({name, std::move(bytes), stamp});
    // A writer gathering a batch takes this one too: no other need wake.
    if (++queuedWrites_ >= WriteBatch) batchGrows_.notify_one();
    if (!gathering_) workReady_.notify_one();
}

void PictureStore::runWriter() {
    // Writing is background work: a busy machine's time goes to the answers first.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
    std::unique_lock lock(folderMutex_);
    for (;;) {
        // One writer gathers a batch at a time; the others write the batches left over or record
        // the uses.
        workReady_.wait(lock, [this] {
            return queuedWrites_ < jobs_.size() || (queuedWrites_ > 0 && !gathering_) ||
                   (stopping_ && jobs_.empty());
        });
        if (jobs_.empty()) return;
        ++busyWriters_;
        if (queuedWrites_ > 0 && !gathering_) {
            std::vector<Job> batch = gatherBatch(lock);
            lock.unlock();
            writeBatch(batch);
            lock.lock();
            for (const Job& job : batch) finishWrite(job, job.error);
        } else {
            const auto use =
                std::find_if(jobs_.begin(), jobs_.end(), [](const Job& job) { return !job.bytes; });
            const std::string name = std::move(use->name);
            jobs_.erase(use);
            recordUse(lock, name);
        }
        --busyWriters_;
        workDone_.notify_all();
        if (stopping_) workReady_.notify_all();
    }
}

std::vector<PictureStore::Job> PictureStore::gatherBatch(std::unique_lock<std::mutex>& lock) {
    gathering_ = true;
    batchGrows_.wait_for(lock, GatherTime, [this] { return stopping_ || queuedWrites_ >= WriteBatch; });
    gathering_ = false;
    std::vector<Job> batch;
    for (auto job = jobs_.begin(); job != jobs_.end() && batch.size() < WriteBatch;) {
        if (!job->bytes) {
            ++job;
            continue;
        }
        batch.push_back(std::move(*job));
        job = jobs_.erase(job);
        --queuedWrites_;
    }
    // The rest is the next writer's.
    if (queuedWrites_ > 0) workReady_.notify_one();
    return batch;
}

void PictureStore::writeBatch(std::vector<Job>& batch) {
    std::vector<PictureFileWrite> writes;
    for (const Job& job : batch) writes.push_back({job.name, job.bytes->view(), job.stamp});
    bool lostFolder = false;
    std::shared_ptr<const FileDescriptor> held;
    {
        std::lock_guard lock(folderMutex_);
        lostFolder = folderLost_;
        held = heldFolder();
    }
    if (lostFolder) {
        for (auto& write : writes) write.error = EBUSY;
    } else {
        WritePictureFiles(held->get(), writes, *files_);
        const auto folderGone = [](const PictureFileWrite& write) { return write.error == ENOENT; };
        if (std::any_of(writes.begin(), writes.end(), folderGone) && remakeFolder(held)) {
            {
                std::lock_guard lock(folderMutex_);
                held = heldFolder();
            }
            std::vector<PictureFileWrite> again;
            for (const auto& write : writes) {
                if (folderGone(write)) again.push_back({write.name, write.bytes, write.stamp});
            }
            WritePictureFiles(held->get(), again, *files_);
            for (size_t i = 0, j = 0; i < writes.size(); ++i) {
                if (folderGone(writes[i])) writes[i].error = again[j++].error;
            }
        }
    }
    for (size_t i = 0; i < batch.size(); ++i) batch[i].error = writes[i].error;
}

bool PictureStore::remakeFolder(const std::shared_ptr<const FileDescriptor>& used) {
    std::lock_guard lock(folderMutex_);
    // Made again already by another writer.
    if (held_ != used) return !folderLost_;
    if (folderLost_) return false;
    // Still there (moved, perhaps): the write failed for another reason.
    struct stat status {};
    if (::fstat(held_->get(), &status) != 0 || status.st_nlink > 0) return false;
    // Made again only inside the folder it was in: a parent removed with it (the workbench's data
    // folder, when the relay runs in it) is never made, so nobody finds a folder there they did not make.
    bool made = ::mkdir(folder_.c_str(), 0777) == 0;
    if (!made && errno != EEXIST) {
        if (errno == ENOENT && !parentMissingSaid_) {
            parentMissingSaid_ = true;
            reportedErrors_.insert(ENOENT);
            std::cerr << "quorella-relay: the picture folder " << folder_
                      << " was removed with the folder it was in, which is not made again; pictures are "
                         "held in memory only until that folder is back"
                      << std::endl;
        }
        return false;
    }
    auto remade = std::make_shared<FileDescriptor>(
        ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
    if (remade->get() < 0) return false;
    const int locked = LockFolder(remade->get());
    // Another relay made it and holds it, or a folder of files this relay never wrote took the path:
    // neither is ours to write in or to bound.
    if (locked == EWOULDBLOCK || (!made && !NamesIn(remade->get()).empty())) {
        folderLost_ = true;
        // This line says why every later write fails: none is said again by its error.
        reportedErrors_.insert({ENOENT, EBUSY});
        std::cerr << "quorella-relay: the picture folder " << folder_ << " was removed and "
                  << (locked == EWOULDBLOCK ? "is now held by another relay"
                                            : "another folder took its place")
                  << "; pictures are held in memory only" << std::endl;
        return false;
    }
    held_ = remade;
    std::cerr << "quorella-relay: the picture folder " << folder_ << " was removed; it is made again"
              << std::endl;
    // Its files went with it.
    while (!folderFiles_.empty()) dropFile(folderFiles_.begin());
    return true;
}

void PictureStore::recordUse(std::unique_lock<std::mutex>& lock, const std::string& name) {
    const auto file = folderFiles_.find(name);
    if (file == folderFiles_.end()) return;
    file->second.stampQueued = false;
    const timespec stamp = file->second.lastUse;
    const uint64_t generation = file->second.generation;
    const std::shared_ptr<const FileDescriptor> held = heldFolder();
    lock.unlock();
    const bool there = StampPictureFile(held->get(), name, stamp);
    lock.lock();
    // A file removed behind the store's back (its folder too, say) is written again: now, when
    // the picture is still in memory, else at the next make.
    const auto now = folderFiles_.find(name);
    if (there || now == folderFiles_.end() || now->second.generation != generation) return;
    dropFile(now);
    std::shared_ptr<const ByteBuffer> bytes;
    {
        std::lock_guard memory(mutex_);
        if (const auto it = pictures_.find(name); it != pictures_.end())
            bytes = std::make_shared<const ByteBuffer>(it->second);
    }
    if (!bytes || stopping_ || writing_.count(name)) return;
    if (writingBytes_ == 0 || writingBytes_ + bytes->size() <= memoryLimitBytes_)
        queueWrite(name, std::move(bytes));
}

void PictureStore::finishWrite(const Job& job, int error) {
    const auto writing = writing_.find(job.name);
    const timespec lastUse = writing->second.lastUse;
    writing_.erase(writing);
    writingBytes_ -= job.bytes->size();
    if (error != 0) {
        if (reportedErrors_.insert(error).second) {
            std::cerr << "quorella-relay: cannot write pictures in " << folder_ << " ("
                      << std::strerror(error)
                      << "); they are held in memory only, lost at a restart, and written when next made "
                         "or fetched"
                      << std::endl;
        }
        return;
    }
    addFile(job.name, job.bytes->size(), lastUse, true);
    // Used again while it was written: the file's time follows.
    if (Earlier(job.stamp, lastUse)) {
        folderFiles_.at(job.name).stampQueued = true;
        jobs_.push_back({job.name, nullptr, {}});
        workReady_.notify_one();
    }
    trimFolder();
}

void PictureStore::addFile(const std::string& name, uint64_t size, timespec lastUse, bool whole) {
    if (const auto old = folderFiles_.find(name); old != folderFiles_.end()) dropFile(old);
    FolderFile file;
    file.size = size;
    // By the time of use, as the files' times order them at the next start: a write that ends
    // after a later use of another picture does not make its picture the more recent one.
    auto place = folderOrder_.end();
    while (place != folderOrder_.begin() && Earlier(lastUse, folderFiles_.at(*std::prev(place)).lastUse))
        --place;
    file.place = folderOrder_.insert(place, name);
    file.generation = ++generations_;
    file.lastUse = lastUse;
    file.whole = whole;
    folderFiles_.emplace(name, file);
    folderBytes_ += size;
}

void PictureStore::dropFile(std::map<std::string, FolderFile>::iterator file) {
    folderBytes_ -= file->second.size;
    folderOrder_.erase(file->second.place);
    folderFiles_.erase(file);
}

void PictureStore::trimFolder() {
    while (folderBytes_ > folderLimitBytes_ && folderOrder_.size() > 1) {
        const auto file = folderFiles_.find(folderOrder_.front());
        ::unlinkat(held_->get(), file->first.c_str(), 0);
        dropFile(file);
    }
}

timespec PictureStore::nextStamp() {
    // Strictly increasing, so that the files' times keep the order of use however close.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (!Earlier(lastStamp_, now)) {
        now = lastStamp_;
        if (++now.tv_nsec == 1'000'000'000) {
            now.tv_nsec = 0;
            ++now.tv_sec;
        }
    }
    lastStamp_ = now;
    return now;
}

uint64_t PictureStore::folderBytes() const {
    std::lock_guard lock(folderMutex_);
    return folderBytes_;
}

void PictureStore::flush() {
    std::unique_lock lock(folderMutex_);
    workDone_.wait(lock, [this] { return stopping_ || (jobs_.empty() && busyWriters_ == 0); });
}
