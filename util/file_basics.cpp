/*
 * Bridges WideText paths to POSIX and std::filesystem calls: each path goes in as UTF-8 and comes
 * back decoded from UTF-8. The checks and folder operations use the error_code overloads, so a
 * file system error is reported through the return value and never thrown. ReadFileBytes opens
 * once, judges the opened descriptor rather than the name, and reads in fixed chunks until end of
 * file. The program and data folder helpers derive from the /proc/self/exe link, and the
 * out-of-memory handler is installed through std::set_new_handler.
 */
#include "util/file_basics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "util/file_descriptor.h"
#include "util/text_codec.h"

namespace fs = std::filesystem;

fs::path ToFsPath(const WideText& path) {
    return fs::path(ToUtf8(path));
}

WideText FromFsPath(const fs::path& path) {
    return FromUtf8(path.string());
}

bool PathExists(const WideText& path) {
    if (path.isEmpty()) return false;
    WideText p = path;
    while (p.length() > 1 && p.back() == u'/') p.pop_back();
    std::error_code ec;
    // fs::exists follows links, so a dangling link gives false, and any error gives false too.
    return fs::exists(ToFsPath(p), ec);
}

bool CreateFolderPath(const WideText& folder) {
    if (folder.isEmpty()) return false;
    std::error_code ec;
    const fs::path p = ToFsPath(folder);
    // The create error is ignored on purpose: a folder that already exists is success, decided by
    // is_directory afterwards.
    fs::create_directories(p, ec);
    return fs::is_directory(p, ec);
}

bool DeleteFolderTree(const WideText& folder) {
    if (folder.trimmed().isEmpty()) return false;
    std::error_code ec;
    const fs::path p = fs::absolute(ToFsPath(folder), ec).lexically_normal();
    // Normalising first catches forms such as "/." or "/a/.." that name the root; a failed
    // absolute() refuses as well.
    if (ec || p == p.root_path() || p.relative_path().empty()) return false;
    // symlink_status looks at the name itself, so a link is removed rather than followed, and
    // nothing there counts as done.
    if (!fs::exists(fs::symlink_status(p, ec))) return true;
    fs::remove_all(p, ec);
    return !ec && !fs::exists(fs::symlink_status(p, ec));
}

bool NameExists(const WideText& path) {
    if (path.isEmpty()) return false;
    struct stat info {};
    return ::lstat(ToUtf8(path).c_str(), &info) == 0;
}

namespace {

// Why an open failed: nothing there, or something that could not be read.
FileRead openFailure(const std::string& path, int error) {
    if (error != ENOENT && error != ENOTDIR) return FileRead::Failed;
    // A link whose target is gone is still the user's link.
    struct stat info {};
    // ENOENT or ENOTDIR for a name that lstat still sees means a link to nothing: Failed, not
    // Missing.
    return ::lstat(path.c_str(), &info) == 0 ? FileRead::Failed : FileRead::Missing;
}

}  // namespace

FileRead ReadFileBytes(const WideText& path, ByteBuffer& bytes) {
    bytes.clear();
    if (path.isEmpty()) return FileRead::Missing;
    const std::string name = ToUtf8(path);
    // Without blocking: opening a pipe for reading would otherwise wait for a writer.
    const FileDescriptor file(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    const int fd = file.get();
    if (fd < 0) return openFailure(name, errno);
    struct stat info {};
    // The type comes from the open descriptor, so it describes what is actually read, not what the
    // name points to later.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return FileRead::Failed;
    const int flags = ::fcntl(fd, F_GETFL);
    // Once the file is known to be regular, blocking is restored so reads wait normally; a failed
    // F_GETFL leaves the flag set.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (info.st_size > 0) bytes.reserve(static_cast<size_t>(info.st_size));
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0) return FileRead::Read;
        if (n < 0) {
            if (errno == EINTR) continue;
            // A partial read is dropped so that the bytes stay empty whenever the result is
            // Failed.
            bytes.clear();
            return FileRead::Failed;
        }
        bytes.append(chunk, static_cast<size_t>(n));
    }
}

ByteBuffer ReadFileBytes(const WideText& path) {
    ByteBuffer bytes;
    ReadFileBytes(path, bytes);
    return bytes;
}

namespace {
fs::path executablePath() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    // Without /proc the path is empty, so GetProgramFileName gives empty text and GetProgramFolder
    // gives "/".
    return ec ? fs::path() : p;
}
}  // namespace

WideText GetProgramFileName() {
    return FromFsPath(executablePath().filename());
}

WideText GetProgramFolder() {
    WideText folder = FromFsPath(executablePath().parent_path());
    if (!folder.endsWith(u"/")) folder += u'/';
    return folder;
}

WideText GetDataFolder() {
    const char* env = std::getenv("QUORELLA_DATA_DIR");
    // An empty variable counts as unset.
    if (!env || !*env) return GetProgramFolder();
    WideText folder = FromUtf8(env);
    if (!folder.endsWith(u"/")) folder += u'/';
    return folder;
}

namespace {
[[noreturn]] void outOfMemory() {
    static const char message[] = "Out of memory\n";
    (void)!write(2, message, sizeof message - 1);
    std::_Exit(-1);
}
}  // namespace

void InstallOutOfMemoryHandler() {
    std::set_new_handler(&outOfMemory);
}
