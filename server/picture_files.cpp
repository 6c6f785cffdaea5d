/*
 * Stores and reads content-named picture files relative to an open folder descriptor.
 * WritePictureFiles drives PictureFileOperations in phases across the whole batch: create and
 * write all, flush all, close all, rename or remove each, then flush the folder once.
 * ReadPictureFile checks a file by recomputing PictureDigest and comparing it with the part of the
 * name before the first dot. StampPictureFile updates the modification time that orders pictures
 * by use.
 */
#include "server/picture_files.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "util/file_descriptor.h"
#include "util/safe_file_write.h"

std::string PictureDigest(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static const char Hex[] = "0123456789abcdef";
    std::string text;
    // At most 16 digest bytes are used, giving 32 hex characters, high nibble first.
    for (unsigned int i = 0; i < 16 && i < length; ++i) {
        text.push_back(Hex[digest[i] >> 4]);
        text.push_back(Hex[digest[i] & 15]);
    }
    return text;
}

int PictureFileOperations::create(int folder, const std::string& name) {
    // O_EXCL fails if the temporary name already exists, and O_NOFOLLOW refuses a link at that
    // name.
    return ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

bool PictureFileOperations::write(int fd, std::string_view bytes, timespec stamp) {
    // UTIME_OMIT leaves the access time as it is; only the modification time is set.
    const timespec times[2] = {{0, UTIME_OMIT}, stamp};
    if (!WriteAllToDescriptor(fd, bytes) || ::futimens(fd, times) != 0) return false;
    // Only a hint: the flush that follows waits for less.
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    return true;
}

bool PictureFileOperations::syncData(int fd) {
    return ::fdatasync(fd) == 0;
}

bool PictureFileOperations::close(int fd) {
    return ::close(fd) == 0;
}

bool PictureFileOperations::rename(int folder, const std::string& from, const std::string& to) {
    return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0;
}

void PictureFileOperations::remove(int folder, const std::string& name) {
    ::unlinkat(folder, name.c_str(), 0);
}

bool PictureFileOperations::syncFolder(int folder) {
    return ::fsync(folder) == 0;
}

PictureFileOperations& SystemPictureFileOperations() {
    static PictureFileOperations system;
    return system;
}

void WritePictureFiles(int folder, std::vector<PictureFileWrite>& writes, PictureFileOperations& files) {
    std::vector<std::string> temporaries;
    std::vector<int> descriptors;
    temporaries.reserve(writes.size());
    descriptors.reserve(writes.size());
    for (auto& write : writes) {
        temporaries.push_back(TemporaryFileNameFor(write.name));
        descriptors.push_back(files.create(folder, temporaries.back()));
        if (descriptors.back() < 0 || !files.write(descriptors.back(), write.bytes, write.stamp))
            write.error = errno;
    }
    // A name must never stand for bytes still on their way: every flush ends before any rename.
    for (size_t i = 0; i < writes.size(); ++i) {
        // Entries that already failed skip the flush but are still closed and cleaned up below.
        if (writes[i].error == 0 && !files.syncData(descriptors[i])) writes[i].error = errno;
    }
    for (size_t i = 0; i < writes.size(); ++i) {
        // A close error is recorded only when nothing failed before, so the first errno is the one
        // kept.
        if (descriptors[i] >= 0 && !files.close(descriptors[i]) && writes[i].error == 0)
            writes[i].error = errno;
    }
    bool renamed = false;
    for (size_t i = 0; i < writes.size(); ++i) {
        // The rename replaces a link itself, never its target.
        if (writes[i].error == 0 && !files.rename(folder, temporaries[i], writes[i].name))
            writes[i].error = errno;
        if (writes[i].error != 0) {
            // The temporary is removed only when create succeeded; with -1, this call made no file
            // under that name.
            if (descriptors[i] >= 0) files.remove(folder, temporaries[i]);
        } else {
            renamed = true;
        }
    }
    // The folder is flushed only if at least one rename succeeded, and the result of the flush is
    // not checked.
    if (renamed) files.syncFolder(folder);
}

PictureFileState ReadPictureFile(int folder, const std::string& name, ByteBuffer& bytes) {
    // Not blocking: a pipe under the name must not hold the reader.
    FileDescriptor fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // Only ENOENT means Missing; any other open failure, such as a link refused by O_NOFOLLOW,
    // counts as Damaged.
    if (fd.get() < 0) return errno == ENOENT ? PictureFileState::Missing : PictureFileState::Damaged;
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return PictureFileState::Damaged;
    std::string content;
    // st_size only sizes the reservation; reading continues until end of file regardless.
    content.reserve(static_cast<size_t>(status.st_size));
    char piece[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd.get(), piece, sizeof piece);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return PictureFileState::Damaged;
        if (n == 0) break;
        content.append(piece, static_cast<size_t>(n));
    }
    // For a name like "<digest>.png", the part before the first dot must equal the content's
    // digest; a name with no dot is compared whole. An empty file is Damaged.
    if (content.empty() || PictureDigest(content) != name.substr(0, name.find('.')))
        return PictureFileState::Damaged;
    bytes = ByteBuffer(content);
    return PictureFileState::Sound;
}

bool StampPictureFile(int folder, const std::string& name, timespec stamp) {
    const timespec times[2] = {{0, UTIME_OMIT}, stamp};
    // Returns true on success and on any error other than ENOENT, so only a file that has vanished
    // gives false.
    return ::utimensat(folder, name.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}
