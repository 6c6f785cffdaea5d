#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "util/wide_text.h"

class rg_KorvaneNeiCunPeiZhiJiLei;

// Upgrade archives are trusted only with a detached Ed25519 signature (RFC 8032, 64 raw bytes) over
// their exact bytes, checked against one public key.
using UpgradePublicKey = std::array<uint8_t, 32>;
inline constexpr size_t UpgradeSignatureBytes = 64;
// A signature file longer than this is refused as soon as that shows.
inline constexpr int64_t UpgradeSignatureMaxBytes = 512;
inline constexpr const char16_t* UpgradeSettingsSection = u"升级控制";
inline constexpr const char16_t* UpgradeKeySetting = u"签名公钥";

// 64 hex digits, blanks anywhere ignored; anything else gives no key.
[[nodiscard]] std::optional<UpgradePublicKey> ParseUpgradeKey(const WideText& text);
// The key compiled in from the build's QUORELLA_UPGRADE_KEY (empty unless a release sets it).
[[nodiscard]] WideText CompiledUpgradeKeyText();
// The settings' key when the setting holds anything but blanks, otherwise the compiled-in key.
// No key, or a malformed one where a key is given, refuses every upgrade.
[[nodiscard]] std::optional<UpgradePublicKey> ChooseUpgradeKey(const WideText& settingText,
                                                               const WideText& compiledText);
[[nodiscard]] std::optional<UpgradePublicKey> ConfiguredUpgradeKey(
    const rg_KorvaneNeiCunPeiZhiJiLei* settings);
// Whether the settings or the build give any key text at all (a malformed one included).
[[nodiscard]] bool UpgradeKeyGiven(const rg_KorvaneNeiCunPeiZhiJiLei* settings);

// The archive's address with ".sig" appended to its path (before any query or fragment).
[[nodiscard]] WideText UpgradeSignatureAddress(const WideText& archiveAddress);

// True only for a 64-byte signature that verifies the bytes under the key.
[[nodiscard]] bool VerifyUpgradeSignature(const UpgradePublicKey& key, std::string_view bytes,
                                          std::string_view signature);
// The same check over a file's exact bytes, mapped rather than read into memory; false for an
// empty or unreadable file.
[[nodiscard]] bool VerifyUpgradeSignatureOfFile(const UpgradePublicKey& key, const WideText& path,
                                                std::string_view signature);
