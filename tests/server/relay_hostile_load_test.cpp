// The relay under hostile load: every attack leaves the process alive, its memory bounded, and a
// normal client answered.
#include <gtest/gtest.h>

#include <boost/beast/websocket.hpp>
#include <fstream>
#include <random>

#include "server/backend.h"
#include "server/offline_backend.h"
#include "server/relay_test_support.h"
#include "support/relay_child.h"
#include "util/globals.h"

namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;

const WideText S = FieldSeparator;

// A normal client gets a correct answer.
void ExpectServing(uint16_t port) {
    FrameClient probe;
    ASSERT_TRUE(probe.connect(port));
    ASSERT_TRUE(probe.send(99999999, RelayTextCommand, 1, TextPayload(u"还在吗", 0)));
    const auto answer = probe.waitAnswer(99999999);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->answer.startsWith(OfflineMark));
    EXPECT_TRUE(answer->message.isEmpty());
}

// A blocking WebSocket client that writes and never reads unless told to.
class RawWebSocket {
public:
    explicit RawWebSocket(uint16_t port) : ws_(ioc_) {
        beast::get_lowest_layer(ws_).connect({boost::asio::ip::make_address("127.0.0.1"), port});
        ws_.handshake("127.0.0.1", "/");
        ws_.binary(true);
        ws_.auto_fragment(false);
        ws_.write_buffer_bytes(1024 * 1024);
    }
    bool write(const ByteBuffer& frame) {
        beast::error_code ec;
        ws_.write(boost::asio::buffer(frame.data(), frame.size()), ec);
        return !ec;
    }
    std::optional<ByteBuffer> read() {
        beast::flat_buffer buffer;
        beast::error_code ec;
        ws_.read(buffer, ec);
        if (ec) return std::nullopt;
        const auto data = buffer.cdata();
        return ByteBuffer(data.data(), data.size());
    }

private:
    boost::asio::io_context ioc_;
    websocket::stream<beast::tcp_stream> ws_;
};

WideText NestedHalves(int depth) {
    const WideText head = S.left(4);
    const WideText tail = S.mid(4);
    WideText text;
    for (int i = 0; i < depth; ++i) text += head;
    text += S;
    for (int i = 0; i < depth; ++i) text += tail;
    return text;
}

std::string WriteConfig(const TempFolder& folder, const std::string& extra) {
    const std::string path = folder.file("relay.json");
    std::ofstream(path) << R"({"relayPort": 0, "httpPort": 0, "ioThreads": 2)" << extra << "}";
    return path;
}

class CountingPictureBackend : public PictureBackend {
public:
    PictureOutcome generate(const PictureJob& job) override {
        ++renders;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return {u"http://pictures.test/" + job.fields.text, {}, "png", {}};
    }
    std::atomic<int> renders{0};
};

class SlowTextBackend : public TextBackend {
public:
    AnswerOutcome generate(const TextJob&) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        return {u"late but here", {}};
    }
};

}  // namespace

