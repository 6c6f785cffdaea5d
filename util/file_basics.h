#pragma once
#include <filesystem>
#include <initializer_list>

#include "util/byte_buffer.h"
#include "util/wide_text.h"

// Paths are WideText with "/" as separator; they reach the file system as UTF-8.
[[nodiscard]] std::filesystem::path ToFsPath(const WideText& path);
[[nodiscard]] WideText FromFsPath(const std::filesystem::path& path);

// True when a file or folder of that name exists (a trailing "/" is ignored); false for an empty path.
[[nodiscard]] bool PathExists(const WideText& path);
// Creates the folder with every missing parent; true when it exists afterwards.
bool CreateFolderPath(const WideText& folder);
// Deletes the folder with everything in it when it exists; never a root or an empty path.
bool DeleteFolderTree(const WideText& folder);
// True when anything has that name, a dangling link included (PathExists follows links).
[[nodiscard]] bool NameExists(const WideText& path);

// What a read of a stored file found. A failed read is no empty file: its caller must not write
// over a file whose content it never saw.
enum class FileRead {
    Read,     // the bytes are the file's (none for an empty file)
    Missing,  // nothing has that name
    Failed,   // something is there but was not read: no permission, an I/O error, a folder, a
              // dangling link, a pipe, a device or a socket
};
// Reads every byte of a regular file (through links). Anything else is not opened for reading or is
// opened without blocking and left at once, so a pipe or a device never holds the caller. `bytes` is
// empty unless the result is Read.
FileRead ReadFileBytes(const WideText& path, ByteBuffer& bytes);
// The same for callers that treat every failure as no bytes: never an error.
[[nodiscard]] ByteBuffer ReadFileBytes(const WideText& path);

// The executable's file name without its folder, and its folder with a trailing "/".
[[nodiscard]] WideText GetProgramFileName();
[[nodiscard]] WideText GetProgramFolder();
// Where the program keeps its files (settings, logs, pictures): the program folder, unless the
// environment variable QUORELLA_DATA_DIR names another (tests, read-only installs). Trailing "/".
[[nodiscard]] WideText GetDataFolder();

// The value at `index`; beyond the last gives the last, a negative index the first.
template <class T>
[[nodiscard]] T PickByIndex(int index, std::initializer_list<T> values) {
    if (values.size() == 0) return T{};
    if (index < 0) index = 0;
    if (static_cast<size_t>(index) >= values.size()) index = static_cast<int>(values.size()) - 1;
    return *(values.begin() + index);
}

// Running out of memory ends the process with exit code -1.
void InstallOutOfMemoryHandler();
