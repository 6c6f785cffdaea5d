// A relay address by name whose look-up the system's resolver holds (a name server that never
// answers): neither the client's end nor the next start may wait for it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netdb.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "relay/test_websocket_server.h"
#include "relay/websocket_client.h"
#include "support/time_factor.h"
#include "support/wait_for.h"
#include "util/text_codec.h"

namespace {

// The name whose look-up hangs until the test lets it go.
constexpr std::string_view HangingName = "hanging-name-server.test";

struct HeldLookUps {
    std::mutex mutex;
    std::condition_variable released;
    bool free = false;
    std::atomic<int> waiting{0};

    void wait() {
        ++waiting;
        std::unique_lock lock(mutex);
        released.wait(lock, [this] { return free; });
        --waiting;
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            free = true;
        }
        released.notify_all();
    }
};

HeldLookUps& Held() {
    static HeldLookUps* held = new HeldLookUps;  // outlives a look-up still held at the end
    return *held;
}

}  // namespace

// Looks the hanging name up forever (until released, then fails); every other name goes to the
// C library's own look-up.
extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** result) noexcept {
    if (node && std::string_view(node) == HangingName) {
        Held().wait();
        return EAI_AGAIN;
    }
    using LookUp = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    static const auto real = reinterpret_cast<LookUp>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    return real(node, service, hints, result);
}

namespace {

const WideText HangingAddress = FromUtf8("ws://" + std::string(HangingName) + ":1992/");

std::chrono::milliseconds Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

// Lets the held look-ups go when a test ends, passed or not.
struct ReleaseAtEnd {
    ~ReleaseAtEnd() { Held().release(); }
};

}  // namespace

// Stopped while the name is looked up, the connection ends as a failed connect at once, and the
// client goes without waiting for the look-up; so does a client whose connect ran out of time.
// The next start meanwhile opens its new connection at once.
TEST(WebSocketClientLookUp, AHeldLookUpHoldsNeitherTheEndNorTheNextStart) {
    const ReleaseAtEnd releaseAtEnd;
    std::mutex mutex;
    std::vector<int32_t> closed;
    std::atomic<int> opened{0};
    const auto handlers = [&] {
        return WebSocketClient::Handlers{[&] { ++opened; },
                                         [&](int32_t operation) {
                                             std::lock_guard lock(mutex);
                                             closed.push_back(operation);
                                         },
                                         {}};
    };
    const auto closedOps = [&] {
        std::lock_guard lock(mutex);
        return closed;
    };

    // Stopped during the look-up; the client goes.
    auto client = std::make_unique<WebSocketClient>(handlers());
    ASSERT_TRUE(client->start(HangingAddress));
    ASSERT_TRUE(WaitFor([] { return Held().waiting.load() >= 1; }));
    auto stopped = std::chrono::steady_clock::now();
    client->stop();
    EXPECT_EQ(client->state(), WebSocketClient::State::Stopped);
    EXPECT_EQ(closedOps(), std::vector<int32_t>{2});  // a failed connect
    client.reset();
    EXPECT_LT(Since(stopped).count(), test_support::ScaledMs(3'000));

    // The connect runs out of time during the look-up; the next start reaches a relay at once.
    const TestWebSocketServer echo;
    client = std::make_unique<WebSocketClient>(handlers());
    client->setHandshakeTimeoutMs(200);
    ASSERT_TRUE(client->start(HangingAddress));
    ASSERT_TRUE(WaitFor([&] { return closedOps().size() == 2u; }));
    EXPECT_EQ(closedOps()[1], 2);
    const auto restarted = std::chrono::steady_clock::now();
    ASSERT_TRUE(client->start(FromUtf8(echo.address())));
    EXPECT_LT(Since(restarted).count(), test_support::ScaledMs(1'000)) << "start() waited";
    ASSERT_TRUE(WaitFor([&] { return client->isStarted(); }));
    EXPECT_EQ(opened.load(), 1);
    stopped = std::chrono::steady_clock::now();
    client.reset();
    EXPECT_LT(Since(stopped).count(), test_support::ScaledMs(3'000));
    EXPECT_GE(Held().waiting.load(), 1) << "the look-ups were still held throughout";
}
