#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "server/backend.h"
#include "server/offline_backend.h"
#include "server/relay_test_support.h"
#include "util/globals.h"

namespace {

// Answers "delay:N" after N milliseconds with "done:N"; the delays are the test's script.
class ScriptedTextBackend : public TextBackend {
public:
    AnswerOutcome generate(const TextJob& job) override {
        const int delayMs = static_cast<int>(job.fields.prompt.mid(6).toInt64());
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        return {u"done:" + WideText::number(delayMs), {}};
    }
};

// Keeps "retrying" until the client asks to stop.
class RetryingPictureBackend : public PictureBackend {
public:
    std::atomic<int> started{0};
    PictureOutcome generate(const PictureJob& job) override {
        ++started;
        for (int i = 0; i < 5000 && !job.stopRetries->load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        PictureOutcome outcome;
        outcome.message = job.stopRetries->load() ? u"stopped" : u"gave up";
        return outcome;
    }
};

// Answers only once the test releases it.
class HeldTextBackend : public TextBackend {
public:
    std::atomic<bool> started{false};
    AnswerOutcome generate(const TextJob&) override {
        started = true;
        std::unique_lock lock(mutex_);
        released_.wait(lock, [&] { return open_; });
        return {u"released", {}};
    }
    void release() {
        std::lock_guard lock(mutex_);
        open_ = true;
        released_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool open_ = false;
};

BackendSet OfflineBackends(const RelayConfig& config) {
    return BackendRegistry().build(config);
}

std::vector<nlohmann::json> ReadRecording(const std::string& path) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

class RelayServiceTest : public ::testing::Test {
protected:
    void startService(RelayConfig config, std::optional<BackendSet> backends = std::nullopt) {
        service = std::make_unique<RelayService>(config, backends ? *backends : OfflineBackends(config),
                                                 RelayServiceOptions{recordPath});
        service->start();
    }

    TempFolder folder;
    std::string recordPath = folder.file("frames.jsonl");
    std::unique_ptr<RelayService> service;
};

}  // namespace

// The reply carries the request's id and the offline answer; the recording shows the frame with
// its decoded fields; a separator typed into the prompt stays in the prompt.
TEST_F(RelayServiceTest, TextRequestIsAnsweredAndRecorded) {
    startService(TestConfig());
    FrameClient client;
    ASSERT_TRUE(client.connect(service->relayPort()));
    TextRequestFields fields;
    fields.prompt = u"请回答" + FieldSeparator + u"这个问题";
    fields.systemPrompt = u"系统";
    fields.earlierUserMessages = {u"早先的问题"};
    fields.earlierAnswers = {u"早先的回答"};
    fields.modelIndex = 23;
    const int64_t id = 1734000000123001;
    ASSERT_TRUE(client.send(id, RelayTextCommand, 777, fields.toPayload()));
    const auto reply = client.waitReply(id);
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReadInt64Le(reply->data(), reply->size(), 0), id);
    const RelayAnswer answer = DecodeAnswerReply(reply->data(), reply->size());
    EXPECT_EQ(answer.answer, OfflineAnswerFor(fields));
    EXPECT_TRUE(answer.answer.contains(OfflineMark));
    EXPECT_TRUE(answer.message.isEmpty());

