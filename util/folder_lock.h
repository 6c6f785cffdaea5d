#pragma once
#include <string>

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
    // Lets the folder go (and the writes it took). Nothing when none is held.
    void Release();
    // From now on the writers (safe_file_write.h) write every file under this lock's folder path
    // into the folder it holds, not by path, so a folder put under the path while the program runs
    // is never written. Once the held folder was removed, the path is made again only where this
    // lock can take it and it holds nothing this program never read; else the writes go to a new
    // folder beside the path, named as this program's copy. One lock of the process takes them.
    void TakeWrites();
    // Where the taken writes went when it was not the folder's path: the held folder at its new
    // place, or the copy kept beside the path (ends with "/"); empty while every write went to the
    // path, or no lock took the writes.
    [[nodiscard]] static WideText WritesWentElsewhere();
    [[nodiscard]] bool Held() const { return descriptor_ >= 0; }
    // After InUse: the process holding the folder; 0 where the kernel cannot say (a process of
    // another pid namespace or machine, or one that ended meanwhile).
    [[nodiscard]] int HolderProcessId() const { return holder_; }
    // After NoLocking or Refused: the system's reason, as text.
    [[nodiscard]] const WideText& Problem() const { return problem_; }

private:
    friend struct HeldFolderAccess;
    int folderForWrites(bool make, bool& missing);
    int takePathAgain();
    int makeKeptCopy();

    int descriptor_ = -1;
    // The folder's path as taken (absolute, no final "/"); for the writes it takes, the copy beside
    // the path once they went there, and where they went when not to the path.
    std::string path_;
    int copy_ = -1;
    WideText elsewhere_;
    int holder_ = 0;
    WideText problem_;
};

// For the writers: the folder a write of `path` goes into when `path` lies inside the folder whose
// lock took the writes.
struct HeldWritePlace {
    // An open folder the caller closes; -1 for none.
    int folder = -1;
    // The path inside that folder ("ini/name"): relative, no "." or ".." parts.
    std::string inside;
};
enum class HeldLookup {
    NotInside,  // no lock took the writes, or `path` lies outside its folder: written by path
    Found,      // `place` holds the folder to write into
    Missing,    // only a look (`make` false): the held folder was removed and nothing made yet
    Failed,     // no folder could be had: the write fails
};
// `make` false looks only: nothing is made or decided.
HeldLookup FindHeldWritePlace(const WideText& path, bool make, HeldWritePlace& place);
