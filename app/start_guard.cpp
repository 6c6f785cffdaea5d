#include "app/start_guard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "util/file_basics.h"
#include "util/file_descriptor.h"
#include "util/text_codec.h"

int32_t StoredStartTime(const ByteBuffer& bytes) {
    uint32_t value = 0;
    const size_t count = std::min<size_t>(bytes.size(), 4);
    for (size_t i = 0; i < count; ++i)
        value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << (8 * i);
    return static_cast<int32_t>(value);
}

bool StartGuardPasses(int32_t storedSeconds, int64_t nowSeconds) {
    if (storedSeconds == 0) return true;
    // Both as 32-bit values; the difference wraps as the file's width does.
    const auto difference =
        static_cast<int32_t>(static_cast<uint32_t>(nowSeconds) - static_cast<uint32_t>(storedSeconds));
    return difference < 0 || difference > 1;
}

bool StartStampPasses(const WideText& path, int64_t nowSeconds) {
    return StartGuardPasses(StoredStartTime(ReadFileBytes(path)), nowSeconds);
}

void RenewStartStamp(const WideText& path, int64_t nowSeconds) {
    const auto value = static_cast<uint32_t>(nowSeconds);
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16),
                                    static_cast<unsigned char>(value >> 24)};
    // Opened without blocking and written only when it is a regular file: a named pipe in its place
    // would hold the start until a reader came, and a device takes no stamp.
    const FileDescriptor file(
        ::open(ToFsPath(path).c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644));
    if (file.get() < 0) return;
    struct stat info {};
    if (::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode) && ::ftruncate(file.get(), 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::write(file.get(), bytes, sizeof bytes);
    }
}

bool CheckAndRenewStartStamp(const WideText& path, int64_t nowSeconds) {
    if (!StartStampPasses(path, nowSeconds)) return false;
    RenewStartStamp(path, nowSeconds);
    return true;
}

std::vector<WideText> CopiesOfEarlierRuns(const WideText& dataFolder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path folder = fs::absolute(ToFsPath(dataFolder), ec).lexically_normal();
    if (ec) return {};
    if (!folder.has_filename()) folder = folder.parent_path();
    // FolderLock's name for the folder it writes into beside a taken path.
    const std::string prefix = folder.filename().string() + "." + ToUtf8(u"未保存的副本") + "-";
    std::vector<std::string> names;
    for (fs::directory_iterator it(folder.parent_path(), ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code kind;
        if (name.starts_with(prefix) && it->symlink_status(kind).type() == fs::file_type::directory)
            names.push_back(name);
    }
    // Named with the local time: by name is by age.
    std::sort(names.begin(), names.end());
    std::vector<WideText> copies;
    for (const std::string& name : names) copies.push_back(FromUtf8((folder.parent_path() / name).string()));
    return copies;
}
