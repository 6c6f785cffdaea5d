#pragma once
#include "util/wide_text.h"

// One workbench per data folder: a lock (flock) on the data folder itself, which every start can
// open for reading whatever lies in it, so no state of a file in the folder can let a second start
// by. The kernel lets it go when the process ends, however it ends, so a crash or a kill never locks
// the user out. The lock belongs to the open descriptor, so two FolderLocks exclude each other even
// in one process. The descriptor is close-on-exec: a program the holder starts never keeps the folder.
class FolderLock {
public:
    enum class Outcome {
        Held,       // this process holds the folder
        InUse,      // another process holds it (HolderProcessId says which, where the kernel can)
        NoLocking,  // the folder's file system keeps no locks: nothing to take or to ask
        Refused,    // the folder cannot be opened to be locked (Problem says why)
    };

    FolderLock() = default;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

    // Tries once and never waits. `folder` ends with "/"; a missing one is made, as the first save
    // would make it. Nothing is written in the folder.
    Outcome Acquire(const WideText& folder);
    // Lets the folder go. Nothing when none is held.
    void Release();
    [[nodiscard]] bool Held() const { return descriptor_ >= 0; }
    // After InUse: the process holding the folder; 0 where the kernel cannot say (a process of
    // another pid namespace or machine, or one that ended meanwhile).
    [[nodiscard]] int HolderProcessId() const { return holder_; }
    // After NoLocking or Refused: the system's reason, as text.
    [[nodiscard]] const WideText& Problem() const { return problem_; }

private:
    int descriptor_ = -1;
    int holder_ = 0;
    WideText problem_;
};
