/*
 * Writes files so that a reader sees either the old content or the new, never a partial file. A
 * path becomes an open folder descriptor plus a leaf name: through the held data folder when
 * FindHeldWritePlace finds one, otherwise by the path itself. Symbolic links at the leaf are
 * followed, and the bytes go to a uniquely named temporary sibling that is flushed and then
 * renamed over the name. WriteNewFile and OpenForAppending use the same resolution but write in
 * place. Temporary names carry the writer's process id, which RemoveStaleTemporaryFiles reads back
 * to delete what dead processes left. A mutex-guarded hook can fail the open, write or rename
 * stage.
 */
#include "util/safe_file_write.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <string>

#include "util/file_basics.h"
#include "util/file_descriptor.h"
#include "util/folder_lock.h"
#include "util/text_codec.h"

namespace fs = std::filesystem;

namespace {

std::mutex g_faultMutex;
hooks::FileWriteFaultFunction g_fault;

// The hook is copied under the mutex and called after the lock is released, so a hook that calls
// SetFileWriteFault itself cannot deadlock on g_faultMutex.
bool injectedFault(hooks::FileWriteStage stage, const WideText& path) {
    hooks::FileWriteFaultFunction f;
    {
        std::lock_guard lock(g_faultMutex);
        f = g_fault;
    }
    return f && f(stage, path);
}

// Sits between the target's name and "<pid>-<counter>"; for "notes.txt" written by process 4312,
// the first name is ".notes.txt.tmp-4312-0".
constexpr std::string_view TemporaryMarker = ".tmp-";

bool allDigits(std::string_view text) {
    // At most 12 digits keeps the value far below the range of long long, so std::stoll below
    // cannot throw.
    return !text.empty() && text.size() <= 12 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The process id in a name TemporaryFileNameFor made, 0 for any other name.
pid_t writerOfTemporaryName(std::string_view name) {
    if (name.size() < 2 || name.front() != '.') return 0;
    // rfind takes the last marker, so a target whose own name holds ".tmp-" still parses:
    // ".a.tmp-x.tmp-12-3" leaves rest = "12-3". A marker at 0 or 1 would leave no target name
    // after the leading dot.
    const size_t marker = name.rfind(TemporaryMarker);
    if (marker == std::string_view::npos || marker < 2) return 0;
    const std::string_view rest = name.substr(marker + TemporaryMarker.size());
    const size_t dash = rest.find('-');
    if (dash == std::string_view::npos || !allDigits(rest.substr(0, dash)) ||
        !allDigits(rest.substr(dash + 1)))
        return 0;
    return static_cast<pid_t>(std::stoll(std::string(rest.substr(0, dash))));
}

bool processRuns(pid_t pid) {
    // The own process counts as running without asking. kill with signal 0 sends nothing and only
    // checks that the process exists; EPERM means it exists but belongs to another user, so its
    // files are kept.
    return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM;
}

// The open folder a file is written in, and the file's name in it.
struct Place {
    Place() = default;
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;
    ~Place() { reset(-1); }
    void reset(int fd) {
        if (folder >= 0) ::close(folder);
        folder = fd;
    }
    int folder = -1;
    std::string name;
};

// The folder at `relative` from the open folder `from`, each part made where missing when `create`
// is set; links on the way are followed, as a path is. A new descriptor, or -1.
int openFolderInside(int from, const fs::path& relative, MissingFolders folders) {
    // The starting descriptor is duplicated so that the caller's stays open while each step closes
    // the previous one; an empty `relative` returns just the duplicate.
    int current = ::fcntl(from, F_DUPFD_CLOEXEC, 0);
    for (const fs::path& part : relative) {
        if (current < 0) return -1;
        const std::string name = part.string();
        // Empty and "." parts are skipped; ".." is opened like any other entry.
        if (name.empty() || name == ".") continue;
        int next = ::openat(current, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
        if (next < 0 && errno == ENOENT && folders == MissingFolders::Create) {
            ::mkdirat(current, name.c_str(), 0777);
            next = ::openat(current, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
        }
        ::close(current);
        current = next;
    }
    return current;
}

int openFolderAt(const fs::path& folder) {
    // A bare file name has an empty parent, which means the current directory.
    return ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
}

// Where a write of `path` goes: inside the data folder this program holds, into that folder (see
// FolderLock::TakeWrites), else by the path.
bool placeFor(const WideText& path, MissingFolders folders, Place& place) {
    HeldWritePlace held;
    switch (FindHeldWritePlace(path, true, held)) {
        case HeldLookup::Found: {
            // Wrapped so that the held folder's descriptor is closed when this case returns; only
            // the freshly opened sub-folder is kept in `place`.
            const FileDescriptor root(held.folder);
            const fs::path inside(held.inside);
            place.name = inside.filename().string();
            place.reset(openFolderInside(root.get(), inside.parent_path(), folders));
            return place.folder >= 0 && !place.name.empty();
        }
        case HeldLookup::Missing:
        // A held folder that has no place for its writes, or a failed lookup, means nothing is
        // written rather than falling back to the path.
        case HeldLookup::Failed:
            return false;
        case HeldLookup::NotInside:
            break;
    }
    const fs::path target(ToUtf8(path));
    if (!target.has_filename()) return false;
    // Missing folders are made by path before the parent is opened; a failure here shows up as
    // openFolderAt returning -1.
    if (folders == MissingFolders::Create && !target.parent_path().empty())
        CreateFolderPath(FromUtf8(target.parent_path().string()));
    place.name = target.filename().string();
    place.reset(openFolderAt(target.parent_path()));
    return place.folder >= 0;
}

// A link at the place is written through to its target; one that leads nowhere is replaced itself.
bool followLinks(Place& place) {
    // The 40-hop bound ends loops of links with a failed write.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat status {};
        // A missing entry, or one that is not a link, is written as it stands.
        if (::fstatat(place.folder, place.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISLNK(status.st_mode))
            return true;
        // The link's target cannot be reached (dangling), so returning true here makes the rename
        // replace the link itself.
        if (::fstatat(place.folder, place.name.c_str(), &status, 0) != 0) return true;
        std::string target(4096, '\0');
        const ssize_t length = ::readlinkat(place.folder, place.name.c_str(), target.data(), target.size());
        // A length that fills the whole buffer may be a cut-off target, so it fails rather than
        // guessing.
        if (length <= 0 || static_cast<size_t>(length) >= target.size()) return false;
        target.resize(static_cast<size_t>(length));
        const fs::path linked(target);
        // An absolute target is opened by its path; a relative one is resolved from the link's own
        // folder, never creating folders.
        place.reset(linked.is_absolute()
                        ? openFolderAt(linked.parent_path())
                        : openFolderInside(place.folder, linked.parent_path(), MissingFolders::Fail));
        place.name = linked.filename().string();
        if (place.folder < 0 || place.name.empty()) return false;
    }
    return false;
}

}  // namespace

namespace hooks {
void SetFileWriteFault(FileWriteFaultFunction f) {
    std::lock_guard lock(g_faultMutex);
    g_fault = std::move(f);
}
}  // namespace hooks

bool WriteAllToDescriptor(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            // A call interrupted by a signal is retried; partial writes go on from the remaining
            // bytes.
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::string TemporaryFileNameFor(const std::string& fileName) {
    // The atomic counter gives threads of one process distinct names, and the process id separates
    // processes.
    static std::atomic<unsigned> counter{0};
    return "." + fileName + std::string(TemporaryMarker) + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1));
}

bool WriteFileSafely(const WideText& path, std::string_view bytes, MissingFolders folders) {
    if (path.isEmpty()) return false;
    Place place;
    if (!placeFor(path, folders, place) || !followLinks(place)) return false;
    const int folder = place.folder;
    const char* name = place.name.c_str();
    // Only a regular file is replaced: a device, a pipe or a folder, named directly or through a
    // link, is a failed write and stays as it is.
    struct stat existing {};
    // This stat follows links, but followLinks has already moved `place` to the final entry.
    const bool present = ::fstatat(folder, name, &existing, 0) == 0;
    if (present && !S_ISREG(existing.st_mode)) return false;
    const std::string temporary = TemporaryFileNameFor(place.name);

    if (injectedFault(hooks::FileWriteStage::Open, path)) return false;
    FileDescriptor fd(
        ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (fd.get() < 0) return false;
    // Copies the mode bits, including setuid, setgid and sticky, so the renamed file keeps the
    // target's permissions; a new target gets 0666 less the umask.
    if (present) ::fchmod(fd.get(), existing.st_mode & 07777);

    bool ok = !injectedFault(hooks::FileWriteStage::Write, path) && WriteAllToDescriptor(fd.get(), bytes);
    ok = ok && ::fsync(fd.get()) == 0;
    // close runs even after an earlier failure, and its own failure also fails the write.
    ok = fd.close() && ok;
    ok = ok && !injectedFault(hooks::FileWriteStage::Rename, path);
    // The rename stays inside one folder, so the name switches from the old content to the new in
    // one step.
    ok = ok && ::renameat(folder, temporary.c_str(), folder, name) == 0;
    if (!ok) {
        ::unlinkat(folder, temporary.c_str(), 0);
        return false;
    }
    ::fsync(folder);
    return true;
}

bool WriteNewFile(const WideText& path, std::string_view bytes) {
    // Unlike WriteFileSafely, the Open fault is checked before the place is resolved.
    if (path.isEmpty() || injectedFault(hooks::FileWriteStage::Open, path)) return false;
    Place place;
    if (!placeFor(path, MissingFolders::Fail, place)) return false;
    const char* name = place.name.c_str();
    FileDescriptor fd(
        ::openat(place.folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (fd.get() < 0) return false;
    bool ok = !injectedFault(hooks::FileWriteStage::Write, path) && WriteAllToDescriptor(fd.get(), bytes);
    ok = ok && ::fsync(fd.get()) == 0;
    ok = fd.close() && ok;
    if (!ok) {
        ::unlinkat(place.folder, name, 0);
        return false;
    }
    ::fsync(place.folder);
    return true;
}

int OpenForAppending(const WideText& path) {
    if (path.isEmpty()) return -1;
    Place place;
    if (!placeFor(path, MissingFolders::Create, place)) return -1;
    // No O_NOFOLLOW here, so a link at the name is opened through to its target; a new file gets
    // 0644 less the umask.
    return ::openat(place.folder, place.name.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

bool NameExistsWhereWritten(const WideText& path) {
    HeldWritePlace held;
    switch (FindHeldWritePlace(path, false, held)) {
        case HeldLookup::NotInside:
            return NameExists(path);
        case HeldLookup::Missing:
        case HeldLookup::Failed:
            return false;
        case HeldLookup::Found:
            break;
    }
    const FileDescriptor root(held.folder);
    struct stat status {};
    // AT_SYMLINK_NOFOLLOW makes a dangling link count as an existing name.
    return ::fstatat(root.get(), held.inside.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

void RemoveStaleTemporaryFiles(const WideText& folder) {
    std::error_code ec;
    // The error_code overloads keep a missing or unreadable folder from throwing; it is just
    // skipped.
    fs::directory_iterator it(fs::path(ToUtf8(folder)), ec);
    if (ec) return;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const pid_t writer = writerOfTemporaryName(it->path().filename().string());
        std::error_code fileError;
        // Entries that are not temporary names (writer 0), that are not regular files, or whose
        // writer still runs or is this process, are left in place.
        if (writer <= 0 || !it->is_regular_file(fileError) || processRuns(writer)) continue;
        fs::remove(it->path(), fileError);
    }
}
