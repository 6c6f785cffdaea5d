// The look-up of the relay's host in the maker's info file against a hostile web host: redirect
// loops and chains, endless and oversized bodies.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "relay/relay_address.h"
#include "support/hostile_web_host.h"
#include "support/loopback_http_server.h"
#include "support/memory_watch.h"
#include "support/time_factor.h"
#include "util/globals.h"
#include "util/text_codec.h"
#include "web/http_client.h"

namespace {

using test_support::LoopbackHttpServer;

constexpr const char16_t* HostInUse = u"127.0.0.9";

class InfoFileLimits : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(HttpGlobalInit()); }
    void SetUp() override { RelayServerAddress = HostInUse; }
    void TearDown() override {
        SetRelayTestOverride(0, {});
        RelayServerAddress.clear();
    }
};

// Each hostile answer ends the look-up at once as a missed one: the host in use stays, the web host
// got one round of requests (as many as the redirect limit lets through, or one) and the body
// beyond the limit was never held. Where a client without limits would read a host, the host named
// is another.
TEST_F(InfoFileLimits, HostileAnswersAreMissedLookups) {
    const auto content = [](const std::string&) { return std::string("qxr:127.0.0.66"); };
    for (const test_support::HostileCase& c : test_support::HostileCases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer host(test_support::HostileHandler(c.answer, test_support::RedirectLimit, content));
        SetRelayTestOverride(0, FromUtf8(host.url("/qxr.txt")));
        RelayServerAddress = HostInUse;
        const test_support::MemoryWatch memory(test_support::ResidentBytes() + (int64_t{1} << 30));
        RelayAddressResolver resolver;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(resolver.Resolve(nullptr));
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(RelayServerAddress, WideText(HostInUse));
        EXPECT_EQ(resolver.LookupCounter(), 1);
        EXPECT_EQ(host.requestCount(), c.requestsPerAddress());
        EXPECT_LT(memory.growth(), int64_t{16} << 20);
        // At once: far within the look-up's time-out of a minute.
        EXPECT_LT(elapsed, std::chrono::milliseconds(test_support::ScaledMs(10'000)));
    }
}

// An info file as long as the limit still names its host; one byte more is no info file.
TEST_F(InfoFileLimits, AFileAtTheLimitIsRead) {
    for (const uint64_t bytes : {RelayInfoFileMaxBytes, RelayInfoFileMaxBytes + 1}) {
        SCOPED_TRACE(bytes);
        const std::string file = "qxr:127.0.0.66" + std::string(bytes - 14, ' ');
        LoopbackHttpServer host([&file](const test_support::ReceivedRequest&, int) {
            return test_support::ServerReply::text(file);
        });
        SetRelayTestOverride(0, FromUtf8(host.url("/qxr.txt")));
        RelayServerAddress = HostInUse;
        RelayAddressResolver resolver;
        const bool read = bytes <= RelayInfoFileMaxBytes;
        EXPECT_EQ(resolver.Resolve(nullptr), read);
        EXPECT_EQ(RelayServerAddress, WideText(read ? u"127.0.0.66" : HostInUse));
        EXPECT_EQ(resolver.LookupCounter(), read ? 10 : 1);
        EXPECT_EQ(host.requestCount(), 1);
    }
}

}  // namespace