// Index fields that are not plain in-range numbers get the error reply naming the text as it
// came; "-1" is the workbench's "no choice" for the engine and means the first one.
TEST(RelayHostileLoad, BadIndexesAreNamedAsReceived) {
    RelayConfig config = TestConfig();
    RelayService service(config, BackendRegistry().build(config));
    service.start();
    FrameClient client;
    ASSERT_TRUE(client.connect(service.relayPort()));
    const WideText fields[] = {u"4294967299",           u"abc", u"３", u"1e1", u"", u" 3", u"-2",
                               u"12345678901234567890", u"24",  u"-1"};
    int64_t id = 41000000;
    for (const auto& field : fields) {
        const WideText text = u"提问" + S + u"系统" + S + S + S + field + S;
        ASSERT_TRUE(client.send(++id, RelayTextCommand, 1, ByteBuffer(std::u16string_view(text))));
        const auto answer = client.waitAnswer(id);
        ASSERT_TRUE(answer) << ToUtf8(field);
        EXPECT_TRUE(answer->answer.isEmpty());
        EXPECT_EQ(answer->message, u"没有序号为 " + field + u" 的模型");

        const ByteBuffer bytes = PicturePayload(u"山水", 0);
        WideText picture = DecodeFrameText(bytes.data(), bytes.size());
        picture.replaceText(u"山水" + S + u"0" + S, u"山水" + S + field + S, 1);
        ASSERT_TRUE(client.send(++id, RelayPictureCommand, 1, ByteBuffer(std::u16string_view(picture))));
        const auto reply = client.waitAnswer(id);
        ASSERT_TRUE(reply) << ToUtf8(field);
        if (field == u"-1") {
            EXPECT_NE(reply->answer.indexOf(u"/pictures/"), -1);
            EXPECT_TRUE(reply->message.isEmpty());
        } else {
            EXPECT_TRUE(reply->answer.isEmpty());
            EXPECT_EQ(reply->message, u"没有序号为 " + field + u" 的配图引擎");
        }
    }
}

// Prompts of deeply nested separator halves are cleaned in one pass each; while eight of them
// are answered, another client is answered too, and no reply carries a second separator.
TEST(RelayHostileLoad, NestedSeparatorPromptsDoNotStallOthers) {
    RelayConfig config = TestConfig();
    RelayService service(config, BackendRegistry().build(config));
    service.start();
    FrameClient attacker;
    ASSERT_TRUE(attacker.connect(service.relayPort()));
    const ByteBuffer payload =
        TextPayload(u"问" + NestedHalves(48000) + u"题", 0, u"在用户提问时，请直接回答。");
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(attacker.send(42000000 + i, RelayTextCommand, 1, payload));
    ExpectServing(service.relayPort());
    for (int i = 0; i < 8; ++i) {
        const auto reply = attacker.waitReply(42000000 + i, 20000);
        ASSERT_TRUE(reply) << i;
        const WideText body = DecodeFrameText(reply->data() + 8, reply->size() - 8);
        EXPECT_EQ(body.indexOf(S), -1);
        EXPECT_NE(body.indexOf(u"你的提问是：问题。"), -1);
    }
    ExpectServing(service.relayPort());
}

// A client that sends large requests and never reads: the relay stops reading from it once its
// unsent replies reach the limit, keeps its memory, closes it at the idle limit, and serves
// others all along.
TEST(RelayHostileLoad, NonReadingClientIsHeldBackAndClosed) {
    TempFolder folder;
    // The default worker count: every worker may be answering this client when its replies pile up.
    test_support::RelayChild relay(WriteConfig(folder, R"(, "workerThreads": 32, "idleTimeoutSeconds": 2)"));
    ASSERT_TRUE(relay.running());
    ExpectServing(relay.relayPort());
    const double startMiB = relay.residentMiB();

    const WideText title(100000, u'题');
    const ByteBuffer payload =
        TextPayload(u"基于您的角色身份，请帮我根据原标题，拟定5个新标题。原标题是：" + title, 0);
    RawWebSocket greedy(relay.relayPort());
    std::atomic<int> written{0};
    std::atomic<bool> failed{false};
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 250; ++i) {
            if (!greedy.write(EncodeRequestFrame({43000000 + i, RelayTextCommand, 1, payload}))) {
                failed = true;
                break;
            }
            ++written;
        }
        done = true;
    });
    ExpectServing(relay.relayPort());
    ASSERT_TRUE(WaitFor([&] { return done.load(); }, 30000));
    writer.join();
    EXPECT_TRUE(failed.load()) << "the relay took all " << written.load() << " requests";
    EXPECT_LT(written.load(), 250);
    EXPECT_LT(relay.peakMiB() - startMiB, 64.0);
    EXPECT_TRUE(relay.alive());
    ExpectServing(relay.relayPort());
}

