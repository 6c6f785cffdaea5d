/*
 * Drives the upgrade window: its start timer calls download, which fetches the archive's detached
 * signature, then streams the archive into a part file in the upgrade folder. TransferInfo,
 * libcurl's progress callback, sets the total size, percent and status text and posts a refresh to
 * the user-interface thread. A complete archive is verified on a worker thread while messages are
 * pumped, moved into the program folder and unpacked into the extraction folder. stateLock guards
 * state: 2 while downloading, 4 while unpacking or reporting, 0 idle; onClosing sets 0, and the
 * callback then aborts the transfer.
 */
#include "upgrade/upgrade_window.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <thread>

#include "platform/application.h"
#include "platform/captioned_form.h"
#include "platform/outside_world.h"
#include "platform/system_helpers.h"
#include "platform/ui_thread.h"
#include "upgrade/archive_extraction.h"
#include "upgrade/upgrade_context.h"
#include "upgrade/upgrade_names.h"
#include "upgrade/upgrade_signature.h"
#include "util/file_basics.h"
#include "util/formatting.h"
#include "util/globals.h"
#include "util/safe_file_write.h"
#include "util/system_hooks.h"
#include "web/http_client.h"

namespace {

constexpr uint32_t InfoBox = plat::message_box::Ok | plat::message_box::IconInformation;

// Colours of the hand-drawn progress bar: track, its one-pixel border and the filled part.
constexpr plat::ColourRef TrackColour = plat::MakeColourRef(230, 230, 230);
constexpr plat::ColourRef BorderColour = plat::MakeColourRef(188, 188, 188);
constexpr plat::ColourRef FillColour = plat::MakeColourRef(6, 176, 37);

// True only when a file was actually removed; a missing file gives false.
bool removeFile(const WideText& path) {
    std::error_code ec;
    return std::filesystem::remove(ToFsPath(path), ec) && !ec;
}

// The archive as it arrives, written to a file (from the transfer's thread) instead of memory.
// Deleted again, with the folder when this made it, unless it was moved to its place.
class ArchiveDownloadFile {
public:
    ArchiveDownloadFile() = default;
    ArchiveDownloadFile(const ArchiveDownloadFile&) = delete;
    ArchiveDownloadFile& operator=(const ArchiveDownloadFile&) = delete;
    // Destruction discards, so every return from download before moveTo deletes the partial file.
    ~ArchiveDownloadFile() { discard(); }

    bool open(const WideText& folder, const WideText& path) {
        folder_ = folder;
        path_ = path;
        // Only a folder this call created is removed again by discard, and only while it is empty.
        if (!PathExists(folder)) madeFolder_ = CreateFolderPath(folder);
        // O_TRUNC drops what an earlier attempt left under the same name; mode 0600 makes the file
        // readable only by its owner.
        fd_ = ::open(ToFsPath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        return fd_ >= 0;
    }
    bool write(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
            // A write interrupted by a signal is retried, and a short write loops on the remaining
            // bytes.
            if (written < 0 && errno == EINTR) continue;
            // Zero or an error marks the file failed, which close still reports even when closing
            // itself works.
            if (written <= 0) {
                failed_ = true;
                return false;
            }
            bytes.remove_prefix(static_cast<size_t>(written));
            size_ += written;
        }
        return true;
    }
    // True when every byte reached the file.
    bool close() {
        // An error from close also counts, since a delayed write error can show up there.
        if (fd_ >= 0 && ::close(fd_) != 0) failed_ = true;
        fd_ = -1;
        return !failed_;
    }
    bool moveTo(const WideText& target) {
        close();
        std::error_code ec;
        std::filesystem::rename(ToFsPath(path_), ToFsPath(target), ec);
        if (ec) return false;
        // Clearing the path keeps discard, and so the destructor, from deleting the moved file.
        path_.clear();
        return true;
    }
    void discard() {
        close();
        if (!path_.isEmpty()) removeFile(path_);
        path_.clear();
        std::error_code ec;
        if (madeFolder_) std::filesystem::remove(ToFsPath(folder_), ec);  // only when empty
        madeFolder_ = false;
    }
    [[nodiscard]] const WideText& path() const { return path_; }
    [[nodiscard]] int64_t size() const { return size_; }

private:
    WideText folder_;
    WideText path_;
    bool madeFolder_ = false;
    int fd_ = -1;
    bool failed_ = false;
    int64_t size_ = 0;
};

}  // namespace

