#include "relay/websocket_client.h"

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "relay/test_websocket_server.h"
#include "support/wait_for.h"
#include "util/system_hooks.h"
#include "util/text_codec.h"

namespace {

// Records the client's events.
struct EventLog {
    std::mutex mutex;
    int opened = 0;
    std::vector<int32_t> closed;
    std::vector<ByteBuffer> messages;

    WebSocketClient::Handlers handlers() {
        return {[this] {
                    std::lock_guard lock(mutex);
                    ++opened;
                },
                [this](int32_t operation) {
                    std::lock_guard lock(mutex);
                    closed.push_back(operation);
                },
                [this](ByteBuffer message) {
                    std::lock_guard lock(mutex);
                    messages.push_back(std::move(message));
                }};
    }
    int openedCount() {
        std::lock_guard lock(mutex);
        return opened;
    }
    std::vector<int32_t> closedOps() {
        std::lock_guard lock(mutex);
        return closed;
    }
    size_t messageCount() {
        std::lock_guard lock(mutex);
        return messages.size();
    }
};

WideText Address(const std::string& text) {
    return FromUtf8(text);
}

// A message whose bytes tell their thread, sequence number and length, so a torn or mixed message
// shows.
ByteBuffer PatternMessage(int thread, int sequence) {
    const size_t length = 8 + static_cast<size_t>((thread * 7919 + sequence * 104729) % 70000);
    ByteBuffer message(length);
    message[0] = static_cast<uint8_t>(thread);
    message[1] = static_cast<uint8_t>(sequence & 0xFF);
    message[2] = static_cast<uint8_t>(sequence >> 8);
    for (size_t i = 3; i < length; ++i)
        message[i] = static_cast<uint8_t>((i * 31 + thread + sequence) & 0xFF);
    return message;
}

bool IsWholePattern(const ByteBuffer& message, int& thread, int& sequence) {
    if (message.size() < 8) return false;
    thread = message[0];
    sequence = message[1] | (message[2] << 8);
    return message == PatternMessage(thread, sequence);
}

}  // namespace

// Messages sent from several threads at once are each written whole, none lost or mixed.
TEST(WebSocketClient, ConcurrentSendsArriveWhole) {
    TestWebSocketServer server;
    EventLog log;
    WebSocketClient client(log.handlers());
    ASSERT_TRUE(client.start(Address(server.address())));
    ASSERT_TRUE(WaitFor([&] { return client.isStarted(); }));
    constexpr int Threads = 8;
    constexpr int PerThread = 100;
    std::vector<std::thread> senders;
    std::atomic<int> refused{0};
    for (int t = 0; t < Threads; ++t) {
        senders.emplace_back([&, t] {
            for (int i = 0; i < PerThread; ++i) {
                if (!client.send(PatternMessage(t, i))) ++refused;
            }
        });
    }
    for (auto& s : senders) s.join();
    EXPECT_EQ(refused.load(), 0);
    ASSERT_TRUE(WaitFor([&] { return log.messageCount() == Threads * PerThread; }, 20000))
        << log.messageCount();
    std::set<std::pair<int, int>> seen;
    std::lock_guard lock(log.mutex);
    for (const auto& message : log.messages) {
        int thread = 0;
        int sequence = 0;
        ASSERT_TRUE(IsWholePattern(message, thread, sequence));
        seen.insert({thread, sequence});
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(Threads * PerThread));
}

// Handlers may send at once (the version check goes out from the opened handler): no deadlock,
// the messages go out. Here each echo received sends the next message, ten in all.
TEST(WebSocketClient, SendFromOwnHandlers) {
    TestWebSocketServer server;
    EventLog log;
    WebSocketClient client;
    std::atomic<bool> sent{false};
    client.setHandlers({[&] { sent = client.send(ByteBuffer(std::string_view("0"))); },
                        {},
                        [&](ByteBuffer message) {
                            const int next = std::stoi(message.toString()) + 1;
                            if (next < 10) client.send(ByteBuffer(std::string_view(std::to_string(next))));
                            std::lock_guard lock(log.mutex);
                            log.messages.push_back(std::move(message));
                        }});
    ASSERT_TRUE(client.start(Address(server.address())));
    ASSERT_TRUE(WaitFor([&] { return log.messageCount() == 10; }));
    EXPECT_TRUE(sent.load());
    std::lock_guard lock(log.mutex);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(log.messages[i].toString(), std::to_string(i));
}

