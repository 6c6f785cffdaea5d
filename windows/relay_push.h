#pragma once
#include <cstdint>

#include "util/wide_text.h"

// The program's own version number; a version push is acted on only above it.
constexpr int32_t OwnVersionNumber = 11;
inline const WideText OwnVersionNumberText = u"11";
// The name the upgrade shows and ends other copies by.
inline const WideText UpgradeProductName = u"Quorella";

// Settings of the forced upgrade: the own version number while a forced upgrade to a newer
// version has been begun and not yet found failed, else empty.
inline const WideText UpgradeControlSection = u"升级控制";
inline const WideText ForcedUpgradeVersionKey = u"上次强制升级的当前版本";

// The texts of the upgrade offer.
inline const WideText MissingUpgradeAddressText =
    u"已有新版本，但是服务器没有给出升级地址，请手动去软件主页下载新版本，直接解压覆盖！";
inline const WideText UpgradeOfferText = u"已有新版本，是否立即升级？";
inline const WideText UpgradeNotesHeading = u"\r\n\r\n新版本说明：";
inline const WideText ForcedUpgradeFailedText =
    u"上次自动升级失败，请点击确定后，手动去软件主页下载新版本解压覆盖旧版本";

// Pushed text shown in a box (the release notes) is cut after this many characters and ends with
// the mark: a few thousand are readable, and a megabyte would keep the box's layout busy for minutes.
constexpr int PushedTextShownChars = 3000;
inline const WideText PushedTextCutMark = u"……";
[[nodiscard]] WideText ShownPushedText(const WideText& text);
