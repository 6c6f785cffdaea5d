#include "server/picture_store.h"

#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <vector>

#include "util/safe_file_write.h"
#include "util/text_codec.h"

namespace {

const char* const PictureExtensions[] = {"png", "jpg", "jpeg", "webp", "gif", "bmp"};

std::string HexDigest(const ByteBuffer& bytes) {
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

bool KnownExtension(const std::string& extension) {
    for (const char* known : PictureExtensions) {
        if (extension == known) return true;
    }
    return false;
}

}  // namespace

PictureStore::PictureStore(std::string folder, uint64_t memoryLimitBytes, uint64_t folderLimitBytes)
    : memoryLimitBytes_(memoryLimitBytes), folderLimitBytes_(folderLimitBytes) {
    if (folder.empty()) return;
    // A folder that cannot exist is a configuration fault, said at start rather than found later
    // as pictures that were never kept.
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(folder, error);
    if (error || (!std::filesystem::create_directories(path, error) && error)) {
        throw std::runtime_error("cannot create the picture folder " +
                                 (path.empty() ? folder : path.string()) + ": " + error.message());
    }
    folder_ = path.string();
    // What a relay killed while writing left behind is never a picture's name; it only takes room.
    RemoveStaleTemporaryFiles(FromUtf8(folder_));
    // Pictures of earlier runs count against the limit, oldest first.
    struct Found {
        std::filesystem::file_time_type time;
        std::string name;
        uint64_t size;
    };
    std::vector<Found> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
        const std::string name = entry.path().filename().string();
        std::error_code ignored;
        if (!isValidName(name) || !entry.is_regular_file(ignored)) continue;
        found.push_back({entry.last_write_time(ignored), name, entry.file_size(ignored)});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.time < b.time; });
    std::lock_guard lock(folderMutex_);
    for (const auto& file : found) {
        folderOrder_.emplace_back(file.name, file.size);
        folderNames_.insert(file.name);
        folderBytes_ += file.size;
    }
    trimFolder();
}

void PictureStore::trimFolder() {
    while (folderBytes_ > folderLimitBytes_ && folderOrder_.size() > 1) {
        const auto& [name, size] = folderOrder_.front();
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::path(folder_) / name, ignored);
        folderBytes_ -= size;
        folderNames_.erase(name);
        folderOrder_.pop_front();
    }
}

void PictureStore::keepInFolder(const std::string& name, const ByteBuffer& bytes) {
    std::lock_guard lock(folderMutex_);
    // Also a picture that memory still holds: the limit may have taken its file, and its address
    // was just handed out again.
    if (folderNames_.count(name)) return;
    const auto path = std::filesystem::path(folder_) / name;
    if (!WriteFileSafely(FromUtf8(path.string()), bytes.view())) {
        std::cerr << "quorella-relay: cannot write the picture " << path.string()
                  << "; it is served from memory only and lost at a restart" << std::endl;
        return;
    }
    folderOrder_.emplace_back(name, bytes.size());
    folderNames_.insert(name);
    folderBytes_ += bytes.size();
    trimFolder();
}

bool PictureStore::isValidName(const std::string& name) {
    const size_t dot = name.find('.');
    if (dot != 32 || !KnownExtension(name.substr(dot + 1))) return false;
    for (size_t i = 0; i < dot; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

std::string PictureStore::put(const ByteBuffer& bytes, const std::string& extension) {
    if (!KnownExtension(extension) || bytes.empty()) return {};
    const std::string name = HexDigest(bytes) + "." + extension;
    {
        std::lock_guard lock(mutex_);
        if (!pictures_.count(name)) {
            pictures_[name] = bytes;
            order_.push_back(name);
            memoryBytes_ += bytes.size();
            while (memoryBytes_ > memoryLimitBytes_ && order_.size() > 1) {
                const auto oldest = pictures_.find(order_.front());
                memoryBytes_ -= oldest->second.size();
                pictures_.erase(oldest);
                order_.pop_front();
            }
        }
    }
    // Written outside the memory's lock, so that serving pictures never waits for the disk.
    if (!folder_.empty()) keepInFolder(name, bytes);
    return name;
}

std::optional<ByteBuffer> PictureStore::cached(const std::string& name) const {
    std::lock_guard lock(mutex_);
    const auto it = pictures_.find(name);
    if (it == pictures_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> PictureStore::filePath(const std::string& name) const {
    if (folder_.empty() || !isValidName(name)) return std::nullopt;
    const auto path = std::filesystem::path(folder_) / name;
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(path, ignored)) return std::nullopt;
    return path.string();
}

uint64_t PictureStore::folderBytes() const {
    std::lock_guard lock(folderMutex_);
    return folderBytes_;
}

std::optional<ByteBuffer> PictureStore::get(const std::string& name) const {
    if (!isValidName(name)) return std::nullopt;
    {
        std::lock_guard lock(mutex_);
        const auto it = pictures_.find(name);
        if (it != pictures_.end()) return it->second;
    }
    if (folder_.empty()) return std::nullopt;
    std::ifstream in(std::filesystem::path(folder_) / name, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ByteBuffer(bytes);
}