// The last paragraph is added only when there is no edition name.
WideText UnpackFailureText(const WideText& editionName) {
    WideText text = u"解压失败，请卸载第三方杀毒软件，再安装";
    text += u"ClamAV（https://www.clamav.net/）";
    text += u"来取代win10自带杀毒就可以正常使用了。\r\n\r\n如果该软件还在运行，请退出软件或重启电脑后再试！";
    if (editionName.isEmpty())
        text += u"\r\n\r\n你也可以手动去软件目录下找到本软件压缩包，解压到软件目录下。";
    return text;
}

bool UpgradeProgressBar::create(const plat::Window& parent, int x, int y, int width, int height, int id) {
    if (!surface_.create(parent, x, y, width, height, id, plat::style::Visible, this)) return false;
    draw();
    return true;
}

void UpgradeProgressBar::setPosition(int position) {
    // Positions are kept in 0..32767, but draw fills at most 100%, so 150 draws a full bar.
    position_ = std::clamp(position, 0, 32767);
    draw();
}

void UpgradeProgressBar::onResized(const plat::Window&, int, int) {
    draw();
}

void UpgradeProgressBar::draw() {
    const plat::Size size = surface_.size();
    if (size.width <= 0 || size.height <= 0) return;
    surface_.fillRect(0, 0, size.width, size.height, BorderColour);
    surface_.fillRect(1, 1, size.width - 1, size.height - 1, TrackColour);
    const int inner = std::max(0, size.width - 2);
    // Example: width 202 gives 200 inner pixels, and position 37 fills 74 of them; the 64-bit
    // product cannot overflow.
    const int filled = static_cast<int>(static_cast<int64_t>(inner) * std::min(position_, 100) / 100);
    if (filled > 0) surface_.fillRect(1, 1, 1 + filled, size.height - 1, FillColour);
    surface_.present();
}

rg_KorvaneZaiXianShengJiChuangKouLei::rg_KorvaneZaiXianShengJiChuangKouLei() {
    const UpgradeContext& context = CurrentUpgradeContext();
    programFolder = context.folder();
    programFileName = context.fileName();
    settings = context.settings;
}

rg_KorvaneZaiXianShengJiChuangKouLei::~rg_KorvaneZaiXianShengJiChuangKouLei() {
    // The listener is cleared before destroy so that destroy's events no longer reach this object.
    form_.setListener(nullptr);
    form_.destroy();
}

bool rg_KorvaneZaiXianShengJiChuangKouLei::equals(const ObjectBase& other) const {
    const auto* same = dynamic_cast<const rg_KorvaneZaiXianShengJiChuangKouLei*>(&other);
    // Equal only for the exact same class, not a subclass, with equal values, bar position and
    // timer interval.
    return same && &other.classDescriptor() == &descriptor() && values() == same->values() &&
           progressBar_.position() == same->progressBar_.position() &&
           startTimerInterval_ == same->startTimerInterval_;
}

std::unique_ptr<ObjectBase> rg_KorvaneZaiXianShengJiChuangKouLei::clone() const {
    auto copy = std::make_unique<rg_KorvaneZaiXianShengJiChuangKouLei>();
    // Only values, bar position and timer interval are copied; the clone has no window until its
    // Create.
    copy->copyValuesFrom(*this);
    return copy;
}

bool rg_KorvaneZaiXianShengJiChuangKouLei::assignFrom(const ObjectBase& other) {
    const auto* source = dynamic_cast<const rg_KorvaneZaiXianShengJiChuangKouLei*>(&other);
    if (!source) return false;
    if (source != this) copyValuesFrom(*source);
    return true;
}

