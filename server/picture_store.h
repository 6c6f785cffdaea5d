#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "util/byte_buffer.h"

// Pictures the relay rendered or received as bytes, named by their content so that the same
// picture keeps one address. Kept in memory up to a byte limit (oldest dropped first) and, when a
// folder is given, also written there and read back from it; the folder has a byte limit too,
// above which its oldest pictures are deleted.
class PictureStore {
public:
    // Throws std::runtime_error when the folder cannot be created.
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
    [[nodiscard]] uint64_t folderBytes() const;
    // True for names of the form put() gives; anything else (paths included) is refused early.
    [[nodiscard]] static bool isValidName(const std::string& name);

private:
    void trimFolder();

    std::string folder_;
    uint64_t memoryLimitBytes_;
    uint64_t memoryBytes_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, ByteBuffer> pictures_;
    std::deque<std::string> order_;
    uint64_t folderLimitBytes_;
    uint64_t folderBytes_ = 0;
    std::deque<std::pair<std::string, uint64_t>> folderOrder_;  // oldest first, with sizes
};