    const auto lines = ReadRecording(recordPath);
    ASSERT_EQ(lines.size(), 1u);
    const auto& line = lines[0];
    EXPECT_EQ(line["id"], id);
    EXPECT_EQ(line["command"], 4);
    EXPECT_EQ(line["clientId"], 777);
    EXPECT_TRUE(line.contains("time"));
    EXPECT_EQ(line["peer"].get<std::string>().rfind("127.0.0.1:", 0), 0u);
    EXPECT_EQ(line["fields"]["prompt"], ToUtf8(fields.prompt));
    EXPECT_EQ(line["fields"]["systemPrompt"], "系统");
    EXPECT_EQ(line["fields"]["earlierUserMessages"], nlohmann::json::array({"早先的问题"}));
    EXPECT_EQ(line["fields"]["earlierAnswers"], nlohmann::json::array({"早先的回答"}));
    EXPECT_EQ(line["fields"]["modelIndex"], 23);
}

// Commands 6 and 8 are never answered; a configured version answers command 8 with a push 7, and
// a configured notice is pushed after the open.
TEST_F(RelayServiceTest, VersionCheckAndNoticePushes) {
    RelayConfig config = TestConfig();
    config.notice = "维护通知";
    config.version = VersionAnnouncement{12, false, "http://127.0.0.1/upgrade.rar", "修复问题"};
    startService(config);
    FrameClient client;
    ASSERT_TRUE(client.connect(service->relayPort()));
    ASSERT_TRUE(client.waitPushes(1));
    ASSERT_TRUE(client.send(1000001, RelayStopPictureRetriesCommand, 5));
    ASSERT_TRUE(client.send(1000002, RelayVersionCheckCommand, 0));
    ASSERT_TRUE(client.waitPushes(2));
    const auto pushes = client.pushes();
    const ByteBuffer& notice = pushes[0];
    EXPECT_EQ(ReadInt64Le(notice.data(), notice.size(), 0), RelayNoticePush);
    EXPECT_EQ(DecodeFrameText(notice.data() + 20, notice.size() - 20), u"维护通知");
    const ByteBuffer& version = pushes[1];
    EXPECT_EQ(ReadInt64Le(version.data(), version.size(), 0), RelayVersionPush);
    EXPECT_EQ(ReadInt32Le(version.data(), version.size(), 8), 12);
    EXPECT_EQ(ReadInt32Le(version.data(), version.size(), 12), 0);
    EXPECT_EQ(DecodeFrameText(version.data() + 16, version.size() - 16),
              u"http://127.0.0.1/upgrade.rar" + FieldSeparator + u"修复问题");
    // A later answered request shows the earlier two got no reply.
    ASSERT_TRUE(client.send(1000003, RelayTextCommand, 5, TextPayload(u"你好", 0)));
    ASSERT_TRUE(client.waitReply(1000003));
    EXPECT_EQ(client.replyCount(), 1u);
}

TEST_F(RelayServiceTest, NoVersionPushWithoutConfiguredVersion) {
    startService(TestConfig());
    FrameClient client;
    ASSERT_TRUE(client.connect(service->relayPort()));
    ASSERT_TRUE(client.send(1000002, RelayVersionCheckCommand, 0));
    ASSERT_TRUE(client.send(1000003, RelayTextCommand, 5, TextPayload(u"你好", 0)));
    ASSERT_TRUE(client.waitReply(1000003));
    EXPECT_TRUE(client.pushes().empty());
}

// A command the service does not know is answered at once, as a request it cannot serve: the
// request's id, no answer and a message, so the client shows a failure instead of waiting out its
// limit. It is answered while the connection's other work still runs.
TEST_F(RelayServiceTest, UnknownCommandIsAnsweredAtOnce) {
    RelayConfig config = TestConfig();
    BackendSet backends = OfflineBackends(config);
    auto held = std::make_shared<HeldTextBackend>();
    backends.models[0] = held;
    startService(config, backends);
    FrameClient client;
    ASSERT_TRUE(client.connect(service->relayPort()));
    // Released on every way out, or stopping the service would wait for it.
    struct ReleaseAtEnd {
        HeldTextBackend& backend;
        ~ReleaseAtEnd() { backend.release(); }
    } releaseAtEnd{*held};
    ASSERT_TRUE(client.send(7000000, RelayTextCommand, 1, TextPayload(u"held", 0)));
    ASSERT_TRUE(WaitFor([&] { return held->started.load(); }));

    // Commands are numbered upwards from 1: none of these is a command now or later.
    struct Case {
        int64_t id;
        int32_t command;
        ByteBuffer payload;
    };
    const Case cases[] = {
        {7000001, -1, {}},
        {7000002, -1, TextPayload(u"像生文请求的字段", 0)},
        {7000003, std::numeric_limits<int32_t>::min(), PicturePayload(u"像配图请求的字段")},
    };
    for (const Case& c : cases) ASSERT_TRUE(client.send(c.id, c.command, 1, c.payload));
    for (const Case& c : cases) {
        const auto reply = client.waitReply(c.id, static_cast<int>(test_support::ScaledMs(5000)));
        ASSERT_TRUE(reply) << c.command;
        const RelayAnswer answer = DecodeAnswerReply(reply->data(), reply->size());
        EXPECT_EQ(answer.answer, u"") << c.command;
        EXPECT_EQ(answer.message, u"服务器不支持命令 " + WideText::number(c.command));
    }
    EXPECT_FALSE(client.waitReply(7000000, 0)) << "the held request came first";
    held->release();
    EXPECT_TRUE(client.waitReply(7000000));
    EXPECT_TRUE(client.pushes().empty());
}

// Requests of one connection run at once and each reply goes out when it is ready.
TEST_F(RelayServiceTest, ConcurrentRequestsReturnInCompletionOrder) {
    RelayConfig config = TestConfig();
    BackendSet backends = OfflineBackends(config);
    backends.models[0] = std::make_shared<ScriptedTextBackend>();
    startService(config, backends);
    FrameClient client;
    ASSERT_TRUE(client.connect(service->relayPort()));
    constexpr int Count = 20;
    for (int i = 0; i < Count; ++i) {
        const int delayMs = (Count - i) * 25;  // the first sent finishes last
        ASSERT_TRUE(client.send(5000000 + i, RelayTextCommand, 1,
                                TextPayload(u"delay:" + WideText::number(delayMs), 0)));
    }
    for (int i = 0; i < Count; ++i) {
        const auto answer = client.waitAnswer(5000000 + i);
        ASSERT_TRUE(answer) << i;
        EXPECT_EQ(answer->answer, u"done:" + WideText::number((Count - i) * 25));
    }
    // Send order is not reply order: the quickest request, sent last, is answered before the
    // slowest, sent first (with a margin that a loaded machine's send gaps do not eat up).
    const auto order = client.arrivalOrder();
    ASSERT_EQ(order.size(), static_cast<size_t>(Count));
    const auto positionOf = [&](int64_t id) {
        return std::find(order.begin(), order.end(), id) - order.begin();
    };
    EXPECT_LT(positionOf(5000000 + Count - 1), positionOf(5000000));
    EXPECT_NE(order.front(), 5000000);
}

// A picture request answers with an address on the web host; the PNG there decodes, and the same
// text gives the same picture.
TEST_F(RelayServiceTest, PictureRequestGivesPngAddress) {
    startService(TestConfig());
    FrameClient client;
    ASSERT_TRUE(client.connect(service->relayPort()));
    ASSERT_TRUE(client.send(7000001, RelayPictureCommand, 3, PicturePayload(u"湖边的日落")));
    ASSERT_TRUE(client.send(7000002, RelayPictureCommand, 3, PicturePayload(u"湖边的日落")));
    ASSERT_TRUE(client.send(7000003, RelayPictureCommand, 3, PicturePayload(u"雪山")));
    const auto first = client.waitAnswer(7000001);
    const auto second = client.waitAnswer(7000002);
    const auto third = client.waitAnswer(7000003);
    ASSERT_TRUE(first && second && third);
    EXPECT_TRUE(first->message.isEmpty());
    const std::string address = ToUtf8(first->answer);
    EXPECT_EQ(address.rfind(service->pictureAddressPrefix(), 0), 0u) << address;
    EXPECT_EQ(first->answer, second->answer);
    EXPECT_NE(first->answer, third->answer);

    const HttpResult png = HttpGetAddress(address);
    ASSERT_EQ(png.status, 200);
    EXPECT_EQ(png.contentType, "image/png");
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.body.data()),
                                            static_cast<int>(png.body.size()), &width, &height, &channels, 3);
    ASSERT_NE(pixels, nullptr);
    stbi_image_free(pixels);
    EXPECT_EQ(width, 768);  // 16:9 at 768 pixels
    EXPECT_EQ(height, 432);
    EXPECT_EQ(HttpGetAddress(ToUtf8(second->answer)).body, png.body);
}