void rg_KorvaneZaiXianShengJiChuangKouLei::resetToDefault() {
    const rg_KorvaneZaiXianShengJiChuangKouLei fresh;
    copyValuesFrom(fresh);
}

void rg_KorvaneZaiXianShengJiChuangKouLei::copyValuesFrom(const rg_KorvaneZaiXianShengJiChuangKouLei& other) {
    CriticalSectionGuard guard(stateLock);
    values() = other.values();
    progressBar_.setPosition(other.progressBar_.position());
    startTimerInterval_ = other.startTimerInterval_;
}

std::string rg_KorvaneZaiXianShengJiChuangKouLei::debugText() const {
    return std::string(className()) + "{state=" + std::to_string(state) +
           ", percent=" + std::to_string(percent) + ", succeeded=" + std::to_string(succeeded) +
           ", totalSize=" + std::to_string(totalSize) + "}";
}

// Bar position and timer interval go first, then each member of values() in order; load reads them
// back in that same order.
void rg_KorvaneZaiXianShengJiChuangKouLei::save(ObjectStream& stream) const {
    object_detail::saveValue(stream, static_cast<int32_t>(progressBar_.position()));
    object_detail::saveValue(stream, static_cast<int32_t>(startTimerInterval_));
    std::apply([&](const auto&... member) { (object_detail::saveValue(stream, member), ...); }, values());
}

void rg_KorvaneZaiXianShengJiChuangKouLei::load(ObjectStream& stream) {
    int32_t position = 0;
    int32_t interval = 0;
    object_detail::loadValue(stream, position);
    object_detail::loadValue(stream, interval);
    progressBar_.setPosition(position);
    startTimerInterval_ = interval;
    std::apply([&](auto&... member) { (object_detail::loadValue(stream, member), ...); }, values());
}

bool rg_KorvaneZaiXianShengJiChuangKouLei::Create() {
    // A second call while the form exists does nothing and reports success.
    if (form_.exists()) return true;
    form_ = plat::CreateCaptionedForm(plat::DesignToPixels(DesignWidth), plat::DesignToPixels(DesignHeight),
                                      this);
    if (!form_.exists()) return false;
    form_.setText({});
    // The created handler: the folder name ends with its separator from now on.
    if (!upgradeFolderName.isEmpty() && !upgradeFolderName.endsWith(u"/")) upgradeFolderName += u"/";
    progressBar_.create(form_, plat::DesignToPixels(ProgressBarLeft), plat::DesignToPixels(19),
                        progressBarWidth(form_.clientRect().width()), plat::DesignToPixels(32),
                        ProgressBarId);
    // The bar starts at the current percent and the timer at the stored interval; its tick starts
    // the download through onTimer.
    progressBar_.setPosition(percent);
    startTimer_.create(form_, StartTimerId, this);
    startTimer_.setInterval(startTimerInterval_);
    return true;
}

int rg_KorvaneZaiXianShengJiChuangKouLei::progressBarWidth(int clientWidth) {
    // A form narrowed to the work area keeps the bar's right margin.
    const int room = clientWidth - plat::DesignToPixels(ProgressBarLeft) -
                     plat::DesignToPixels(DesignWidth - ProgressBarLeft - ProgressBarDesignWidth);
    return std::max(1, std::min(plat::DesignToPixels(ProgressBarDesignWidth), room));
}

void rg_KorvaneZaiXianShengJiChuangKouLei::onResized(const plat::Window& window, int width, int /*height*/) {
    // Only the form's own resizes move the bar, and only once the bar's window exists; its
    // position and height stay.
    if (window == form_ && progressBar_.surface().window().exists())
        progressBar_.surface().window().moveSize(plat::KeepPosition, plat::KeepPosition,
                                                 progressBarWidth(width), plat::KeepSize);
}

void rg_KorvaneZaiXianShengJiChuangKouLei::ShowModal() {
    if (!Create()) return;
    form_.runModal();
}

void rg_KorvaneZaiXianShengJiChuangKouLei::refresh() {
    // Does nothing before Create or after the form was destroyed.
    if (!form_.exists()) return;
    form_.setText(statusText);
    progressBar_.setPosition(percent);
}