// How the connection ended decides what the relay connection does next: an orderly close before
// the upgrade is a refusal, after it a reconnect; anything else is a failure.
TEST(WebSocketClient, ClosedEventTellsHowTheConnectionEnded) {
    uint16_t closedPort = 0;
    {
        boost::asio::io_context ioc;
        boost::asio::ip::tcp::acceptor probe(ioc, {boost::asio::ip::make_address("127.0.0.1"), 0});
        closedPort = probe.local_endpoint().port();
    }
    struct Case {
        const char* name;
        TestWebSocketServer::Mode mode;
        bool useClosedPort;
        int expectedOpened;
        bool expectOrderly;
    };
    const Case cases[] = {
        {"refused before upgrade", TestWebSocketServer::Mode::RefuseBeforeUpgrade, false, 0, true},
        {"closed after open", TestWebSocketServer::Mode::CloseAfterOpen, false, 1, true},
        {"nothing listening", TestWebSocketServer::Mode::Echo, true, 0, false},
    };
    for (const auto& c : cases) {
        TestWebSocketServer server(c.mode);
        EventLog log;
        WebSocketClient client(log.handlers());
        const std::string address =
            c.useClosedPort ? "ws://127.0.0.1:" + std::to_string(closedPort) + "/" : server.address();
        ASSERT_TRUE(client.start(Address(address))) << c.name;
        ASSERT_TRUE(WaitFor([&] { return !log.closedOps().empty(); })) << c.name;
        EXPECT_EQ(log.openedCount(), c.expectedOpened) << c.name;
        const auto ops = log.closedOps();
        ASSERT_EQ(ops.size(), 1u) << c.name;
        if (c.expectOrderly) {
            EXPECT_EQ(ops[0], 5) << c.name;
        } else {
            EXPECT_NE(ops[0], 5) << c.name;
            EXPECT_NE(ops[0], 0) << c.name;
        }
        EXPECT_EQ(client.state(), WebSocketClient::State::Stopped) << c.name;
    }
}

TEST(WebSocketClient, StartStopAndRestart) {
    TestWebSocketServer server;
    EventLog log;
    WebSocketClient client(log.handlers());
    EXPECT_FALSE(client.send(ByteBuffer(std::string_view("x"))));
    ASSERT_TRUE(client.start(Address(server.address())));
    EXPECT_FALSE(client.start(Address(server.address())));
    ASSERT_TRUE(WaitFor([&] { return client.isStarted(); }));
    client.stop();
    EXPECT_EQ(client.state(), WebSocketClient::State::Stopped);
    EXPECT_EQ(log.closedOps(), std::vector<int32_t>{5});
    EXPECT_FALSE(client.send(ByteBuffer(std::string_view("x"))));

    ASSERT_TRUE(client.start(Address(server.address())));
    ASSERT_TRUE(WaitFor([&] { return client.isStarted(); }));
    EXPECT_TRUE(client.send(ByteBuffer(std::string_view("again"))));
    ASSERT_TRUE(WaitFor([&] { return log.messageCount() == 1; }));
    EXPECT_EQ(log.openedCount(), 2);
}

TEST(WebSocketClient, BadAddressesEndAsConnectFailures) {
    for (const char* address :
         {"http://127.0.0.1:1/", "ws://", "ws://host:port/", "ws://[::1/", "127.0.0.1:80"}) {
        EventLog log;
        WebSocketClient client(log.handlers());
        ASSERT_TRUE(client.start(Address(address))) << address;
        ASSERT_TRUE(WaitFor([&] { return !log.closedOps().empty(); })) << address;
        EXPECT_EQ(log.closedOps(), std::vector<int32_t>{2}) << address;
        EXPECT_EQ(log.openedCount(), 0);
    }
}

// A peer that accepts the connection but never answers the upgrade is given up after the limit.
TEST(WebSocketClient, HandshakeLimit) {
    boost::asio::io_context ioc;
    boost::asio::ip::tcp::acceptor silent(ioc, {boost::asio::ip::make_address("127.0.0.1"), 0});
    EventLog log;
    WebSocketClient client(log.handlers());
    client.setHandshakeTimeoutMs(200);
    ASSERT_TRUE(client.start(Address("ws://127.0.0.1:" + std::to_string(silent.local_endpoint().port()))));
    ASSERT_TRUE(WaitFor([&] { return !log.closedOps().empty(); }));
    EXPECT_EQ(log.closedOps(), std::vector<int32_t>{2});
}

