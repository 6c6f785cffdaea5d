/*
 * Moves upgrade files into place by rename, never by writing into an existing target. When a
 * rename crosses file systems, and always for CopyExecutableFile, the content is copied to a
 * hidden per-process name beside the target, given its mode and renamed over it. MergeFolderInto
 * walks the source with mergeInto, sending files through replaceFile and sub-folders through a
 * recursive merge, then deletes the source.
 */
#include "upgrade/upgrade_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "util/file_basics.h"
#include "util/files_and_folders.h"

namespace fs = std::filesystem;

namespace {

// A hidden name beside the target, unique to this process.
fs::path besideTarget(const fs::path& target) {
    // Example: target /p/prog in process 412 gives /p/.prog.upgrade-412; staying in the target's
    // folder keeps the final rename on one file system.
    return target.parent_path() /
           ("." + target.filename().string() + ".upgrade-" + std::to_string(::getpid()));
}

bool copyBesideAndRename(const fs::path& source, const fs::path& target, fs::perms mode) {
    const fs::path temporary = besideTarget(target);
    std::error_code ec;
    fs::remove(temporary, ec);
    if (!fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, ec) || ec) {
        fs::remove(temporary, ec);
        return false;
    }
    // The mode is set on the temporary before the rename, so the target never shows up with the
    // copy's default mode; a failure of either step removes the temporary.
    fs::permissions(temporary, mode, fs::perm_options::replace, ec);
    if (!ec) fs::rename(temporary, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }
    return true;
}

bool replaceFile(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    // A folder in the way is not replaced by a file.
    if (fs::is_directory(fs::symlink_status(target, ec))) return false;
    fs::rename(source, target, ec);
    if (!ec) return true;
    // Only a cross-device rename falls back to copying; any other rename error is final.
    if (ec != std::errc::cross_device_link) return false;
    const fs::perms mode = fs::status(source, ec).permissions();
    if (ec || !copyBesideAndRename(source, target, mode)) return false;
    // A failed removal of the source does not fail the move, because the target already holds the
    // new content.
    fs::remove(source, ec);
    return true;
}

using NameTest = std::function<bool(const WideText& name)>;

bool mergeInto(const fs::path& source, const fs::path& target, const NameTest& leftAsItIs = {},
               std::vector<WideText>* dropped = nullptr) {
    std::error_code ec;
    // Any non-folder entry at the target, a symlink to a folder included, makes the merge fail
    // rather than be replaced.
    if (!fs::is_directory(fs::symlink_status(target, ec))) {
        if (fs::exists(fs::symlink_status(target, ec))) return false;
        if (!fs::create_directory(target, ec)) return false;
    }
    bool allMoved = true;
    fs::directory_iterator it(source, ec);
    if (ec) return false;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return false;
        const fs::path from = it->path();
        const fs::path to = target / from.filename();
        // Only the top level is filtered: the recursive calls pass no test and no dropped list.
        if (leftAsItIs && leftAsItIs(FromFsPath(from.filename()))) {
            if (dropped) dropped->push_back(FromFsPath(from.filename()));
            continue;
        }
        std::error_code statusError;
        const fs::file_status status = fs::symlink_status(from, statusError);
        if (fs::is_directory(status)) {
            if (!mergeInto(from, to)) allMoved = false;
        } else if (!replaceFile(from, to)) {
            allMoved = false;
        }
    }
    // A failed entry does not stop the loop, so the rest are still tried; only an iteration error
    // ends it early.
    return allMoved && !ec;
}

}  // namespace

bool ReplaceFileWith(const WideText& source, const WideText& target) {
    return replaceFile(ToFsPath(source), ToFsPath(target));
}

bool MergeFolderInto(const WideText& source, const WideText& target, const NameTest& leftAsItIs,
                     std::vector<WideText>* dropped) {
    const fs::path from = ToFsPath(source);
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(from, ec))) return false;
    // Merging a folder into itself or into its own sub-folder would delete what it moved.
    if (IsSameOrInside(target, source)) return false;
    const bool moved = mergeInto(from, ToFsPath(target), leftAsItIs, dropped);
    // The source is deleted even after a partial merge, so entries that did not move, and those
    // left as they are, go with it.
    const bool removed = DeleteFolderTree(source);
    return moved && removed;
}

bool CopyExecutableFile(const WideText& source, const WideText& target) {
    const fs::path to = ToFsPath(target);
    std::error_code ec;
    if (!fs::is_directory(to.parent_path(), ec)) return false;
    return copyBesideAndRename(ToFsPath(source), to, fs::perms(0755));
}