// Four frames of 60 MiB at once, with and without recording: the relay's peak stays bounded and
// it gives the memory back once they are answered.
void SendFourLargeFrames(bool record) {
    const ByteBuffer frame =
        EncodeRequestFrame({44000000, RelayTextCommand, 1, TextPayload(WideText(30 * 1024 * 1024, u'x'), 0)});
    TempFolder folder;
    test_support::RelayChild relay(WriteConfig(folder, ""), record ? folder.file("frames.jsonl") : "");
    ASSERT_TRUE(relay.running());
    ExpectServing(relay.relayPort());
    const double startMiB = relay.residentMiB();
    std::vector<std::thread> senders;
    std::atomic<int> answered{0};
    for (int i = 0; i < 4; ++i) {
        senders.emplace_back([&] {
            RawWebSocket client(relay.relayPort());
            if (!client.write(frame)) return;
            const auto reply = client.read();
            if (!reply) return;
            const RelayAnswer answer = DecodeAnswerReply(reply->data(), reply->size());
            if (answer.answer.startsWith(OfflineMark)) ++answered;
        });
    }
    ExpectServing(relay.relayPort());
    for (auto& sender : senders) sender.join();
    EXPECT_EQ(answered.load(), 4);
    EXPECT_LT(relay.peakMiB() - startMiB, 700.0);
    EXPECT_TRUE(WaitFor([&] { return relay.residentMiB() - startMiB < 64.0; }, 5000))
        << relay.residentMiB() - startMiB << " MiB stay";
    EXPECT_TRUE(relay.alive());
    ExpectServing(relay.relayPort());
    if (record) {
        std::ifstream lines(folder.file("frames.jsonl"));
        std::string line;
        int large = 0;
        while (std::getline(lines, line)) large += line.size() > 30u * 1024 * 1024 ? 1 : 0;
        EXPECT_EQ(large, 4);
    }
}

TEST(RelayHostileLoad, LargeFramesStayWithinBounds) {
    SendFourLargeFrames(false);
}

TEST(RelayHostileLoad, LargeRecordedFramesStayWithinBounds) {
    SendFourLargeFrames(true);
}

// Clients that ask for a large file and do not read hold only small buffers; a normal download
// of the same file is exact, and HEAD gives its length.
TEST(RelayHostileLoad, FilesAreStreamed) {
    TempFolder folder;
    std::filesystem::create_directories(folder.path() / "web");
    std::string content(40 * 1024 * 1024, '\0');
    std::mt19937 random(16);
    for (auto& c : content) c = static_cast<char>(random());
    std::ofstream(folder.path() / "web" / "upgrade.rar", std::ios::binary) << content;
    test_support::RelayChild relay(WriteConfig(folder, R"(, "webRoot": ")" + folder.file("web") + "\""));
    ASSERT_TRUE(relay.running());
    ASSERT_EQ(HttpRequest(relay.httpPort(), "/qxr.txt").status, 200);
    const double startMiB = relay.residentMiB();

    boost::asio::io_context ioc;
    std::vector<std::unique_ptr<tcp::socket>> stalled;
    const std::string request = "GET /upgrade.rar HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    for (int i = 0; i < 16; ++i) {
        auto socket = std::make_unique<tcp::socket>(ioc);
        socket->connect(
            {boost::asio::ip::make_address("127.0.0.1"), static_cast<uint16_t>(relay.httpPort())});
        boost::asio::write(*socket, boost::asio::buffer(request));
        stalled.push_back(std::move(socket));
    }
    // Long enough for the relay to fill every socket's buffers.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const HttpResult download = HttpRequest(relay.httpPort(), "/upgrade.rar");
    EXPECT_EQ(download.status, 200);
    EXPECT_EQ(download.contentType, "application/vnd.rar");
    EXPECT_TRUE(download.body == content) << download.body.size();
    const HttpResult head = HttpRequest(relay.httpPort(), "/upgrade.rar", boost::beast::http::verb::head);
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.empty());
    EXPECT_LT(relay.peakMiB() - startMiB, 32.0);
    EXPECT_TRUE(relay.alive());
    stalled.clear();
    ExpectServing(relay.relayPort());
}

