#include "pictures/picture_saving.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>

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
    static std::mutex lock;
    return lock;
}

WideText TodayFolderName(DateTimeValue now) {
    rg_KorvaneRiJiShiJianLei date;
    date.SetFromOleDate(now);
    return date.Format();
}

}  // namespace

WideText PictureFolder() {
    return GetDataFolder() + u"配图/";
}

bool IsErrorPageBody(const ByteBuffer& bytes) {
    const std::string_view all = bytes.view();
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
            // A plain GET: picture addresses are served to GET requests.
            downloaded = client->Fetch(address, std::nullopt, -1, DownloadTimeoutMs);
        }
        if (downloaded.empty() || IsErrorPageBody(downloaded)) return false;
        picture = &downloaded;
    }

    const DateTimeValue now = NowAsDateTime();
    const WideText baseName = name.empty() ? WideText::number(DateTimeToUnixMillis(now)) : name;
    WideText folder = PictureFolder();
    if (!engineName.empty()) folder += engineName + u"/";
    folder += TodayFolderName(now) + u"/";

    std::lock_guard guard(SaveLock());
    WideText path = folder + baseName + u".png";
    for (int suffix = 2; PathExists(path); ++suffix)
        path = folder + baseName + u"_" + WideText::number(suffix) + u".png";
    if (!WriteFileCreatingFolders(path, *picture)) return false;
    path.replaceText(u"\\", u"/");
    address = path;
    return true;
}
