#pragma once
#include "util/wide_text.h"

// One workbench per data folder: a record lock (fcntl) on a hidden file in the folder. The kernel
// lets it go when the process ends, however it ends, so a crash or a kill never locks the user
// out; the file itself stays. The lock is the process's: a second FolderLock in the same process
// gets the folder too, and closing any other descriptor of the file there would drop the lock, so
// nothing else opens it.
inline const WideText FolderLockFileName = u".quorella.lock";

class FolderLock {
public:
    enum class Outcome {
        Held,         // this process holds the folder
        InUse,        // another process holds it (HolderProcessId says which, where the kernel can)
        NotLockable,  // nothing to lock or to ask: a folder that takes no file, a link in its place
    };

    FolderLock() = default;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

    // Tries once and never waits. `folder` ends with "/". Only a start that may go on writes: it
    // makes the folder when it is missing and the lock file when that is, while a folder in use
    // already holds its lock file and is left as it is.
    Outcome Acquire(const WideText& folder);
    // Lets the folder go; the file stays. Nothing when none is held.
    void Release();
    [[nodiscard]] bool Held() const { return descriptor_ >= 0; }
    // After InUse: the process holding the folder; 0 where the kernel cannot say (a process of
    // another pid namespace or machine, or one that ended meanwhile).
    [[nodiscard]] int HolderProcessId() const { return holder_; }

private:
    int descriptor_ = -1;
    int holder_ = 0;
};
