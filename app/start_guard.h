#pragma once
#include <cstdint>
#include <vector>

#include "util/byte_buffer.h"
#include "util/data_folder_names.h"
#include "util/wide_text.h"

// The start guard: the stamp (LastStartStampName) in the data folder holds the time of the last start that
// passed, as signed 32-bit little-endian seconds since 1970 UTC. A start that finds the data folder
// held by another start (the folder lock) and reads the same whole second or the next one ends
// without a word: the second start of a double-click. A start that holds the folder goes on
// whatever the stamp says: no other start of the folder runs, so the stamp is a start that ended
// (killed, say). Each start reads the clock when it gets here, after the window system is up.

// The stored time: the little-endian number of the first four bytes (fewer bytes: those there).
[[nodiscard]] int32_t StoredStartTime(const ByteBuffer& bytes);
// True when the start may go on: nothing stored (0), or now more than one second after the stored
// time. A stored time later than now (the clock was set back) does not block the start.
[[nodiscard]] bool StartGuardPasses(int32_t storedSeconds, int64_t nowSeconds);
// Reads the stamp at `path` only: true when a start at `nowSeconds` may go on.
[[nodiscard]] bool StartStampPasses(const WideText& path, int64_t nowSeconds);
// Writes `nowSeconds` as the stamp, replacing what a regular file held; a failed write, or a stamp
// that is no regular file, is ignored.
void RenewStartStamp(const WideText& path, int64_t nowSeconds);
// Reads the stamp at `path`; when the start may go on, writes `nowSeconds` there (a failed write
// is ignored) and returns true. A refused start leaves the file untouched.
bool CheckAndRenewStartStamp(const WideText& path, int64_t nowSeconds);

// The folders beside the data folder (ends with "/") that a workbench of it wrote its work into when
// the folder's path was taken from it while it ran, "<data folder>.未保存的副本-<date>-<time>" (as
// FolderLock names them), oldest first, each as a path without a final "/". Folders only: a file or
// a link of such a name is none.
[[nodiscard]] std::vector<WideText> CopiesOfEarlierRuns(const WideText& dataFolder);
