/*
 * Picks the upgrade's Ed25519 public key and checks signatures with OpenSSL. The key comes from
 * the settings when that text holds anything but blanks, otherwise from the build, and must parse
 * as exactly 64 hex digits. The signature's address is derived from the archive's; a file is
 * checked by mapping it read-only and passing all its bytes to one verify call.
 */
#include "upgrade/upgrade_signature.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "settings/settings_file.h"
#include "util/file_basics.h"

#ifndef QUORELLA_UPGRADE_KEY
// A build without the define gets blank key text, which ParseUpgradeKey turns into no key.
#define QUORELLA_UPGRADE_KEY ""
#endif

namespace {

int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

bool isOnlyBlanks(const WideText& text) {
    for (char16_t c : text)
        if (!WideText::isBlank(c)) return false;
    return true;
}

}  // namespace

std::optional<UpgradePublicKey> ParseUpgradeKey(const WideText& text) {
    UpgradePublicKey key{};
    size_t digits = 0;
    for (char16_t c : text) {
        if (WideText::isBlank(c)) continue;
        const int value = hexValue(c);
        // A 65th digit or any non-hex, non-blank character ends the parse with no key, so an
        // over-long key is refused rather than cut short.
        if (value < 0 || digits >= key.size() * 2) return std::nullopt;
        // Each digit shifts its byte left by four: digits "a" then "3" give 0x0a, then 0xa3 in
        // key[0]; digit n lands in byte n/2.
        key[digits / 2] = static_cast<uint8_t>(key[digits / 2] << 4 | value);
        ++digits;
    }
    if (digits != key.size() * 2) return std::nullopt;
    return key;
}

WideText CompiledUpgradeKeyText() {
    const std::string_view compiled = QUORELLA_UPGRADE_KEY;
    // Each char is widened to one char16_t, which keeps ASCII hex digits as they are.
    return WideText(std::u16string(compiled.begin(), compiled.end()));
}

std::optional<UpgradePublicKey> ChooseUpgradeKey(const WideText& settingText, const WideText& compiledText) {
    // A setting of only blanks counts as absent; a malformed non-blank setting gives no key
    // instead of falling back to the compiled one.
    return ParseUpgradeKey(isOnlyBlanks(settingText) ? compiledText : settingText);
}

namespace {

WideText keySetting(const rg_KorvaneNeiCunPeiZhiJiLei* settings) {
    return settings ? settings->GetValue(UpgradeSettingsSection, UpgradeKeySetting, {}) : WideText();
}

}  // namespace

std::optional<UpgradePublicKey> ConfiguredUpgradeKey(const rg_KorvaneNeiCunPeiZhiJiLei* settings) {
    return ChooseUpgradeKey(keySetting(settings), CompiledUpgradeKeyText());
}

bool UpgradeKeyGiven(const rg_KorvaneNeiCunPeiZhiJiLei* settings) {
    return !isOnlyBlanks(keySetting(settings)) || !isOnlyBlanks(CompiledUpgradeKeyText());
}

WideText UpgradeSignatureAddress(const WideText& archiveAddress) {
    int end = archiveAddress.length();
    // The path ends at the earlier of the first "?" and the first "#". Example: "/p.rar?v=2#x"
    // gives "/p.rar.sig?v=2#x".
    for (const char16_t* mark : {u"?", u"#"}) {
        const int at = archiveAddress.indexOf(mark);
        if (at >= 0 && at < end) end = at;
    }
    return archiveAddress.left(end) + u".sig" + archiveAddress.mid(end);
}

bool VerifyUpgradeSignature(const UpgradePublicKey& key, std::string_view bytes, std::string_view signature) {
    // A signature of any other length is refused before a key object is made.
    if (signature.size() != UpgradeSignatureBytes) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> publicKey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), &EVP_PKEY_free);
    if (!publicKey) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, publicKey.get()) != 1)
        return false;
    // Ed25519 is one-shot: the whole message in one call.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                            bytes.size()) == 1;
}

bool VerifyUpgradeSignatureOfFile(const UpgradePublicKey& key, const WideText& path,
                                  std::string_view signature) {
    const int fd = ::open(ToFsPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    void* mapped = MAP_FAILED;
    // Only a non-empty regular file is mapped, since mmap of length 0 fails; anything else returns
    // false.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        mapped = ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED) return false;
    const auto size = static_cast<size_t>(info.st_size);
    ::madvise(mapped, size, MADV_SEQUENTIAL);
    const bool verified =
        VerifyUpgradeSignature(key, std::string_view(static_cast<const char*>(mapped), size), signature);
    ::munmap(mapped, size);
    return verified;
}