void rg_KorvaneZaiXianShengJiChuangKouLei::setStateLocked(int32_t newState) {
    CriticalSectionGuard guard(stateLock);
    state = newState;
}

bool rg_KorvaneZaiXianShengJiChuangKouLei::onClosing(const plat::Window&) {
    {
        CriticalSectionGuard guard(stateLock);
        // An idle window (state 0) closes without asking.
        if (state == 0) return true;
        // The program is ending (a logout, the main window's close): nobody is asked, the upgrade
        // stops as a cancelled one does.
        if (ProgramEndRequested()) {
            cancelled = 1;
            state = 0;
            return true;
        }
    }
    // The question is asked without holding the lock, which the progress callback also takes.
    const int answer =
        ShowMessageBox(u"当前正在升级中，确定退出升级吗？", plat::message_box::OkCancel, InformationCaption);
    // Cancel in the box keeps the window open and the upgrade going.
    if (answer != plat::message_box::IdOk) return false;
    CriticalSectionGuard guard(stateLock);
    // State 0 makes a later progress callback return 1, which ends the transfer.
    cancelled = 1;
    state = 0;
    return true;
}

void rg_KorvaneZaiXianShengJiChuangKouLei::onTimer(const plat::Window& window, int) {
    if (!(window == startTimer_.window())) return;
    startTimer_.setInterval(0);
    download();
}

void rg_KorvaneZaiXianShengJiChuangKouLei::refuseSignature() {
    // State 0 is set before the box, so closing the window during it asks nothing.
    setStateLocked(0);
    statusText = u"签名验证失败";
    refresh();
    ShowMessageBox(u"升级包签名验证失败，已停止升级！", InfoBox, productName);
}

bool rg_KorvaneZaiXianShengJiChuangKouLei::unpack(const WideText& archivePath,
                                                  const WideText& extractionFolder) {
    return ExtractUpgradeArchive(archivePath, extractionFolder) == ArchiveCheck::Ok;
}

