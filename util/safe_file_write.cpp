#include "util/safe_file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <string>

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

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { close(); }
    [[nodiscard]] int get() const { return fd_; }
    bool close() {
        if (fd_ < 0) return true;
        const int r = ::close(fd_);
        fd_ = -1;
        return r == 0;
    }

private:
    int fd_;
};

bool writeAll(int fd, std::string_view bytes) {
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

std::string temporaryNameFor(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    return "." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1));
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

bool WriteFileSafely(const WideText& path, std::string_view bytes) {
    if (path.isEmpty()) return false;
    fs::path target(ToUtf8(path));
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        const fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) target = resolved;
    }
    if (!target.has_filename()) return false;
    const fs::path folder = target.parent_path();
    const fs::path temporary = folder / temporaryNameFor(target);

    if (injectedFault(hooks::FileWriteStage::Open, path)) return false;
    FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0) return false;
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd.get(), old.st_mode & 07777);

    bool ok = !injectedFault(hooks::FileWriteStage::Write, path) && writeAll(fd.get(), bytes);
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
