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

#include "util/file_descriptor.h"
#include "util/text_codec.h"

namespace fs = std::filesystem;

namespace {

std::mutex g_faultMutex;
hooks::FileWriteFaultFunction g_fault;

bool injectedFault(hooks::FileWriteStage stage, const WideText& path) {
    hooks::FileWriteFaultFunction f;
    {
        std::lock_guard lock(g_faultMutex);
        f = g_fault;
    }
    return f && f(stage, path);
}

constexpr std::string_view TemporaryMarker = ".tmp-";

std::string temporaryNameFor(const fs::path& target) {
    return TemporaryFileNameFor(target.filename().string());
}

bool allDigits(std::string_view text) {
    return !text.empty() && text.size() <= 12 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The process id in a name temporaryNameFor made, 0 for any other name.
pid_t writerOfTemporaryName(std::string_view name) {
    if (name.size() < 2 || name.front() != '.') return 0;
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
    return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM;
}

void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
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
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::string TemporaryFileNameFor(const std::string& fileName) {
    static std::atomic<unsigned> counter{0};
    return "." + fileName + std::string(TemporaryMarker) + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1));
}

bool WriteFileSafely(const WideText& path, std::string_view bytes) {
    if (path.isEmpty()) return false;
    fs::path target(ToUtf8(path));
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        const fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) target = resolved;
    }
    if (!target.has_filename()) return false;
    // Only a regular file is replaced: a device, a pipe or a folder, named directly or through a
    // link, is a failed write and stays as it is. (A link that leads nowhere is replaced itself.)
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) return false;
    const fs::path folder = target.parent_path();
    const fs::path temporary = folder / temporaryNameFor(target);

    if (injectedFault(hooks::FileWriteStage::Open, path)) return false;
    FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0) return false;
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd.get(), old.st_mode & 07777);

    bool ok = !injectedFault(hooks::FileWriteStage::Write, path) && WriteAllToDescriptor(fd.get(), bytes);
    ok = ok && ::fsync(fd.get()) == 0;
    ok = fd.close() && ok;
    ok = ok && !injectedFault(hooks::FileWriteStage::Rename, path);
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolder(folder);
    return true;
}

bool WriteNewFile(const WideText& path, std::string_view bytes) {
    if (path.isEmpty() || injectedFault(hooks::FileWriteStage::Open, path)) return false;
    const fs::path target(ToUtf8(path));
    FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (fd.get() < 0) return false;
    bool ok = !injectedFault(hooks::FileWriteStage::Write, path) && WriteAllToDescriptor(fd.get(), bytes);
    ok = ok && ::fsync(fd.get()) == 0;
    ok = fd.close() && ok;
    if (!ok) {
        ::unlink(target.c_str());
        return false;
    }
    syncFolder(target.parent_path());
    return true;
}

void RemoveStaleTemporaryFiles(const WideText& folder) {
    std::error_code ec;
    fs::directory_iterator it(fs::path(ToUtf8(folder)), ec);
    if (ec) return;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const pid_t writer = writerOfTemporaryName(it->path().filename().string());
        std::error_code fileError;
        if (writer <= 0 || !it->is_regular_file(fileError) || processRuns(writer)) continue;
        fs::remove(it->path(), fileError);
    }
}
