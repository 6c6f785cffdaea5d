#include "util/file_basics.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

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
    return fs::exists(ToFsPath(p), ec);
}

bool CreateFolderPath(const WideText& folder) {
    if (folder.isEmpty()) return false;
    std::error_code ec;
    const fs::path p = ToFsPath(folder);
    fs::create_directories(p, ec);
    return fs::is_directory(p, ec);
}

bool DeleteFolderTree(const WideText& folder) {
    if (folder.trimmed().isEmpty()) return false;
    std::error_code ec;
    const fs::path p = fs::absolute(ToFsPath(folder), ec).lexically_normal();
    if (ec || p == p.root_path() || p.relative_path().empty()) return false;
    if (!fs::exists(fs::symlink_status(p, ec))) return true;
    fs::remove_all(p, ec);
    return !ec && !fs::exists(fs::symlink_status(p, ec));
}

ByteBuffer ReadFileBytes(const WideText& path) {
    if (path.isEmpty()) return {};
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(ToUtf8(path).c_str(), "rb"), &std::fclose);
    if (!f) return {};
    ByteBuffer out;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) out.append(chunk, n);
    if (std::ferror(f.get())) return {};
    return out;
}

namespace {
fs::path executablePath() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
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