TEST_F(RelayServiceTest, PictureFailuresComeWithAMessage) {
    startService(TestConfig());
    FrameClient client;
    ASSERT_TRUE(client.connect(service->relayPort()));
    struct Case {
        int64_t id;
        ByteBuffer payload;
    };
    const Case cases[] = {
        {8000001, PicturePayload(u"   ")},
        {8000002, PicturePayload(u"text", 16)},
        {8000003, ByteBuffer(std::u16string_view(u"no fields"))},
    };
    for (const auto& c : cases) ASSERT_TRUE(client.send(c.id, RelayPictureCommand, 1, c.payload));
    for (const auto& c : cases) {
        const auto answer = client.waitAnswer(c.id);
        ASSERT_TRUE(answer) << c.id;
        EXPECT_TRUE(answer->answer.isEmpty()) << c.id;
        EXPECT_FALSE(answer->message.isEmpty()) << c.id;
    }
}

// Command 6 ends the retries of that client's running picture requests, not another client's.
TEST_F(RelayServiceTest, StopCommandEndsPictureRetries) {
    RelayConfig config = TestConfig();
    BackendSet backends = OfflineBackends(config);
    auto retrying = std::make_shared<RetryingPictureBackend>();
    backends.engines[3] = retrying;
    startService(config, backends);
    FrameClient client;
    ASSERT_TRUE(client.connect(service->relayPort()));
    ASSERT_TRUE(client.send(9000001, RelayPictureCommand, 42, PicturePayload(u"a", 3)));
    ASSERT_TRUE(client.send(9000002, RelayPictureCommand, 42, PicturePayload(u"b", 3)));
    ASSERT_TRUE(WaitFor([&] { return retrying->started.load() == 2; }));
    ASSERT_TRUE(client.send(9000003, RelayStopPictureRetriesCommand, 41));
    EXPECT_FALSE(client.waitAnswer(9000001, 100));
    ASSERT_TRUE(client.send(9000004, RelayStopPictureRetriesCommand, 42));
    for (int64_t id : {9000001, 9000002}) {
        const auto answer = client.waitAnswer(id, 3000);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->message, u"stopped");
    }
}
