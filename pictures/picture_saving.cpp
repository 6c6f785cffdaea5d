/*
 * Stores and loads the pictures of a run. LoadPictureBytes fetches a web address, or reads a file
 * only when its path resolves inside the picture folder. PictureMaxBytes is the size limit either
 * way, and IsErrorPageBody rejects a body that reads as markup. SavePictureToPictureFolder
 * downloads the address when no bytes are given. It then writes the picture under the picture
 * folder, in one subfolder per engine and one per day, and returns the saved path in place of the
 * address. Choosing the file name and writing the file happen under one process-wide lock.
 */
#include "pictures/picture_saving.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>

#include "util/data_folder_names.h"
#include "util/date_time.h"
#include "util/date_time_record.h"
#include "util/file_basics.h"
#include "util/files_and_folders.h"
#include "util/text_codec.h"
#include "web/http_client.h"

namespace {

constexpr int32_t DownloadTimeoutMs = 35'000;

// Choosing a free name and writing the file happen under one lock, so two workers saving in the
// same millisecond never pick the same name.
std::mutex& SaveLock() {
    // A function-local static is constructed once, on first use, even when several threads reach
    // it together.
    static std::mutex lock;
    return lock;
}

WideText TodayFolderName(DateTimeValue now) {
    rg_KorvaneRiJiShiJianLei date;
    date.SetFromOleDate(now);
    return date.Format();
}

bool IsWebAddress(const WideText& address) {
    const WideText head = address.left(8).toLowerAscii();
    return head.startsWith(u"http://") || head == u"https://";
}

std::optional<std::string> CanonicalPath(const WideText& path) {
    char resolved[PATH_MAX];
    if (!::realpath(ToFsPath(path).c_str(), resolved)) return std::nullopt;
    return std::string(resolved);
}

// The resolved path of a file inside the picture folder, or nothing.
std::optional<std::string> PathInPictureFolder(const WideText& address) {
    // An address containing "://" is never treated as a file. Both paths go through realpath
    // before the prefix check, so ".." parts and symbolic links are compared by the place they
    // resolve to.
    if (address.isEmpty() || address.contains(u"://")) return std::nullopt;
    const auto folder = CanonicalPath(PictureFolder());
    const auto path = CanonicalPath(address);
    if (!folder || !path) return std::nullopt;
    const std::string prefix = *folder + "/";
    // The slash after the folder stops a sibling such as "pictures2" from matching "pictures". The
    // size test rejects the folder itself.
    if (path->size() <= prefix.size() || path->compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    struct stat info {};
    if (::stat(path->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return path;
}

ByteBuffer ReadPictureFile(const std::string& path, bool* tooLarge) {
    // O_NOFOLLOW refuses a symbolic link as the final part of the path. O_NONBLOCK keeps open from
    // waiting on a FIFO that has been put in place of the file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return {};
    ByteBuffer bytes;
    struct stat info {};
    // The file may have been swapped since it was checked: only a regular file of allowed size.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<uint64_t>(info.st_size) <= PictureMaxBytes) {
        std::string data(static_cast<size_t>(info.st_size), '\0');
        size_t done = 0;
        while (done < data.size()) {
            const ssize_t got = ::read(fd, data.data() + done, data.size() - done);
            // Interrupted reads are retried. End of file or an error ends the loop, and the buffer
            // is then cut to what was read.
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += static_cast<size_t>(got);
        }
        data.resize(done);
        bytes = ByteBuffer(data.data(), data.size());
    } else if (tooLarge && S_ISREG(info.st_mode)) {
        *tooLarge = true;
    }
    ::close(fd);
    return bytes;
}

}  // namespace

WideText PictureFolder() {
    return GetDataFolder() + SavedPicturesFolderName + u"/";
}

bool IsUsablePictureAddress(const WideText& address) {
    return IsWebAddress(address) || PathInPictureFolder(address).has_value();
}

ByteBuffer LoadPictureBytes(const WideText& address, int32_t timeoutMs, bool* tooLarge) {
    // The flag is reset first, so a caller sees true only when this call hit the limit.
    if (tooLarge) *tooLarge = false;
    if (IsWebAddress(address)) {
        const auto client = rg_KorvaneWangYeFangWenLei::NewInstance();
        client->SetMaxBodyBytes(PictureMaxBytes);
        ByteBuffer bytes = client->Fetch(address, std::nullopt, -1, timeoutMs);
        if (tooLarge) *tooLarge = client->LastBodyTooLarge();
        if (IsErrorPageBody(bytes)) return {};
        return bytes;
    }
    const auto path = PathInPictureFolder(address);
    return path ? ReadPictureFile(*path, tooLarge) : ByteBuffer();
}

bool IsErrorPageBody(const ByteBuffer& bytes) {
    const std::string_view all = bytes.view();
    // Only the bytes before the first zero byte are decoded. A body whose decoded text contains
    // "</" counts as an error page, unless it also holds "</svg>" (case ignored), so SVG pictures
    // pass.
    const std::string_view head = all.substr(0, std::min(all.size(), all.find('\0')));
    const WideText text = FromAnsi(head);
    return text.contains(u"</") && !text.contains(u"</svg>", true);
}

bool SavePictureToPictureFolder(WideText& address, const ByteBuffer& bytes, const WideText& name,
                                const WideText& engineName) {
    ByteBuffer downloaded;
    const ByteBuffer* picture = &bytes;
    if (bytes.empty()) {
        {
            const auto client = rg_KorvaneWangYeFangWenLei::NewInstance();
            client->SetMaxBodyBytes(PictureMaxBytes);
            // A plain GET: picture addresses are served to GET requests.
            downloaded = client->Fetch(address, std::nullopt, -1, DownloadTimeoutMs);
        }
        if (downloaded.empty() || IsErrorPageBody(downloaded)) return false;
        picture = &downloaded;
    }

    const DateTimeValue now = NowAsDateTime();
    // Without a name, the base name is the current Unix time in milliseconds.
    const WideText baseName = name.empty() ? WideText::number(DateTimeToUnixMillis(now)) : name;
    WideText folder = PictureFolder();
    if (!engineName.empty()) folder += engineName + u"/";
    folder += TodayFolderName(now) + u"/";

    std::lock_guard guard(SaveLock());
    WideText path = folder + baseName + u".png";
    // A name already in use gets "_2", "_3" and so on: if "a.png" exists, the file becomes
    // "a_2.png". Because the lock is held, no other saver can take the name between this check and
    // the write.
    for (int suffix = 2; PathExists(path); ++suffix)
        path = folder + baseName + u"_" + WideText::number(suffix) + u".png";
    if (!WriteFileCreatingFolders(path, *picture)) return false;
    // Backslashes become forward slashes before the path replaces the caller's address.
    path.replaceText(u"\\", u"/");
    address = path;
    return true;
}
