/*
 * Checks that an in-process RelayService lives through malformed frames, text messages, oversized
 * messages, silent or half-upgraded clients, abandoned replies, a thousand connections at once and
 * a deny list. Each test starts the service through the fixture, with its own configuration or
 * backends where needed. It then drives the service with FrameClient or raw Boost sockets. Most
 * tests end with expectServing, which shows that a fresh client still gets an answer. The
 * recording file in the fixture's temporary folder lets the bad-frame test count what the service
 * logged.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <boost/beast/websocket.hpp>
#include <fstream>
#include <nlohmann/json.hpp>

#include "server/backend.h"
#include "server/relay_test_support.h"
#include "util/globals.h"

namespace {

class SlowTextBackend : public TextBackend {
public:
    // Sleeps 200 ms before answering, so a client can leave while its job is still running.
    AnswerOutcome generate(const TextJob&) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return {u"late", {}};
    }
};

class RelayRobustnessTest : public ::testing::Test {
protected:
    // Uses the given backends when supplied, or else builds them from the configuration. Every
    // frame is recorded to recordPath.
    void startService(RelayConfig config = TestConfig(), std::optional<BackendSet> backends = std::nullopt) {
        service = std::make_unique<RelayService>(
            config, backends ? *backends : BackendRegistry().build(config), RelayServiceOptions{recordPath});
        service->start();
    }

    // The service still answers a fresh client.
    void expectServing() {
        FrameClient probe;
        ASSERT_TRUE(probe.connect(service->relayPort()));
        ASSERT_TRUE(probe.send(99999999, RelayTextCommand, 1, TextPayload(u"还在吗", 0)));
        const auto answer = probe.waitAnswer(99999999);
        ASSERT_TRUE(answer);
        EXPECT_FALSE(answer->answer.isEmpty());
    }

    TempFolder folder;
    std::string recordPath = folder.file("frames.jsonl");
    std::unique_ptr<RelayService> service;
};

ByteBuffer Utf16Bytes(const std::u16string& text) {
    return ByteBuffer(std::u16string_view(text));
}

}  // namespace

// Malformed frames are ignored or answered with a message; none stops the connection, and no
// reply ever starts with a push type.
TEST_F(RelayRobustnessTest, BadFramesAreSurvived) {
    startService();
    FrameClient client;
    ASSERT_TRUE(client.connect(service->relayPort()));
    const ByteBuffer full = EncodeRequestFrame({123456789, RelayTextCommand, 1, TextPayload(u"x", 0)});
    // Sends every prefix of a valid frame from 0 to 19 bytes. Each must be recorded as "short" and
    // get no reply.
    for (size_t size = 0; size < 20; ++size) ASSERT_TRUE(client.sendRaw(full.mid(0, static_cast<int>(size))));
    // Commands are numbered upwards from 1: -1 is no command now or later.
    ASSERT_TRUE(client.send(20000001, -1, 1, TextPayload(u"unknown command", 0)));
    ASSERT_TRUE(client.send(RelayNoticePush, RelayTextCommand, 1, TextPayload(u"id two", 0)));
    ASSERT_TRUE(client.send(RelayVersionPush, RelayTextCommand, 1, TextPayload(u"id seven", 0)));
    // An unknown command is answered, but not under a push id.
    ASSERT_TRUE(client.send(RelayVersionPush, -1, 1, TextPayload(u"unknown, id seven", 0)));

    struct Answered {
        int64_t id;
        ByteBuffer payload;
        bool expectAnswer;
    };
    ByteBuffer oddLength = TextPayload(u"odd", 0);
    // One extra byte leaves the payload an odd length, not whole UTF-16 units, yet the table
    // expects an answer for it.
    oddLength.push_back(0x41);
    std::u16string lone = u"a";
    // An unpaired high surrogate between "a" and "b"; the table expects it to be answered all the
    // same.
    lone.push_back(static_cast<char16_t>(0xD800));
    lone += u"b";
    // expectAnswer true means answer text and an empty message; false means a message and no
    // answer text. Model numbers 24 and -1 are both expected to be refused.
    const Answered answered[] = {
        {20000002, Utf16Bytes(u"no separators at all"), false},
        {20000003, TextPayload(lone, 0), true},
        {20000004, oddLength, true},
        {20000005, Utf16Bytes(std::u16string(1, static_cast<char16_t>(0xDC00))), false},
        {20000006, TextPayload(u"bad model", 24), false},
        {20000007, TextPayload(u"bad model", -1), false},
        {20000008, ByteBuffer(), false},
    };
    for (const auto& a : answered) ASSERT_TRUE(client.send(a.id, RelayTextCommand, 1, a.payload));
    for (const auto& a : answered) {
        const auto answer = client.waitAnswer(a.id);
        ASSERT_TRUE(answer) << a.id;
        EXPECT_EQ(!answer->answer.isEmpty(), a.expectAnswer) << a.id;
        EXPECT_EQ(answer->message.isEmpty(), a.expectAnswer) << a.id;
    }
    const auto unknown = client.waitAnswer(20000001);
    ASSERT_TRUE(unknown);
    EXPECT_FALSE(unknown->message.isEmpty());
    EXPECT_TRUE(client.pushes().empty());
    // The seven table entries plus the unknown command at 20000001. The three push-id frames get
    // no reply.
    EXPECT_EQ(client.replyCount(), std::size(answered) + 1);
    EXPECT_TRUE(client.socket().isStarted());

    // Every frame is recorded, the short ones and the dropped push ids included.
    std::ifstream in(recordPath);
    std::string line;
    int shortFrames = 0;
    int pushIds = 0;
    int lines = 0;
    while (std::getline(in, line)) {
        const auto json = nlohmann::json::parse(line);
        ++lines;
        if (json.value("note", "") == "short") ++shortFrames;
        if (json.value("note", "") == "push id") ++pushIds;
    }
    EXPECT_EQ(shortFrames, 20);
    EXPECT_EQ(pushIds, 3);
    // 20 prefixes, the four single sends before the table, and the seven table entries, one line
    // each.
    EXPECT_EQ(lines, 20 + 4 + static_cast<int>(std::size(answered)));
}

// Text messages are not frames: only binary messages are read. (Text must still be valid UTF-8,
// as WebSocket requires, or the connection fails.)
TEST_F(RelayRobustnessTest, TextMessagesAreIgnored) {
    startService();
    namespace beast = boost::beast;
    boost::asio::io_context ioc;
    beast::websocket::stream<beast::tcp_stream> ws(ioc);
    beast::get_lowest_layer(ws).connect({boost::asio::ip::make_address("127.0.0.1"), service->relayPort()});
    ws.handshake("127.0.0.1", "/");
    ws.text(true);
    // Over 20 bytes, so if it were read as a frame it could carry a request. The first reply must
    // therefore come from the binary frame.
    const std::string text = "01234567890123456789 a text message of more than twenty bytes";
    ws.write(boost::asio::buffer(text));
    ws.binary(true);
    const ByteBuffer binary =
        EncodeRequestFrame({31000002, RelayTextCommand, 1, TextPayload(u"as binary", 0)});
    ws.write(boost::asio::buffer(binary.data(), binary.size()));
    beast::flat_buffer buffer;
    ws.read(buffer);
    const auto data = buffer.cdata();
    // The reply's first 8 bytes, little-endian, hold the request id.
    EXPECT_EQ(ReadInt64Le(static_cast<const uint8_t*>(data.data()), data.size(), 0), 31000002);
}

// A message over the limit ends that connection only.
TEST_F(RelayRobustnessTest, OversizedFrameClosesOnlyThatConnection) {
    startService();
    FrameClient other;
    ASSERT_TRUE(other.connect(service->relayPort()));
    FrameClient big;
    ASSERT_TRUE(big.connect(service->relayPort()));
    // 70 MiB, which the test expects to be over the relay's message limit.
    ByteBuffer payload(70u * 1024 * 1024, 0x41);
    ASSERT_TRUE(big.send(32000001, RelayTextCommand, 1, payload));
    ASSERT_TRUE(WaitFor([&] { return !big.closedOps().empty(); }, 20000));
    EXPECT_FALSE(big.waitReply(32000001, 10));
    ASSERT_TRUE(other.send(32000002, RelayTextCommand, 1, TextPayload(u"still here", 0)));
    EXPECT_TRUE(other.waitAnswer(32000002));
    expectServing();
}

// Clients that connect and say nothing, or stop halfway through the upgrade, hold no one up.
TEST_F(RelayRobustnessTest, SilentClientsDoNotBlockOthers) {
    startService();
    boost::asio::io_context ioc;
    boost::asio::ip::tcp::socket silent(ioc);
    silent.connect({boost::asio::ip::make_address("127.0.0.1"), service->relayPort()});
    boost::asio::ip::tcp::socket halfway(ioc);
    halfway.connect({boost::asio::ip::make_address("127.0.0.1"), service->relayPort()});
    // The headers lack the closing blank line, so the upgrade never completes.
    const std::string partial = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n";
    boost::asio::write(halfway, boost::asio::buffer(partial));
    expectServing();
}

// A reply that is ready after its client left is dropped; the service goes on.
TEST_F(RelayRobustnessTest, ReplyAfterDisconnectIsDropped) {
    RelayConfig config = TestConfig();
    BackendSet backends = BackendRegistry().build(config);
    // Model 5 is the slow backend, and the request below names model 5.
    backends.models[5] = std::make_shared<SlowTextBackend>();
    startService(config, backends);
    {
        FrameClient leaving;
        ASSERT_TRUE(leaving.connect(service->relayPort()));
        ASSERT_TRUE(leaving.send(33000001, RelayTextCommand, 1, TextPayload(u"slow", 5)));
        // Waits until the frame has arrived, so the client leaves after its job has started.
        ASSERT_TRUE(WaitFor([&] { return service->stats().framesReceived.load() == 1; }));
        leaving.socket().stop();
    }
    ASSERT_TRUE(WaitFor([&] { return service->stats().repliesDropped.load() == 1; }));
    EXPECT_EQ(service->stats().repliesSent.load(), 0u);
    expectServing();
}

// A thousand connections opened and dropped at once, some mid-upgrade and some with a reset.
TEST_F(RelayRobustnessTest, ThousandConnectionsOpenedAndDropped) {
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    // Raises the soft descriptor limit toward 4096. The 1000 client sockets and the service's 1000
    // accepted ones share this process, so anything under 2100 is skipped.
    if (limit.rlim_cur < 4096) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 4096);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur < 2100) GTEST_SKIP() << "not enough file descriptors";
    startService();
    boost::asio::io_context ioc;
    std::vector<std::unique_ptr<boost::asio::ip::tcp::socket>> sockets;
    const std::string upgrade =
        "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    for (int i = 0; i < 1000; ++i) {
        auto socket = std::make_unique<boost::asio::ip::tcp::socket>(ioc);
        socket->connect({boost::asio::ip::make_address("127.0.0.1"), service->relayPort()});
        // Half send a full upgrade request; the other half say nothing.
        if (i % 2 == 0) boost::asio::write(*socket, boost::asio::buffer(upgrade));
        sockets.push_back(std::move(socket));
    }
    ASSERT_TRUE(WaitFor([&] { return service->openConnections() == 1000; }, 10000))
        << service->openConnections();
    for (size_t i = 0; i < sockets.size(); ++i) {
        // Every third socket lingers with a zero timeout, so its close sends a reset instead of an
        // orderly shutdown.
        if (i % 3 == 0) sockets[i]->set_option(boost::asio::socket_base::linger(true, 0));
        sockets[i]->close();
    }
    sockets.clear();
    ASSERT_TRUE(WaitFor([&] { return service->openConnections() == 0; }, 10000))
        << service->openConnections();
    expectServing();
}

// A denied address is closed in order before the upgrade, which the client reports as closed(5)
// without an open.
TEST_F(RelayRobustnessTest, DenyListRefusesBeforeUpgrade) {
    RelayConfig config = TestConfig();
    config.denyList = {"10.0.0.0/8", "127.0.0.0/8"};
    startService(config);
    FrameClient refused;
    EXPECT_FALSE(refused.connect(service->relayPort()));
    EXPECT_FALSE(refused.opened());
    EXPECT_EQ(refused.closedOps(), std::vector<int32_t>{5});
    EXPECT_EQ(service->stats().connectionsRefused.load(), 1u);
}
