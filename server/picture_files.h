#pragma once
// The picture folder's files, without bookkeeping: a picture's file is named by its content, so
// a file whose bytes do not give its name is damaged, and nothing under a picture's name is
// followed as a link.
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "util/byte_buffer.h"

// The first 16 bytes of the content's SHA-256 in lower-case hex: a picture's name before its
// extension.
std::string PictureDigest(std::string_view bytes);

struct PictureFileWrite {
    std::string name;
    std::string_view bytes;
    timespec stamp{};  // the file's modification time
    int error = 0;     // set: 0 when the file is in place, else the errno
};
// Writes each picture whole under its name in `folder`: a new temporary file (named as safe writes
// name theirs, so that the next start removes what a killed writer left), renamed over the name once
// written, and the folder flushed once for the batch. Whatever stood under the name (a damaged file,
// a link) is replaced, never written through. The files themselves are not flushed one by one: a
// picture cut by a power loss no longer gives its name and is never served, and the next make
// writes it again, while a flush per picture would slow every answer the relay gives.
void WritePictureFiles(const std::string& folder, std::vector<PictureFileWrite>& writes);

enum class PictureFileState { Sound, Missing, Damaged };
// Reads the picture's file into `bytes` when it is a regular file (not a link) whose content
// gives its name: Sound. Missing when there is no such file; Damaged for anything else under the
// name.
PictureFileState ReadPictureFile(const std::string& folder, const std::string& name, ByteBuffer& bytes);

// Sets the file's modification time, which orders the pictures of earlier runs by use; a link is
// not followed. False when no file stands under the name any more.
bool StampPictureFile(const std::string& folder, const std::string& name, timespec stamp);

// The folder held for this process (an advisory lock on the folder itself, which no state of a
// file in it can defeat); released when this goes.
class PictureFolderLock {
public:
    enum class Result { Held, InUse, Unsupported };
    explicit PictureFolderLock(const std::string& folder);
    ~PictureFolderLock();
    PictureFolderLock(const PictureFolderLock&) = delete;
    PictureFolderLock& operator=(const PictureFolderLock&) = delete;
    [[nodiscard]] Result result() const { return result_; }
    // The reason when the folder could not be locked for another reason than another holder.
    [[nodiscard]] int error() const { return error_; }

private:
    int fd_ = -1;
    Result result_ = Result::Unsupported;
    int error_ = 0;
};
