#include "server/picture_store.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "server/picture_files.h"
#include "util/safe_file_write.h"
#include "util/text_codec.h"

namespace {

const char* const PictureExtensions[] = {"png", "jpg", "jpeg", "webp", "gif", "bmp"};

// Writes of different pictures run side by side: one slow flush never holds up the others.
constexpr int WriterThreads = 4;
// Pictures written with one flush of the folder at most.
constexpr size_t WriteBatch = 16;

bool KnownExtension(const std::string& extension) {
    for (const char* known : PictureExtensions) {
        if (extension == known) return true;
    }
    return false;
}

bool Earlier(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

}  // namespace

PictureStore::PictureStore(std::string folder, uint64_t memoryLimitBytes, uint64_t folderLimitBytes)
    : memoryLimitBytes_(memoryLimitBytes), folderLimitBytes_(folderLimitBytes) {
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
    // Two stores on one folder would delete each other's pictures by their own limits.
    folderLock_ = std::make_unique<PictureFolderLock>(folder_);
    if (folderLock_->result() == PictureFolderLock::Result::InUse) {
        throw std::runtime_error("the picture folder " + folder_ +
                                 " is in use by another relay; one relay keeps one picture folder");
    }
    if (folderLock_->result() == PictureFolderLock::Result::Unsupported) {
        std::cerr << "quorella-relay: cannot lock the picture folder " << folder_ << " ("
                  << std::strerror(folderLock_->error())
                  << "); a second relay on this folder would not be refused" << std::endl;
    }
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
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
        const std::string name = entry.path().filename().string();
        struct stat status {};
        if (!isValidName(name) || ::lstat(entry.path().c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        found.push_back({status.st_mtim, name, static_cast<uint64_t>(status.st_size)});
    }
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return Earlier(a.time, b.time); });
    std::lock_guard lock(folderMutex_);
    for (const auto& file : found) addFile(file.name, file.size, file.time);
    trimFolder();
    for (int i = 0; i < WriterThreads; ++i) writers_.emplace_back([this] { runWriter(); });
}

PictureStore::~PictureStore() {
    {
        std::lock_guard lock(folderMutex_);
        stopping_ = true;
    }
    workReady_.notify_all();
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
    {
        std::lock_guard lock(folderMutex_);
        if (const auto it = writing_.find(name); it != writing_.end()) {
            it->second.lastUse = nextStamp();
            return *it->second.bytes;
        }
        const auto file = folderFiles_.find(name);
        if (file == folderFiles_.end() || file->second.damaged) return std::nullopt;
        generation = file->second.generation;
    }
    ByteBuffer read;
    const PictureFileState state = ReadPictureFile(folder_, name, read);
    if (state == PictureFileState::Sound) {
        remember(name, read);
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
        if (file != folderFiles_.end() && !file->second.damaged) {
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
    auto shared = std::make_shared<const ByteBuffer>(*bytes);
    const timespec stamp = nextStamp();
    writing_[name] = {shared, stamp};
    writingBytes_ += shared->size();
    jobs_.push_back({name, std::move(shared), stamp});
    workReady_.notify_one();
}

void PictureStore::runWriter() {
    // Writing is background work: a busy machine's time goes to the answers first.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
    std::unique_lock lock(folderMutex_);
    for (;;) {
        workReady_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        ++busyWriters_;
        if (!jobs_.front().bytes) {
            const std::string name = std::move(jobs_.front().name);
            jobs_.pop_front();
            recordUse(lock, name);
        } else {
            // The pictures waiting in a row are written together (see WritePictureFiles).
            std::vector<Job> batch;
            while (!jobs_.empty() && jobs_.front().bytes && batch.size() < WriteBatch) {
                batch.push_back(std::move(jobs_.front()));
                jobs_.pop_front();
            }
            lock.unlock();
            std::vector<PictureFileWrite> writes;
            for (const Job& job : batch) writes.push_back({job.name, job.bytes->view(), job.stamp});
            WritePictureFiles(folder_, writes);
            lock.lock();
            for (size_t i = 0; i < batch.size(); ++i) finishWrite(batch[i], writes[i].error);
        }
        --busyWriters_;
        workDone_.notify_all();
    }
}

void PictureStore::recordUse(std::unique_lock<std::mutex>& lock, const std::string& name) {
    const auto file = folderFiles_.find(name);
    if (file == folderFiles_.end()) return;
    file->second.stampQueued = false;
    const timespec stamp = file->second.lastUse;
    const uint64_t generation = file->second.generation;
    lock.unlock();
    const bool there = StampPictureFile(folder_, name, stamp);
    lock.lock();
    // A file removed behind the store's back is written again at the next use.
    const auto now = folderFiles_.find(name);
    if (!there && now != folderFiles_.end() && now->second.generation == generation) dropFile(now);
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
    addFile(job.name, job.bytes->size(), lastUse);
    // Used again while it was written: the file's time follows.
    if (Earlier(job.stamp, lastUse)) {
        folderFiles_.at(job.name).stampQueued = true;
        jobs_.push_back({job.name, nullptr, {}});
        workReady_.notify_one();
    }
    trimFolder();
}

void PictureStore::addFile(const std::string& name, uint64_t size, timespec lastUse) {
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
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::path(folder_) / file->first, ignored);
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
