#include "server/picture_files.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "util/file_descriptor.h"

namespace {

std::string PathOf(const std::string& folder, const std::string& name) {
    return folder + "/" + name;
}

bool WriteAll(int fd, std::string_view bytes) {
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

// The form RemoveStaleTemporaryFiles knows: "." name ".tmp-" pid "-" counter.
std::string TemporaryName(const std::string& name) {
    static std::atomic<unsigned> counter{0};
    return "." + name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
}

}  // namespace

std::string PictureDigest(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static const char Hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < 16 && i < length; ++i) {
        text.push_back(Hex[digest[i] >> 4]);
        text.push_back(Hex[digest[i] & 15]);
    }
    return text;
}

int WritePictureFile(const std::string& folder, const std::string& name, std::string_view bytes,
                     timespec stamp) {
    const std::string temporary = PathOf(folder, TemporaryName(name));
    FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd.get() < 0) return errno;
    const timespec times[2] = {{0, UTIME_OMIT}, stamp};
    int error = 0;
    if (!WriteAll(fd.get(), bytes) || ::futimens(fd.get(), times) != 0 || ::fsync(fd.get()) != 0)
        error = errno;
    if (!fd.close() && error == 0) error = errno;
    // The rename replaces a link itself, never its target.
    if (error == 0 && ::rename(temporary.c_str(), PathOf(folder, name).c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return error;
    }
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) ::fsync(directory.get());
    return 0;
}

PictureFileState ReadPictureFile(const std::string& folder, const std::string& name, ByteBuffer& bytes) {
    // Not blocking: a pipe under the name must not hold the reader.
    FileDescriptor fd(::open(PathOf(folder, name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return errno == ENOENT ? PictureFileState::Missing : PictureFileState::Damaged;
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return PictureFileState::Damaged;
    std::string content;
    content.reserve(static_cast<size_t>(status.st_size));
    char piece[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd.get(), piece, sizeof piece);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return PictureFileState::Damaged;
        if (n == 0) break;
        content.append(piece, static_cast<size_t>(n));
    }
    if (content.empty() || PictureDigest(content) != name.substr(0, name.find('.')))
        return PictureFileState::Damaged;
    bytes = ByteBuffer(content);
    return PictureFileState::Sound;
}

bool StampPictureFile(const std::string& folder, const std::string& name, timespec stamp) {
    const timespec times[2] = {{0, UTIME_OMIT}, stamp};
    return ::utimensat(AT_FDCWD, PathOf(folder, name).c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 ||
           errno != ENOENT;
}

PictureFolderLock::PictureFolderLock(const std::string& folder)
    : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        result_ = Result::Held;
        return;
    }
    error_ = errno;
    result_ = error_ == EWOULDBLOCK ? Result::InUse : Result::Unsupported;
}

PictureFolderLock::~PictureFolderLock() {
    if (fd_ >= 0) ::close(fd_);
}