// Pictures are served in turn per connection: a client with thousands queued does not hold up
// another's one; when it leaves, its queued pictures are dropped unrendered.
TEST(RelayHostileLoad, PicturesAreServedInTurn) {
    RelayConfig config = TestConfig();
    config.workerThreads = 4;
    BackendSet backends = BackendRegistry().build(config);
    auto counting = std::make_shared<CountingPictureBackend>();
    backends.engines[3] = counting;
    RelayService service(config, backends);
    service.start();
    FrameClient greedy;
    ASSERT_TRUE(greedy.connect(service.relayPort()));
    for (int i = 0; i < 3000; ++i)
        ASSERT_TRUE(greedy.send(45000000 + i, RelayPictureCommand, 7, PicturePayload(u"a", 3)));
    ASSERT_TRUE(WaitFor([&] { return service.stats().framesReceived.load() == 3000; }, 20000));
    FrameClient modest;
    ASSERT_TRUE(modest.connect(service.relayPort()));
    ASSERT_TRUE(modest.send(46000000, RelayPictureCommand, 8, PicturePayload(u"b", 3)));
    const auto answer = modest.waitAnswer(46000000);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->answer, u"http://pictures.test/b");

    greedy.socket().stop();
    ASSERT_TRUE(WaitFor([&] { return service.openConnections() == 1; }));
    // The renders already running finish; nothing else of the closed client starts.
    const int atClose = counting->renders.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int after = counting->renders.load();
    EXPECT_LE(after - atClose, config.picturesPerClient);
    EXPECT_LT(after, 1500);
    EXPECT_GT(service.stats().repliesDropped.load(), 1000u);
    ASSERT_TRUE(modest.send(46000001, RelayPictureCommand, 8, PicturePayload(u"c", 3)));
    EXPECT_TRUE(modest.waitAnswer(46000001));
}

// Connections that never finish the upgrade, or stay silent once open, are closed at their
// limits; one that waits for a slow answer is not idle and gets it.
TEST(RelayHostileLoad, TimeLimitsCloseOnlyIdleConnections) {
    RelayConfig config = TestConfig();
    config.handshakeTimeoutSeconds = 1;
    config.idleTimeoutSeconds = 1;
    BackendSet backends = BackendRegistry().build(config);
    backends.models[6] = std::make_shared<SlowTextBackend>();
    RelayService service(config, backends);
    service.start();

    boost::asio::io_context ioc;
    tcp::socket halfway(ioc);
    halfway.connect({boost::asio::ip::make_address("127.0.0.1"), service.relayPort()});
    boost::asio::write(halfway, boost::asio::buffer(std::string("GET / HTTP/1.1\r\nHost: x\r\n")));
    FrameClient silent;
    ASSERT_TRUE(silent.connect(service.relayPort()));
    FrameClient waiting;
    ASSERT_TRUE(waiting.connect(service.relayPort()));
    ASSERT_TRUE(waiting.send(47000001, RelayTextCommand, 1, TextPayload(u"慢", 6)));

    ASSERT_TRUE(WaitFor([&] { return !silent.closedOps().empty(); }, 10000));
    char byte = 0;
    beast::error_code ec;
    halfway.read_some(boost::asio::buffer(&byte, 1), ec);
    EXPECT_TRUE(ec) << "the half-open connection is closed";
    const auto answer = waiting.waitAnswer(47000001, 10000);
    ASSERT_TRUE(answer);
    // Arriving at all shows it was not closed at the idle limit while it waited.
    EXPECT_EQ(answer->answer, u"late but here");
}
