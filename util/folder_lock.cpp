#include "util/folder_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "util/file_basics.h"
#include "util/text_codec.h"

namespace {

// Follows a link to the folder (the folder it names is the one written), never blocks, and never
// reaches a program this one starts.
int openFolder(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

// The lock that took the writes, and what guards it and its descriptors.
std::mutex g_writesMutex;
FolderLock* g_writesLock = nullptr;

int duplicate(int fd) {
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

// Whether the open folder holds no entry at all.
bool folderIsEmpty(int folder) {
    // A description of its own, so the held descriptor's position is not moved.
    const int own = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0) return false;
    DIR* listing = ::fdopendir(own);
    if (!listing) {
        ::close(own);
        return false;
    }
    bool empty = true;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            empty = false;
            break;
        }
    }
    ::closedir(listing);
    return empty;
}

// Where an open folder is now, for the user; empty where the system cannot say.
WideText currentPlaceOf(int folder) {
    std::error_code ec;
    const std::filesystem::path place =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(folder), ec);
    if (ec || place.empty()) return {};
    return FromUtf8(place.string()) + u"/";
}

// "20261215-093012", local time: when the copy was made, sortable.
std::string localStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return stamp;
}

// Errors of a file system that keeps no locks (or none on folders, as NFS's flock over the
// server's record locks, which wants a descriptor open for writing).
bool fileSystemKeepsNoLocks(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS || error == EINVAL ||
           error == EBADF;
}

// The process that holds the flock on the folder, from the kernel's list of locks: "1: FLOCK
// ADVISORY WRITE 1234 08:01:5678 0 EOF". The device is matched where it agrees with stat's (it
// need not: stat may give a subvolume's own device), else the inode alone; 0 when none is listed.
int flockHolder(const struct stat& folder) {
    std::ifstream locks("/proc/locks");
    std::string line;
    int byInode = 0;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, device;
        long long pid = 0;
        if (!(fields >> number >> kind)) continue;
        // A lock others wait for is listed as "-> FLOCK ...".
        if (kind == "->") continue;
        if (kind != "FLOCK" || !(fields >> mode >> access >> pid >> device) || pid <= 0) continue;
        unsigned major_ = 0, minor_ = 0;
        unsigned long long inode = 0;
        if (std::sscanf(device.c_str(), "%x:%x:%llu", &major_, &minor_, &inode) != 3) continue;
        if (inode != folder.st_ino) continue;
        if (major_ == major(folder.st_dev) && minor_ == minor(folder.st_dev)) return static_cast<int>(pid);
        if (byInode == 0) byInode = static_cast<int>(pid);
    }
    return byInode;
}

}  // namespace

FolderLock::~FolderLock() {
    Release();
}

FolderLock::Outcome FolderLock::Acquire(const WideText& folder) {
    Release();
    holder_ = 0;
    problem_.clear();
    const std::string path = ToFsPath(folder).string();
    int descriptor = openFolder(path);
    int openError = errno;
    // A folder nobody made yet: the first save would make it. Where it cannot be made, that is the
    // reason (a read-only file system), not the missing folder.
    if (descriptor < 0 && openError == ENOENT) {
        std::error_code made;
        std::filesystem::create_directories(path, made);
        descriptor = openFolder(path);
        openError = descriptor < 0 && made ? made.value() : errno;
    }
    if (descriptor < 0) {
        problem_ = FromUtf8(std::strerror(openError));
        return Outcome::Refused;
    }
    for (;;) {
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
            descriptor_ = descriptor;
            // The path as taken: a write's path is matched against it by its text.
            std::error_code ec;
            std::filesystem::path taken = std::filesystem::absolute(path, ec).lexically_normal();
            if (!taken.has_filename()) taken = taken.parent_path();
            path_ = taken.string();
            return Outcome::Held;
        }
        if (errno != EINTR) break;
    }
    const int error = errno;
    Outcome outcome = Outcome::Refused;
    if (error == EWOULDBLOCK) {
        struct stat status {};
        if (::fstat(descriptor, &status) == 0) holder_ = flockHolder(status);
        outcome = Outcome::InUse;
    } else {
        problem_ = FromUtf8(std::strerror(error));
        if (fileSystemKeepsNoLocks(error)) outcome = Outcome::NoLocking;
    }
    ::close(descriptor);
    return outcome;
}

void FolderLock::Release() {
    if (descriptor_ < 0) return;
    std::lock_guard lock(g_writesMutex);
    if (g_writesLock == this) g_writesLock = nullptr;
    if (copy_ >= 0) ::close(copy_);
    copy_ = -1;
    path_.clear();
    elsewhere_.clear();
    // Closing the only descriptor of this open folder lets the kernel drop the lock.
    ::close(descriptor_);
    descriptor_ = -1;
}