void rg_KorvaneZaiXianShengJiChuangKouLei::download() {
    if (downloadAddress.isEmpty()) {
        ShowMessageBox(u"异常：没有下载地址！", InfoBox, productName);
        form_.destroy();
        return;
    }
    setStateLocked(2);
    totalSize = 0;
    percent = 0;
    statusText = u"准备下载中..";
    // cancelled is reset here so that only a cancel of this attempt silences the later failure
    // message.
    cancelled = 0;
    refresh();

    const UpgradeNames names =
        MakeUpgradeNames(programFolder, programFileName, upgradeFolderName, productName, BrandEditionName);

    // Nothing from the archive is trusted without its signature; without a key nothing can be.
    const std::optional<UpgradePublicKey> key = ConfiguredUpgradeKey(settings);
    // The signature is capped at UpgradeSignatureMaxBytes while streaming; an incomplete fetch
    // clears it, which fails the 64-byte check below.
    ByteBuffer signature;
    if (key) {
        rg_KorvaneWangYeFangWenLei signatureClient;
        const HttpStreamOutcome outcome = signatureClient.RequestStreamed(
            UpgradeSignatureAddress(downloadAddress), UpgradeSignatureMaxBytes,
            [&signature](std::string_view piece) {
                signature.append(piece.data(), piece.size());
                return true;
            },
            SignatureTimeoutMs, u"-1");
        // The form can be gone after the transfer, closed while it ran; the window is then left
        // alone.
        if (!form_.exists()) return;
        // A failed fetch during the program's end ends quietly; any other failure becomes a
        // signature refusal.
        if (outcome != HttpStreamOutcome::Complete && endsQuietly()) return;
        if (outcome != HttpStreamOutcome::Complete) signature.clear();
    }
    // No key, or a signature of any size but 64 bytes, stops before the archive is fetched.
    if (!key || signature.size() != UpgradeSignatureBytes) {
        refuseSignature();
        form_.destroy();
        return;
    }

    // The archive goes straight to a file in the upgrade folder; whatever is refused is deleted.
    ArchiveDownloadFile part;
    // When the part file cannot be opened, path() still holds the attempted path for the message.
    if (!part.open(names.upgradeFolder, names.upgradeFolder + productName + DownloadFileSuffix)) {
        reportUnsaved(part.path());
        setStateLocked(0);
        form_.destroy();
        return;
    }
    rg_KorvaneWangYeFangWenLei client;
    // The once-a-second progress throttle starts from now and zero bytes.
    bytesAtLastUpdate = 0;
    tickAtLastUpdate = GetTickCountMs();
    // The progress callback gets this window as its data; without an easy handle the download runs
    // with no progress shown.
    if (CURL* curl = client.GetEasyHandle()) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &TransferInfo);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    }
    const HttpStreamOutcome outcome = client.RequestStreamed(
        downloadAddress, static_cast<int64_t>(MaxArchiveBytes),
        [&part](std::string_view piece) { return part.write(piece); }, DownloadTimeoutMs, u"-1");
    if (!form_.exists()) return;
    if (outcome != HttpStreamOutcome::Complete && endsQuietly()) return;

    const bool saved = part.close();
    // Complete needs the whole transfer, every byte written and a size equal to the total the
    // progress callback settled on; 0 bytes or a mismatch counts as a failed download.
    const bool complete =
        outcome == HttpStreamOutcome::Complete && saved && part.size() > 0 && part.size() == totalSize;
    // The cases go in order: too large, then unwritable, then complete; anything else is treated
    // as a network failure.
    if (outcome == HttpStreamOutcome::TooLarge) {
        part.discard();
        setStateLocked(0);
        ShowMessageBox(u"升级包过大（超过1 GB），已停止升级！", InfoBox, productName);
    } else if (!saved) {
        const WideText path = part.path();
        part.discard();
        setStateLocked(0);
        reportUnsaved(path);
    } else if (complete) {
        {
            CriticalSectionGuard guard(stateLock);
            statusText = u"正在校验签名..";
        }
        refresh();
        // The form may be closed while verification pumps messages; then the archive is deleted
        // without any report.
        if (!verifyPumpingMessages(*key, part.path(), signature) || !form_.exists()) {
            part.discard();
            if (form_.exists()) {
                refuseSignature();
                form_.destroy();
            }
            return;
        }
        // The upgrade folder is emptied of an earlier attempt's leftovers before the unpacking, so the
        // verified archive moves out of it to its place in the program folder first.
        if (!part.moveTo(names.archiveFile)) {
            part.discard();
            setStateLocked(0);
            reportUnsaved(names.archiveFile);
        } else {
            // Leftovers of an earlier attempt are removed before unpacking so they do not mix with
            // the new files.
            DeleteFolderTree(names.extractionFolder);
            {
                CriticalSectionGuard guard(stateLock);
                state = 4;
                percent = 100;
                statusText = u"正在解压..";
            }
            refresh();
            if (!unpack(names.archiveFile, names.extractionFolder)) {
                // With an edition name the archive is removed after a failed unpack; without one
                // it stays in the program folder, matching the extra paragraph UnpackFailureText
                // adds then.
                if (!BrandEditionName.isEmpty()) removeFile(names.archiveFile);
                ShowMessageBox(UnpackFailureText(BrandEditionName), InfoBox, productName);
            } else {
                // succeeded is set only after a verified archive was unpacked.
                succeeded = 1;
                removeFile(names.archiveFile);
            }
            statusText = u"下载已完成";
            state = 0;
            refresh();
        }
    } else {
        part.discard();
        // A user's cancel sets cancelled, so only an uncancelled failure is reported.
        if (cancelled == 0)
            ShowMessageBox(u"下载失败，请检查网络是否畅通，再重试下载！", InfoBox, productName);
    }
    // Every path that reaches here ends idle and closes the window.
    setStateLocked(0);
    form_.destroy();
}

