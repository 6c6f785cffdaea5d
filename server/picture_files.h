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
// The file operations the picture writer makes, one call each, inside the open picture folder
// (`folder`, a descriptor): never by a path, so a folder put under the picture folder's path after it
// was removed or moved is never written. Tests replace them to see their order or to hold a write.
// Each returns as the system call does, with errno set on failure.
class PictureFileOperations {
public:
    virtual ~PictureFileOperations() = default;
    // A new file, never through a link; the descriptor or -1.
    virtual int create(int folder, const std::string& name);
    // The bytes and the modification time, and the bytes' way to the disk started.
    virtual bool write(int fd, std::string_view bytes, timespec stamp);
    // Returns once the file's bytes (and what reading them needs) are on the disk.
    virtual bool syncData(int fd);
    virtual bool close(int fd);
    virtual bool rename(int folder, const std::string& from, const std::string& to);
    virtual void remove(int folder, const std::string& name);
    // Returns once the folder's names are on the disk.
    virtual bool syncFolder(int folder);
};
// The system's own.
PictureFileOperations& SystemPictureFileOperations();

// Writes each picture whole under its name in the open `folder`: a new temporary file (named as
// safe writes name theirs, so that the next start removes what a killed writer left), its bytes
// flushed to the disk, then renamed over the name, and the folder flushed once for the batch. A
// power loss at any moment thus leaves a name either without the new picture or with all its bytes.
// The batch's files are all written before the first is flushed, so that the file system takes
// their flushes in few commits. Whatever stood under the name (a damaged file, a link) is replaced,
// never written through. A folder that was removed takes no file: ENOENT.
void WritePictureFiles(int folder, std::vector<PictureFileWrite>& writes,
                       PictureFileOperations& files = SystemPictureFileOperations());

enum class PictureFileState { Sound, Missing, Damaged };
// Reads the picture's file in the open `folder` into `bytes` when it is a regular file (not a
// link) whose content gives its name: Sound. Missing when there is no such file; Damaged for
// anything else under the name.
PictureFileState ReadPictureFile(int folder, const std::string& name, ByteBuffer& bytes);

// Sets the file's modification time, which orders the pictures of earlier runs by use; a link is
// not followed. False when no file stands under the name any more.
bool StampPictureFile(int folder, const std::string& name, timespec stamp);