void FolderLock::TakeWrites() {
    if (descriptor_ < 0) return;
    std::lock_guard lock(g_writesMutex);
    g_writesLock = this;
}

WideText FolderLock::WritesWentElsewhere() {
    std::lock_guard lock(g_writesMutex);
    return g_writesLock ? g_writesLock->elsewhere_ : WideText();
}

// The held folder while it has a name (wherever it was moved); once it was removed, the path made
// again under this lock, else a new copy beside the path. The copy the same: while it has a name
// (wherever it was moved); once it was removed too, the path made again, else another copy. A new
// descriptor the caller closes; -1 when none could be had (`missing` when only looked and nothing
// was made yet).
int FolderLock::folderForWrites(bool make, bool& missing) {
    missing = false;
    if (copy_ >= 0) {
        struct stat copy {};
        if (::fstat(copy_, &copy) != 0) return -1;
        if (copy.st_nlink > 0) {
            if (make) {
                const WideText place = currentPlaceOf(copy_);
                if (!place.isEmpty()) elsewhere_ = place;
            }
            return duplicate(copy_);
        }
        if (!make) {
            missing = true;
            return -1;
        }
        ::close(copy_);
        copy_ = -1;
    }
    struct stat held {};
    if (::fstat(descriptor_, &held) != 0) return -1;
    if (held.st_nlink > 0) {
        if (make) {
            struct stat named {};
            const bool atPath = ::stat(path_.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
                                named.st_ino == held.st_ino;
            if (!atPath) {
                elsewhere_ = currentPlaceOf(descriptor_);
                if (elsewhere_.isEmpty()) elsewhere_ = u"?";
            }
        }
        return duplicate(descriptor_);
    }
    if (!make) {
        missing = true;
        return -1;
    }
    if (const int remade = takePathAgain(); remade >= 0) {
        // The lock on the removed folder guards nothing any more; what a removed copy held is gone,
        // and from here on the writes go to the path again.
        ::close(descriptor_);
        descriptor_ = remade;
        elsewhere_.clear();
        return duplicate(descriptor_);
    }
    copy_ = makeKeptCopy();
    return copy_ >= 0 ? duplicate(copy_) : -1;
}

// The path made again (or found empty and free), its lock taken before anything is written in it;
// -1 where it holds a folder of someone else's: another workbench's, or files this program never
// read, or a link to another folder.
int FolderLock::takePathAgain() {
    const std::filesystem::path path(path_);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (::mkdir(path_.c_str(), 0777) != 0 && errno != EEXIST) return -1;
    const int folder = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (folder < 0) return -1;
    int locked = -1;
    do locked = ::flock(folder, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0 || !folderIsEmpty(folder)) {
        ::close(folder);
        return -1;
    }
    return folder;
}

// A new folder beside the path for what this program writes, named as its copy with the time.
int FolderLock::makeKeptCopy() {
    const std::string base = path_ + "." + ToUtf8(u"未保存的副本") + "-" + localStamp();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::string name = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        if (::mkdir(name.c_str(), 0777) != 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        const int folder = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
        if (folder >= 0) elsewhere_ = FromUtf8(name) + u"/";
        return folder;
    }
    return -1;
}

struct HeldFolderAccess {
    static int folderFor(FolderLock& lock, bool make, bool& missing) {
        return lock.folderForWrites(make, missing);
    }
    static const std::string& path(const FolderLock& lock) { return lock.path_; }
};

HeldLookup FindHeldWritePlace(const WideText& path, bool make, HeldWritePlace& place) {
    namespace fs = std::filesystem;
    std::lock_guard lock(g_writesMutex);
    if (!g_writesLock || path.isEmpty()) return HeldLookup::NotInside;
    std::error_code ec;
    const fs::path target = fs::absolute(ToFsPath(path), ec).lexically_normal();
    if (ec) return HeldLookup::NotInside;
    const fs::path inside = target.lexically_relative(HeldFolderAccess::path(*g_writesLock));
    if (inside.empty() || inside == "." || *inside.begin() == "..") return HeldLookup::NotInside;
    bool missing = false;
    const int folder = HeldFolderAccess::folderFor(*g_writesLock, make, missing);
    if (folder < 0) return missing ? HeldLookup::Missing : HeldLookup::Failed;
    place.folder = folder;
    place.inside = inside.string();
    return HeldLookup::Found;
}