bool rg_KorvaneZaiXianShengJiChuangKouLei::endsQuietly() {
    // A transfer the program's end cut short is no failure to tell: the window just goes, and
    // whatever arrived so far goes with it.
    if (!ProgramEndRequested()) return false;
    setStateLocked(0);
    form_.destroy();
    return true;
}

void rg_KorvaneZaiXianShengJiChuangKouLei::reportUnsaved(const WideText& path) {
    {
        CriticalSectionGuard guard(stateLock);
        // State 4 and 100% show a finished transfer whose file could not be kept.
        state = 4;
        percent = 100;
        statusText = u"无法保存压缩包";
    }
    refresh();
    ShowMessageBox(u"已经下载成功，但是无法保存下载文件，请检查该位置是否可用：" + path, InfoBox,
                   productName);
}

bool rg_KorvaneZaiXianShengJiChuangKouLei::verifyPumpingMessages(const UpgradePublicKey& key,
                                                                 const WideText& path,
                                                                 const ByteBuffer& signature) {
    // Checking a large archive takes a while; the window keeps answering meanwhile.
    std::atomic<bool> done{false};
    // verified is written by the worker before done's release store and read only after the
    // acquire load and the join.
    bool verified = false;
    std::thread worker;
    try {
        worker = std::thread([&] {
            verified = VerifyUpgradeSignatureOfFile(key, path, signature.view());
            done.store(true, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        // If no thread can be started, the check runs here and the window stops answering until it
        // ends.
        return VerifyUpgradeSignatureOfFile(key, path, signature.view());
    }
    while (!done.load(std::memory_order_acquire)) {
        ProcessPendingMessages();
        // Polls every 5 ms between message batches.
        SleepMs(5);
    }
    worker.join();
    return verified;
}

int rg_KorvaneZaiXianShengJiChuangKouLei::TransferInfo(void* data, curl_off_t totalDownload,
                                                       curl_off_t downloadedNow, curl_off_t, curl_off_t) {
    auto* self = static_cast<rg_KorvaneZaiXianShengJiChuangKouLei*>(data);
    // No bytes yet changes nothing; returning 0 lets the transfer go on.
    if (!self || downloadedNow <= 0) return 0;
    // totalSize comes from the first callback with data and later grows only when more arrives
    // than announced. Example: unknown total (0) with 500 bytes gives 500, then 800 bytes gives
    // 800; a total of 1000 with 200 bytes gives 1000.
    const int64_t size = std::max<int64_t>(totalDownload, downloadedNow);
    if (self->totalSize == 0)
        self->totalSize = size;
    else if (downloadedNow > totalDownload)
        self->totalSize = downloadedNow;

    const int64_t now = GetTickCountMs();
    const int64_t previousCount = self->bytesAtLastUpdate;
    const int64_t previousTick = self->tickAtLastUpdate;
    // Updates come at most once a second, and only when the byte count changed.
    if (downloadedNow == previousCount || now - previousTick < 1000) return 0;
    self->bytesAtLastUpdate = downloadedNow;
    self->tickAtLastUpdate = now;
    {
        CriticalSectionGuard guard(self->stateLock);
        // Any state but 2, such as the 0 that a close or cancel sets, returns 1, which makes
        // libcurl abort the transfer.
        if (self->state != 2) return 1;
    }
    // Example: 2,000,000 more bytes over 1000 ms gives 2,000,000 bytes a second; 3,000,000 of
    // 12,000,000 gives 25 percent.
    const double speed = std::max(0.0, static_cast<double>(downloadedNow - previousCount) /
                                           static_cast<double>(now - previousTick) * 1000.0);
    self->percent =
        static_cast<int32_t>(static_cast<double>(downloadedNow) / static_cast<double>(size) * 100.0);
    self->statusText = FormatByteSize(static_cast<uint64_t>(size)) + u" > " +
                       FormatByteSize(static_cast<uint64_t>(downloadedNow)) + u" (每秒" +
                       FormatByteSize(static_cast<uint64_t>(speed)) + u")";
    // The window belongs to the user-interface thread; it shows the values there.
    plat::RunOnUiThread(self->form_, [self] { self->refresh(); });
    return 0;
}
