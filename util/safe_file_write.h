#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "util/wide_text.h"

enum class MissingFolders { Fail, Create };

// Replaces a file's content so that a crash or a failed write never leaves a partial file: the
// bytes go to a new file in the same folder, are flushed to disk and then renamed over the target.
// The target's permissions are kept; a symbolic link is written through to its target (one that
// leads nowhere is replaced). Only a regular file (or a missing one) is replaced: a device, a pipe
// or a folder, directly or behind a link, fails the write and stays as it is. With Create, missing
// folders on the way are made.
// A path inside the data folder whose lock took the writes (FolderLock::TakeWrites) is written into
// the folder the lock holds, by its descriptor, wherever that folder is now; so is WriteNewFile's.
// True when the new content is in place; on false the previous content is untouched.
bool WriteFileSafely(const WideText& path, std::string_view bytes,
                     MissingFolders folders = MissingFolders::Fail);

// Creates a file that does not exist yet and writes the bytes, flushed to disk: never replaces
// anything. False when the name is taken or the write failed; then nothing is left under the name.
bool WriteNewFile(const WideText& path, std::string_view bytes);

// Opens a file for appending (made when missing, its missing folders too), where a write of `path`
// goes: inside the held data folder as the writers see it, by its descriptor. The descriptor, or -1.
[[nodiscard]] int OpenForAppending(const WideText& path);

// Whether anything has the name where a write of `path` would go (NameExists of file_basics.h,
// inside the held data folder as the writers see it); false for a held folder that was removed and
// whose writes have no place yet.
[[nodiscard]] bool NameExistsWhereWritten(const WideText& path);

// Removes from the folder (not its sub-folders) the temporary files of safe writes whose process
// no longer runs: what a killed save left behind. Files of running processes are left alone.
void RemoveStaleTemporaryFiles(const WideText& folder);

// The name a write to fileName goes to first, in the same folder; the form RemoveStaleTemporaryFiles
// knows (unique within the process).
std::string TemporaryFileNameFor(const std::string& fileName);

// Writes all bytes, going on after an interrupted call; false on the first error (errno says which).
bool WriteAllToDescriptor(int fd, std::string_view bytes);

namespace hooks {

// Where a safe write can be made to fail, so tests can check that nothing is lost.
enum class FileWriteStage { Open, Write, Rename };
// Called at each stage with the target path; returning true makes that stage fail.
using FileWriteFaultFunction = std::function<bool(FileWriteStage stage, const WideText& path)>;
// Empty (the default) injects no faults.
void SetFileWriteFault(FileWriteFaultFunction f);

}  // namespace hooks
