#include "util/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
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
    // A folder nobody made yet: the first save would make it.
    if (descriptor < 0 && errno == ENOENT && CreateFolderPath(folder)) descriptor = openFolder(path);
    if (descriptor < 0) {
        problem_ = FromUtf8(std::strerror(errno));
        return Outcome::Refused;
    }
    for (;;) {
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
            descriptor_ = descriptor;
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
    // Closing the only descriptor of this open folder lets the kernel drop the lock.
    ::close(descriptor_);
    descriptor_ = -1;
}
