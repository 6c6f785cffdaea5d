#include "server/picture_store.h"

#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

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

PictureStore::PictureStore(std::string folder, uint64_t memoryLimitBytes)
    : folder_(std::move(folder)), memoryLimitBytes_(memoryLimitBytes) {
    // A folder that cannot exist is a configuration fault, said at start rather than found later
    // as pictures that were never kept.
    std::error_code error;
    if (!folder_.empty() && !std::filesystem::create_directories(folder_, error) && error) {
        throw std::runtime_error("cannot create the picture folder " + folder_ + ": " + error.message());
    }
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
    bool added = false;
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
            added = true;
        }
    }
    // Written outside the lock, so that serving pictures never waits for the disk.
    if (added && !folder_.empty()) {
        const auto path = std::filesystem::path(folder_) / name;
        std::error_code ignored;
        if (!std::filesystem::exists(path, ignored))
            (void)WriteFileSafely(FromUtf8(path.string()), bytes.view());
    }
    return name;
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
