#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "util/byte_buffer.h"

// Pictures the relay rendered or received as bytes, named by their content (a digest), so that the
// same picture keeps one address and a name never stands for other bytes, also across restarts.
// Kept in memory up to a byte limit (oldest dropped first) and, when a folder is given, also
// written there whole (a temporary file renamed into place) and read back from it; the folder has a
// byte limit too, above which its oldest pictures are deleted, those of earlier runs included.
class PictureStore {
public:
    // An empty folder keeps pictures in memory only; a relative one is taken from the working
    // folder. Throws std::runtime_error when the folder cannot be created.
    PictureStore(std::string folder, uint64_t memoryLimitBytes,
                 uint64_t folderLimitBytes = 2ull * 1024 * 1024 * 1024);

    // The stored name ("<hex digest>.<extension>"); empty when the extension is not a picture's.
    std::string put(const ByteBuffer& bytes, const std::string& extension);
    // Empty for names that are not a stored picture's.
    [[nodiscard]] std::optional<ByteBuffer> get(const std::string& name) const;
    // The picture when it is held in memory.
    [[nodiscard]] std::optional<ByteBuffer> cached(const std::string& name) const;
    // The picture's file in the folder, when there is one; served from there without reading it whole.
    [[nodiscard]] std::optional<std::string> filePath(const std::string& name) const;
    // The folder as an absolute path; empty for memory only.
    [[nodiscard]] const std::string& folder() const { return folder_; }
    [[nodiscard]] uint64_t folderBytes() const;
    // True for names of the form put() gives; anything else (paths included) is refused early.
    [[nodiscard]] static bool isValidName(const std::string& name);

private:
    void keepInFolder(const std::string& name, const ByteBuffer& bytes);
    void trimFolder();  // with folderMutex_ held

    std::string folder_;
    uint64_t memoryLimitBytes_;
    uint64_t memoryBytes_ = 0;
    mutable std::mutex mutex_;  // the memory's; never held while the disk works
    std::map<std::string, ByteBuffer> pictures_;
    std::deque<std::string> order_;
    // The folder's bookkeeping and its writes and deletions, so that a deletion never takes a
    // picture that is being written again under the same name.
    mutable std::mutex folderMutex_;
    uint64_t folderLimitBytes_;
    uint64_t folderBytes_ = 0;
    std::deque<std::pair<std::string, uint64_t>> folderOrder_;  // oldest first, with sizes
    std::set<std::string> folderNames_;
};
