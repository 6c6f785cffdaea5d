#include "util/folder_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "util/file_basics.h"
#include "util/text_codec.h"

namespace {

// Never follows a link put in the file's place, never blocks on a pipe, never reaches a child.
constexpr int OpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;

// The lock file for writing, made when missing; else, where this user may not write, for reading,
// which still tells whether someone holds it. -1 when neither.
int openLockFile(const std::string& path, bool& writable) {
    int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | OpenFlags, 0644);
    writable = descriptor >= 0;
    if (descriptor < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        descriptor = ::open(path.c_str(), O_RDONLY | OpenFlags);
    return descriptor;
}

struct flock wholeFile() {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return lock;
}

}  // namespace

FolderLock::~FolderLock() {
    Release();
}

FolderLock::Outcome FolderLock::Acquire(const WideText& folder) {
    Release();
    holder_ = 0;
    const std::string path = ToFsPath(folder + FolderLockFileName).string();
    bool writable = false;
    int descriptor = openLockFile(path, writable);
    // A folder nobody made yet: the first save would make it.
    if (descriptor < 0 && errno == ENOENT && !PathExists(folder) && CreateFolderPath(folder))
        descriptor = openLockFile(path, writable);
    if (descriptor < 0) return Outcome::NotLockable;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return Outcome::NotLockable;
    }
    Outcome outcome = Outcome::NotLockable;
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct flock lock = wholeFile();
        if (writable && ::fcntl(descriptor, F_SETLK, &lock) == 0) {
            descriptor_ = descriptor;
            return Outcome::Held;
        }
        // A file system that keeps no locks.
        if (writable && errno != EAGAIN && errno != EACCES) break;
        struct flock probe = wholeFile();
        if (::fcntl(descriptor, F_GETLK, &probe) != 0) break;
        if (probe.l_type != F_UNLCK) {
            holder_ = std::max<int>(0, probe.l_pid);
            outcome = Outcome::InUse;
            break;
        }
        if (!writable) break;
        // The holder ended between the two questions: ask once more.
        outcome = Outcome::InUse;
    }
    ::close(descriptor);
    return outcome;
}

void FolderLock::Release() {
    if (descriptor_ < 0) return;
    // Closing lets the kernel drop the lock.
    ::close(descriptor_);
    descriptor_ = -1;
}
