/*
 * Holds the relay's address, port and keep-alive values. The test overrides sit behind one mutex,
 * RelayUrl joins the resolved host with the port in use, and RelayAddressResolver fills
 * RelayServerAddress from the stored setting, the maker's info file or the built-in default,
 * storing any host the file names.
 */
#include "relay/relay_address.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "settings/typed_settings.h"
#include "util/date_time.h"
#include "util/globals.h"
#include "util/text_codec.h"
#include "util/text_helpers.h"
#include "web/http_client.h"

namespace {

const WideText SettingsSection = u"主界面";
const WideText AddressKey = u"服务器地址";
constexpr int InfoFileTimeoutMs = 60'000;
constexpr int64_t LookupIntervalSeconds = 3'600;
// Pings go out after this long without a byte from the relay, so a relay or proxy on the way that
// ends connections idle for 25 s never ends a resting one.
constexpr int KeepAliveMs = 15'000;

// Guards the three overrides below. Each one, when zero or empty, means the built-in value is
// used.
std::mutex overrideLock;
int overridePort = 0;
WideText overrideInfoAddress;
int overrideKeepAliveMs = 0;

// Settings values hold no line breaks; the typed store keeps "\r\n" as U+001E.
WideText ReadAddressSetting(rg_KorvaneNeiCunPeiZhiJiLei* settings, const WideText& fallback) {
    if (!settings) return fallback;
    if (auto* typed = dynamic_cast<rg_KorvanePeiZhiLei*>(settings)) {
        typed->CurrentSection = SettingsSection;
        return typed->GetText(AddressKey, fallback);
    }
    // Untyped stores give back the U+001E form, so it is turned back into line breaks here.
    WideText value = settings->GetValue(SettingsSection, AddressKey, fallback);
    value.replaceText(u"\x1E", u"\r\n");
    return value;
}

// Saves the settings after every store, so a found host persists at once.
void StoreAddressSetting(rg_KorvaneNeiCunPeiZhiJiLei* settings, const WideText& address) {
    if (!settings) return;
    if (auto* typed = dynamic_cast<rg_KorvanePeiZhiLei*>(settings)) {
        typed->CurrentSection = SettingsSection;
        typed->SetText(AddressKey, address);
    } else {
        WideText value = address;
        value.replaceText(u"\r\n", u"\x1E");
        settings->SetValue(SettingsSection, AddressKey, value);
    }
    settings->Save();
}

}  // namespace

void SetRelayTestOverride(int port, const WideText& infoFileAddress) {
    std::lock_guard lock(overrideLock);
    overridePort = port;
    overrideInfoAddress = infoFileAddress;
}

int RelayPortInUse() {
    std::lock_guard lock(overrideLock);
    return overridePort > 0 ? overridePort : RelayServicePort;
}

WideText RelayInfoFileAddressInUse() {
    std::lock_guard lock(overrideLock);
    return overrideInfoAddress.isEmpty() ? MakerWebHostAddress + RelayInfoFileName : overrideInfoAddress;
}

void SetRelayKeepAliveForTesting(int milliseconds) {
    std::lock_guard lock(overrideLock);
    overrideKeepAliveMs = milliseconds;
}

int RelayKeepAliveMsInUse() {
    std::lock_guard lock(overrideLock);
    return overrideKeepAliveMs > 0 ? overrideKeepAliveMs : KeepAliveMs;
}

WideText RelayUrl() {
    return u"ws://" + RelayServerAddress + u":" + WideText::number(RelayPortInUse());
}

bool RelayAddressResolver::Resolve(rg_KorvaneNeiCunPeiZhiJiLei* settings) {
    // Before any look-up, the stored setting (or the default when there is none) is tried, and a
    // non-empty result returns true without a look-up.
    if (RelayServerAddress.isEmpty()) {
        RelayServerAddress = ReadAddressSetting(settings, DefaultRelayServerAddress);
        if (!RelayServerAddress.isEmpty()) return true;
    }
    const int64_t now = DateTimeToUnixSeconds(NowAsDateTime());
    // A look-up is skipped only when the counter is at least 3 (three misses, or a success, which
    // sets 10) and the last attempt was within an hour. After a third miss at t=0, for example,
    // the next look-up waits until t=3601.
    const bool recent = lookupTime_ == 0 || now - lookupTime_ <= LookupIntervalSeconds;
    if (!(lookupCounter_ >= 3 && recent)) {
        lookupTime_ = now;
        rg_KorvaneWangYeFangWenLei http;
        http.SetMaxBodyBytes(RelayInfoFileMaxBytes);
        ByteBuffer body =
            http.Fetch(RelayInfoFileAddressInUse(), std::nullopt, -1, InfoFileTimeoutMs, {}, {}, u"-1");
        // The body ends at its first zero byte.
        if (const auto zero = std::find(body.begin(), body.end(), uint8_t{0}); zero != body.end())
            body.erase(zero, body.end());
        const WideText text =
            FromUtf8(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
        if (text.contains(u"qxr:")) {
            const WideText old = RelayServerAddress;
            int32_t position = 0;
            // A line break after the host is not part of it.
            RelayServerAddress = TextBetween(text, u"qxr:", {}, position, false, true).trimmed();
            // The found host is stored even when it is empty; only the in-memory address then
            // falls back to the default.
            StoreAddressSetting(settings, RelayServerAddress);
            lookupCounter_ = 10;
            if (RelayServerAddress.isEmpty()) RelayServerAddress = DefaultRelayServerAddress;
            // True only when the host differs from the one in use before the look-up.
            return RelayServerAddress != old;
        }
        // A failed fetch, or a body without the marker, counts as one miss.
        ++lookupCounter_;
    }
    if (RelayServerAddress.isEmpty()) RelayServerAddress = DefaultRelayServerAddress;
    return false;
}
