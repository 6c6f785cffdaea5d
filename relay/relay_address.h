#pragma once
#include <cstdint>

#include "settings/settings_file.h"
#include "util/wide_text.h"

constexpr int RelayServicePort = 1992;
// The maker's info file that names the relay host, under the maker's web host.
inline const WideText RelayInfoFileName = u"qxr.txt";
// The info file names one host; a body beyond this is no info file and fails the look-up.
constexpr uint64_t RelayInfoFileMaxBytes = 64 * 1024;

// The relay's port and the info file's address, for tests; set before the connection starts.
// A port of 0 and an empty address restore the built-in values.
void SetRelayTestOverride(int port, const WideText& infoFileAddress);
[[nodiscard]] int RelayPortInUse();
[[nodiscard]] WideText RelayInfoFileAddressInUse();

// How long the connection stays silent before it pings the relay, for tests that let a relay with
// a short idle limit wait; set before the connection starts. 0 restores the built-in value, which
// keeps a resting connection inside a 25 s idle limit on the way.
void SetRelayKeepAliveForTesting(int milliseconds);
[[nodiscard]] int RelayKeepAliveMsInUse();

// "ws://<RelayServerAddress>:<port in use>".
[[nodiscard]] WideText RelayUrl();

// Decides the relay host (RelayServerAddress): the stored setting first, then the maker's info
// file, at most three missed look-ups an hour; the built-in address when nothing else is known.
class RelayAddressResolver {
public:
    // True when a look-up found a host other than the one in use. `settings` (may be null) holds
    // the stored address and receives a found one.
    bool Resolve(rg_KorvaneNeiCunPeiZhiJiLei* settings);
    // Missed look-ups so far; 10 once one succeeded.
    [[nodiscard]] int32_t LookupCounter() const { return lookupCounter_; }

private:
    int32_t lookupCounter_ = 0;
    int64_t lookupTime_ = 0;
};
