#pragma once
#include <curl/curl.h>

#include <cstdint>

#include "platform/drawing_surface.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "upgrade/upgrade_names.h"
#include "upgrade/upgrade_signature.h"
#include "util/byte_buffer.h"
#include "util/object_base.h"
#include "util/sync.h"
#include "util/wide_text.h"

class rg_KorvaneNeiCunPeiZhiJiLei;

// The progress bar of the upgrade window: a bordered track filled up to its position (0..100).
class UpgradeProgressBar : public plat::WindowListener {
public:
    bool create(const plat::Window& parent, int x, int y, int width, int height, int id);
    void setPosition(int position);
    [[nodiscard]] int position() const { return position_; }
    [[nodiscard]] plat::DrawingSurface& surface() { return surface_; }

    void onResized(const plat::Window& window, int width, int height) override;

private:
    void draw();
    plat::DrawingSurface surface_;
    int position_ = 0;
};

// The small modal window that downloads the upgrade archive, checks its signature, saves and
// unpacks it. Built by RunUpgrade; the download starts 100 ms after the window is shown and the
// window destroys itself at its end.
class rg_KorvaneZaiXianShengJiChuangKouLei : public ObjectBase, public plat::WindowListener {
public:
    static constexpr int DesignWidth = 600;
    static constexpr int DesignHeight = 74;
    static constexpr int ProgressBarId = 101;
    static constexpr int ProgressBarLeft = 17;
    static constexpr int ProgressBarDesignWidth = 563;
    static constexpr int StartTimerId = 102;
    static constexpr int DownloadTimeoutMs = 1'800'000;
    static constexpr int SignatureTimeoutMs = 60'000;
    // The archive is refused beyond the size its unpacking would refuse anyway.
    static constexpr uint64_t MaxArchiveBytes = uint64_t{1} << 30;
    // Appended to the archive's name while it arrives in the upgrade folder.
    static constexpr const char16_t* DownloadFileSuffix = u".rar.download";

    WideText downloadAddress;
    int32_t succeeded = 0;
    WideText upgradeFolderName = DefaultUpgradeFolderName;
    WideText productName = DefaultUpgradeProductName;
    int32_t state = 0;  // 0 idle or finished, 2 downloading, 4 saving and unpacking
    int32_t percent = 0;
    int64_t bytesAtLastUpdate = 0;
    int64_t tickAtLastUpdate = 0;
    WideText statusText;
    int64_t totalSize = 0;
    int32_t cancelled = 0;
    CriticalSection stateLock;

    // Where the program lives and how the key is found (from the upgrade context by default).
    WideText programFolder;
    WideText programFileName;
    const rg_KorvaneNeiCunPeiZhiJiLei* settings = nullptr;

    rg_KorvaneZaiXianShengJiChuangKouLei();
    ~rg_KorvaneZaiXianShengJiChuangKouLei() override;
    // The window, its lock and the progress bar's window are never copied; the values are.
    rg_KorvaneZaiXianShengJiChuangKouLei(const rg_KorvaneZaiXianShengJiChuangKouLei&) = delete;
    rg_KorvaneZaiXianShengJiChuangKouLei& operator=(const rg_KorvaneZaiXianShengJiChuangKouLei&) = delete;

    // The stream holds the progress bar's position and the start timer's interval first, then the
    // values above in their order.
    QUORELLA_HAND_WRITTEN_OBJECT(rg_KorvaneZaiXianShengJiChuangKouLei)

    // Creates the window (captioned, empty title), shows it modally without an owner and returns
    // once it is destroyed.
    void ShowModal();
    // Creates the window hidden, with its progress bar and start timer.
    bool Create();
    [[nodiscard]] const plat::Window& form() const { return form_; }
    [[nodiscard]] UpgradeProgressBar& progressBar() { return progressBar_; }

    // The libcurl transfer-information callback (runs on the transfer's thread).
    static int TransferInfo(void* window, curl_off_t totalDownload, curl_off_t downloadedNow,
                            curl_off_t totalUpload, curl_off_t uploadedNow);

    bool onClosing(const plat::Window& window) override;
    void onResized(const plat::Window& window, int width, int height) override;
    void onTimer(const plat::Window& window, int timerId) override;

private:
    auto values() {
        return std::tie(downloadAddress, succeeded, upgradeFolderName, productName, state, percent,
                        bytesAtLastUpdate, tickAtLastUpdate, statusText, totalSize, cancelled);
    }
    auto values() const {
        return std::tie(downloadAddress, succeeded, upgradeFolderName, productName, state, percent,
                        bytesAtLastUpdate, tickAtLastUpdate, statusText, totalSize, cancelled);
    }
    void copyValuesFrom(const rg_KorvaneZaiXianShengJiChuangKouLei& other);
    // The bar's width in a client area `clientWidth` wide: its design width, less where the form
    // had to be narrower than its design.
    [[nodiscard]] static int progressBarWidth(int clientWidth);
    void download();
    // Sets the title to the status text and the progress bar to the percent.
    void refresh();
    void setStateLocked(int32_t newState);
    void refuseSignature();
    // After a failed transfer: when the program's end cut it, ends the window without a word
    // and returns true.
    [[nodiscard]] bool endsQuietly();
    // The status and the box of an archive that cannot be stored at `path`.
    void reportUnsaved(const WideText& path);
    [[nodiscard]] bool verifyPumpingMessages(const UpgradePublicKey& key, const WideText& path,
                                             const ByteBuffer& signature);
    [[nodiscard]] bool unpack(const WideText& archivePath, const WideText& extractionFolder);
    plat::Window form_;
    UpgradeProgressBar progressBar_;
    plat::Timer startTimer_;
    int startTimerInterval_ = 100;
};

// The text shown when the archive could not be unpacked; the manual hint only without an edition.
[[nodiscard]] WideText UnpackFailureText(const WideText& editionName);
