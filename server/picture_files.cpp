#include "server/picture_files.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>

#include "util/file_descriptor.h"
#include "util/safe_file_write.h"

namespace {

std::string PathOf(const std::string& folder, const std::string& name) {
    return folder + "/" + name;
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

void WritePictureFiles(const std::string& folder, std::vector<PictureFileWrite>& writes) {
    std::vector<std::string> temporaries;
    std::deque<FileDescriptor> files;
    temporaries.reserve(writes.size());
    for (auto& write : writes) {
        temporaries.push_back(PathOf(folder, TemporaryFileNameFor(write.name)));
        files.emplace_back(
            ::open(temporaries.back().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        const timespec times[2] = {{0, UTIME_OMIT}, write.stamp};
        const int fd = files.back().get();
        if (fd < 0 || !WriteAllToDescriptor(fd, write.bytes) || ::futimens(fd, times) != 0)
            write.error = errno;
    }
    for (size_t i = 0; i < writes.size(); ++i) {
        if (!files[i].close() && writes[i].error == 0) writes[i].error = errno;
    }
    bool renamed = false;
    for (size_t i = 0; i < writes.size(); ++i) {
        // The rename replaces a link itself, never its target.
        if (writes[i].error == 0 &&
            ::rename(temporaries[i].c_str(), PathOf(folder, writes[i].name).c_str()) != 0)
            writes[i].error = errno;
        if (writes[i].error != 0) {
            ::unlink(temporaries[i].c_str());
        } else {
            renamed = true;
        }
    }
    if (!renamed) return;
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) ::fsync(directory.get());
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