// A start while the old network thread is still in its closed handler lets that handler return
// first; the messages pumped meanwhile may ask the client's state without deadlocking.
TEST(WebSocketClient, RestartWhileTheOldHandlerRunsAndThePumpAsksTheState) {
    TestWebSocketServer server(TestWebSocketServer::Mode::CloseAfterOpen);
    std::atomic<bool> inClosedHandler{false};
    std::atomic<int> opened{0};
    WebSocketClient client({[&] { ++opened; },
                            [&](int32_t) {
                                inClosedHandler = true;
                                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                                inClosedHandler = false;
                            },
                            {}});
    std::atomic<int> pumpedStates{0};
    hooks::SetPumpMessages([&] {
        (void)client.state();
        ++pumpedStates;
    });
    ASSERT_TRUE(client.start(Address(server.address())));
    ASSERT_TRUE(WaitFor([&] { return inClosedHandler.load(); }));
    EXPECT_EQ(client.state(), WebSocketClient::State::Stopped);
    std::atomic<bool> restarted{false};
    std::thread starter([&] { restarted = client.start(Address(server.address())); });
    const bool finished = WaitFor([&] { return restarted.load(); }, 5000);
    if (!finished) {
        // A deadlock: nothing left to do but end the process with a readable failure.
        ADD_FAILURE() << "start() did not return";
        std::_Exit(1);
    }
    starter.join();
    hooks::ResetAll();
    EXPECT_GT(pumpedStates.load(), 0);
    EXPECT_TRUE(WaitFor([&] { return opened.load() == 2; }));
    client.stop();
}

// A connection the peer drops without a close frame has ended: the next start waits neither for its
// network thread nor for what its stream still had scheduled (the keep-alive ping), and the new
// connection opens at once.
TEST(WebSocketClient, AnEndedConnectionNeverDelaysTheNext) {
    TestWebSocketServer dropping(TestWebSocketServer::Mode::DropAfterOpen);
    TestWebSocketServer echo;
    EventLog log;
    WebSocketClient client(log.handlers());
    client.setKeepAliveMs(60'000);
    ASSERT_TRUE(client.start(Address(dropping.address())));
    ASSERT_TRUE(WaitFor([&] { return log.closedOps().size() == 1u; }));
    EXPECT_EQ(log.closedOps()[0], 5);
    const auto restarted = std::chrono::steady_clock::now();
    ASSERT_TRUE(client.start(Address(echo.address())));
    ASSERT_TRUE(WaitFor([&] { return client.isStarted(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - restarted,
              std::chrono::milliseconds(test_support::ScaledMs(2'000)));
    EXPECT_EQ(log.openedCount(), 2);
}

// A peer that floods pings and never reads: the client's answers and its close frame find the way
// full. The stop still ends the connection within its bound, and the client goes without waiting
// for its network thread.
TEST(WebSocketClient, StopIsBoundedWhenThePeerNeverReads) {
    TestWebSocketServer server(TestWebSocketServer::Mode::FloodPings);
    EventLog log;
    auto client = std::make_unique<WebSocketClient>(log.handlers());
    ASSERT_TRUE(client->start(Address(server.address())));
    ASSERT_TRUE(WaitFor([&] { return client->isStarted(); }));
    // Time for the flood to fill the way both ways (a duration, not a deadline).
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto stopped = std::chrono::steady_clock::now();
    client->stop();
    EXPECT_EQ(client->state(), WebSocketClient::State::Stopped);
    EXPECT_EQ(log.closedOps(), std::vector<int32_t>{5});
    client.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - stopped,
              std::chrono::milliseconds(test_support::ScaledMs(4'000)));
}

// The client goes while a closed handler of its connection still runs, longer than a stop waits:
// it lets the handler return (the handler reaches its owner, which goes next), and calls none after.
TEST(WebSocketClient, GoesAfterItsRunningHandlerAndCallsNoneAfter) {
    TestWebSocketServer server(TestWebSocketServer::Mode::CloseAfterOpen);
    // On the heap: a handler touching it after its owner went shows under the address sanitizer.
    auto owner = std::make_unique<std::atomic<int>>(0);
    std::atomic<bool> inClosedHandler{false};
    auto client = std::make_unique<WebSocketClient>(
        WebSocketClient::Handlers{[counter = owner.get()] { ++*counter; },
                                  [&inClosedHandler, counter = owner.get()](int32_t) {
                                      inClosedHandler = true;
                                      // A duration past the stop's own bound (about two seconds), not a
                                      // deadline.
                                      std::this_thread::sleep_for(std::chrono::milliseconds(2'500));
                                      ++*counter;
                                  },
                                  {}});
    ASSERT_TRUE(client->start(Address(server.address())));
    ASSERT_TRUE(WaitFor([&] { return inClosedHandler.load(); }));
    client.reset();
    EXPECT_EQ(owner->load(), 2);
    owner.reset();
}
