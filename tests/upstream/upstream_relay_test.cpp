// The relay with its upstream back ends against a loopback fake provider.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "fake_upstream.h"
#include "relay/request_fields.h"
#include "relay_test_client.h"
#include "server/backend.h"
#include "server/relay_config.h"
#include "server/relay_service.h"
#include "server/upstream_backends.h"
#include "server/upstream_http.h"
#include "server/upstream_log.h"
#include "support/time_factor.h"
#include "support/wait_for.h"
#include "util/text_codec.h"

using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// The fake key exported by SetUp. Request bodies, reply messages, log lines and the frame
// recording are all checked not to contain it.
constexpr char TestKey[] = "sk-quorella-test-4f1c9a7e2b";
// Requests go out under this client id, and the stop-retries test uses ClientId + 1 as a second
// client.
constexpr int64_t ClientId = 0x5157'0000'0001;

// Standard base64 with '=' padding, so the relay's decoder is checked against an encoder of its
// own. For "hi", the bytes 0x68 0x69 pad to 0x686900, whose 6-bit groups 26, 6, 36 give "aGk"
// followed by one '='.
std::string Base64(const std::string& bytes) {
    static const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Only full three-byte groups are handled here: i + 2 < size ensures three bytes remain, and
    // the 1 or 2 leftover bytes are padded below.
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t n = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += Alphabet[(n >> s) & 63];
    }
    // One leftover byte fills two characters and needs two '=', while two leftover bytes fill
    // three characters and need one.
    if (i + 1 == bytes.size()) {
        const uint32_t n = uint8_t(bytes[i]) << 16;
        out += Alphabet[(n >> 18) & 63];
        out += Alphabet[(n >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const uint32_t n = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
        out += Alphabet[(n >> 18) & 63];
        out += Alphabet[(n >> 12) & 63];
        out += Alphabet[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

// The explicit length of 16 keeps the NUL bytes that follow the signature, which would otherwise
// end the literal.
const std::string PngBytes =
    std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(200, '\x5a') + "end";
const std::string JpegBytes = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(300, '\x11');

// Builds a chat-completion body with a single choice that carries the given message, so each
// caller shapes only the message.
std::string ChatAnswer(const json& message) {
    return json{{"id", "c1"}, {"choices", json::array({{{"index", 0}, {"message", message}}})}}.dump();
}

FakeResponse Json(const json& body, int status = 200) {
    return {status, body.dump()};
}

// Earlier user messages and answers form the history before prompt. The default system prompt is
// non-empty, so a test passes an empty one to see that no system message is sent.
ByteBuffer TextPayload(const WideText& prompt, int32_t model, TextArray users = {}, TextArray answers = {},
                       const WideText& system = u"你是写作助手。") {
    TextRequestFields fields;
    fields.prompt = prompt;
    fields.systemPrompt = system;
    fields.earlierUserMessages = std::move(users);
    fields.earlierAnswers = std::move(answers);
    fields.modelIndex = model;
    return fields.toPayload();
}

// The fields most picture requests share: the first list sizes, style 0, ratio index 2 and
// maxPixels 768. Tests change single fields afterwards.
PictureRequestFields PictureFields(const WideText& text, int32_t engine) {
    PictureRequestFields fields;
    fields.text = text;
    fields.engine = engine;
    fields.zhipuSize = 0;
    fields.xunfeiSize = 0;
    fields.tongyiStyle = 0;
    fields.aspectRatio = 2;
    fields.maxPixels = 768;
    return fields;
}

// Everything the tests route to the fake provider; `limits` shortens the time limits. Pictures stay
// in memory: the relay runs inside the test, whose folder is no place for them.
json TestConfig(const std::string& baseUrl, const json& limits) {
    // Both listeners are given port 0, so the ports in use are read back from the service.
    json config = {{"relayPort", 0}, {"httpPort", 0}, {"pictureFolder", ""}, {"upstream", limits}};
    // The group fake reads the key that SetUp sets, nokey reads a variable that SetUp removes, and
    // tasks is the submit-then-poll kind, polling every 20 ms.
    config["groups"] = {
        {"fake", {{"kind", "openai"}, {"baseUrl", baseUrl + "/v1"}, {"apiKeyEnv", "QUORELLA_TEST_KEY"}}},
        {"nokey", {{"kind", "openai"}, {"baseUrl", baseUrl + "/v1"}, {"apiKeyEnv", "QUORELLA_MISSING_KEY"}}},
        {"tasks",
         {{"kind", "dashscope"},
          {"baseUrl", baseUrl + "/api/v1"},
          {"apiKeyEnv", "QUORELLA_TEST_KEY"},
          {"pollIntervalMs", 20}}},
    };
    // Model 3 is plain, 4 keeps reasoning, 5 has no key, 6 has an empty model name and 10 adds a
    // search switch to the body. Any other index, such as 24, is unknown.
    config["models"] = json::array({
        {{"index", 3}, {"group", "fake"}, {"model", "fake-chat-v3"}},
        {{"index", 4}, {"group", "fake"}, {"model", "fake-reasoner"}, {"keepReasoning", true}},
        {{"index", 5}, {"group", "nokey"}, {"model", "fake-chat-v3"}},
        {{"index", 6}, {"group", "fake"}, {"model", ""}},
        {{"index", 10},
         {"group", "fake"},
         {"model", "fake-search"},
         {"extraBody", {{"enable_search", true}}}},
    });
    // Engine 15 asks for base64 at a fixed size. Engines 5 and 8 are polled task engines: only 5
    // has a watermark field and only 8 has a style field, each given as a dotted path.
    config["engines"] = json::array({
        {{"index", 0}, {"kind", "openai-images"}, {"group", "fake"}, {"model", "fake-cogview"}},
        {{"index", 5},
         {"kind", "dashscope"},
         {"group", "tasks"},
         {"model", "fake-wanx2"},
         {"watermarkField", "parameters.watermark"}},
        {{"index", 8},
         {"kind", "dashscope"},
         {"group", "tasks"},
         {"model", "fake-wanx1"},
         {"styleField", "parameters.style"}},
        {{"index", 15},
         {"kind", "openai-images"},
         {"group", "fake"},
         {"model", "fake-dalle"},
         {"sizeRule", "fixed"},
         {"fixedSize", "1024x1024"},
         {"responseFormat", "b64_json"}},
    });
    return config;
}

// Short limits make failing calls end quickly. maxRetries 4 means at most five requests per call,
// which the retry test counts.
const json FastLimits = {
    {"deadlineMs", 5000}, {"connectTimeoutMs", 2000}, {"retryDelayMs", 20}, {"maxRetries", 4}};

class UpstreamRelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QUORELLA_TEST_KEY", TestKey, 1);
        unsetenv("QUORELLA_MISSING_KEY");
        // Log lines may come from threads other than the test's, so they are collected under
        // logMutex_ for TearDown to scan.
        SetUpstreamLogSink([this](const std::string& line) {
            std::lock_guard lock(logMutex_);
            log_.push_back(line);
        });
        // One folder per process and test name, emptied first so that files from an earlier run
        // don't count.
        folder_ = std::filesystem::temp_directory_path() /
                  ("quorella-upstream-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }

    void TearDown() override {
        // The relay is stopped first, so no log line or recorded frame arrives while the checks
        // read them.
        stopRelay();
        SetUpstreamLogSink({});
        // The key may travel in the Authorization header only: never into a log line or the recording.
        for (const auto& line : log_) EXPECT_EQ(line.find(TestKey), std::string::npos) << line;
        std::ifstream recording(folder_ / "frames.jsonl");
        std::string line;
        size_t lines = 0;
        while (std::getline(recording, line)) {
            ++lines;
            EXPECT_EQ(line.find(TestKey), std::string::npos) << line;
        }
        // An empty recording is accepted only when the relay was never started.
        if (service_started_) {
            EXPECT_GT(lines, 0u);
        }
        std::filesystem::remove_all(folder_);
    }

    // The same config text feeds ParseRelayConfig and the upstream backend kinds. Frames are
    // recorded to frames.jsonl in the test folder, and the client must be connected before the
    // test goes on.
    void startRelay(const json& config) {
        const std::string text = config.dump();
        const RelayConfig relayConfig = ParseRelayConfig(text);
        BackendRegistry registry;
        AddUpstreamBackendKinds(registry, text);
        service_ = std::make_unique<RelayService>(relayConfig, registry.build(relayConfig),
                                                  RelayServiceOptions{(folder_ / "frames.jsonl").string()});
        service_->start();
        service_started_ = true;
        client_ = std::make_unique<RelayTestClient>(service_->relayPort());
        ASSERT_TRUE(client_->isOpen());
    }

    // Both pointers end up reset, so calling it again does nothing, as when TearDown runs after a
    // test that stopped the relay itself.
    void stopRelay() {
        client_.reset();
        if (service_) service_->stop();
        service_.reset();
    }

    // A reply missing after 15 s is recorded as a failure, and the empty RelayAnswer returned lets
    // the caller's checks still run.
    RelayAnswer ask(const ByteBuffer& payload, int32_t command = RelayTextCommand,
                    int64_t clientId = ClientId) {
        const int64_t id = client_->send(command, clientId, payload);
        auto reply = client_->waitForReply(id, 15s);
        EXPECT_TRUE(reply.has_value()) << "no reply";
        return reply.value_or(RelayAnswer{});
    }

    // Fetches a served picture address with a 5 s limit and expects status 200.
    std::string fetch(const WideText& address) {
        HttpExchange get;
        get.method = "GET";
        get.url = ToUtf8(address);
        get.timeoutMs = 5000;
        const HttpResult result = PerformHttp(get);
        EXPECT_EQ(result.status, 200) << get.url;
        return result.body;
    }

    std::filesystem::path folder_;
    std::unique_ptr<RelayService> service_;
    std::unique_ptr<RelayTestClient> client_;
    bool service_started_ = false;
    std::mutex logMutex_;
    std::vector<std::string> log_;
};

TEST_F(UpstreamRelayTest, ChatRequestCarriesTheConversationInOrder) {
    FakeUpstream upstream([](const FakeRequest&, size_t) {
        return Json(json::parse(ChatAnswer({{"role", "assistant"}, {"content", "第二段正文"}})));
    });
    startRelay(TestConfig(upstream.baseUrl(), FastLimits));

    // One earlier exchange precedes the prompt. The request must carry the system, user, assistant
    // and new user messages in that order.
    const RelayAnswer reply = ask(TextPayload(u"继续", 3, {u"写第一段"}, {u"第一段正文"}));
    EXPECT_EQ(ToUtf8(reply.answer), "第二段正文");
    EXPECT_EQ(ToUtf8(reply.message), "");

    const auto requests = upstream.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/v1/chat/completions");
    // The key goes only into the bearer header and never into the body.
    EXPECT_EQ(requests[0].headers.at("authorization"), std::string("Bearer ") + TestKey);
    EXPECT_EQ(requests[0].body.find(TestKey), std::string::npos);
    const json body = json::parse(requests[0].body);
    EXPECT_EQ(body["model"], "fake-chat-v3");
    EXPECT_FALSE(body.contains("enable_search"));
    const json expected = json::array({{{"role", "system"}, {"content", "你是写作助手。"}},
                                       {{"role", "user"}, {"content", "写第一段"}},
                                       {{"role", "assistant"}, {"content", "第一段正文"}},
                                       {{"role", "user"}, {"content", "继续"}}});
    EXPECT_EQ(body["messages"], expected);

    // A web-search variant sends the provider's switch from the configuration; without a system
    // prompt no system message is sent.
    ask(TextPayload(u"今日新闻", 10, {}, {}, u""));
    ASSERT_EQ(upstream.requestCount(), 2u);
    const json search = json::parse(upstream.requests()[1].body);
    EXPECT_EQ(search["model"], "fake-search");
    EXPECT_EQ(search["enable_search"], true);
    EXPECT_EQ(search["messages"], json::array({{{"role", "user"}, {"content", "今日新闻"}}}));
}

TEST_F(UpstreamRelayTest, AnswersArriveCleaned) {
    struct Row {
        const char* name;
        int32_t model;
        json message;
        const char* answer;
    };
    // The separator marker is removed and reasoning_content and a think block are dropped. Model 4
    // keeps the reasoning as a think block ahead of the answer, and text parts are joined.
    const Row rows[] = {
        {"separator removed", 3, {{"role", "assistant"}, {"content", "甲[#数据分隔符#]乙"}}, "甲乙"},
        {"reasoning dropped",
         3,
         {{"role", "assistant"}, {"content", "正文"}, {"reasoning_content", "推理"}},
         "正文"},
        {"think block dropped",
         3,
         {{"role", "assistant"}, {"content", "<think>推理</think>\n\n正文"}},
         "正文"},
        {"reasoning kept when configured",
         4,
         {{"role", "assistant"}, {"content", "正文"}, {"reasoning_content", "推理"}},
         "<think>推理</think>\n\n正文"},
        {"content parts joined",
         3,
         {{"role", "assistant"},
          {"content", json::array({{{"type", "text"}, {"text", "上"}}, {{"type", "text"}, {"text", "下"}}})}},
         "上下"},
    };
    // The server's thread reads current while the loop writes it, which is why the mutex guards
    // it.
    std::mutex mutex;
    json current;
    FakeUpstream upstream([&](const FakeRequest&, size_t) {
        std::lock_guard lock(mutex);
        return FakeResponse{200, ChatAnswer(current)};
    });
    startRelay(TestConfig(upstream.baseUrl(), FastLimits));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        {
            std::lock_guard lock(mutex);
            current = row.message;
        }
        const RelayAnswer reply = ask(TextPayload(u"问", row.model));
        EXPECT_EQ(ToUtf8(reply.answer), row.answer);
        EXPECT_EQ(ToUtf8(reply.message), "");
    }
}

TEST_F(UpstreamRelayTest, FailuresReplyWithAnEmptyAnswerAndAReason) {
    struct Row {
        const char* name;
        int32_t model;
        FakeResponse response;
        const char* reason;  // a piece of the message
        bool reachesUpstream;
    };
    const json empty = json::parse(ChatAnswer({{"role", "assistant"}, {"content", "  "}}));
    // Rows that fail before any call (missing key, empty model name, unknown index 24) must leave
    // the provider without requests. The echoed-key row checks that the key from the error body
    // does not reach the reply message.
    const Row rows[] = {
        {"server error", 3, Json({{"error", {{"message", "upstream exploded"}}}}, 500), "HTTP 500", true},
        {"provider message kept", 3, Json({{"error", {{"message", "upstream exploded"}}}}, 500),
         "upstream exploded", true},
        {"key echoed by the provider", 3,
         Json({{"error", {{"message", std::string("Incorrect API key provided: ") + TestKey}}}}, 401),
         "HTTP 401", true},
        {"malformed JSON", 3, {200, "{\"choices\": [", "application/json"}, "无法解析", true},
        {"no choices", 3, Json({{"object", "chat.completion"}}), "无法解析", true},
        {"empty answer", 3, Json(empty), "空的回答", true},
        {"time-out", 3, {200, ChatAnswer({{"content", "迟到"}}), "application/json", 5000}, "超时", true},
        {"missing key", 5, Json(empty), "QUORELLA_MISSING_KEY", false},
        {"no upstream model", 6, Json(empty), "没有配置", false},
        {"unknown model index", 24, Json(empty), "24", false},
    };
    // Each row gets its own provider and relay with a 700 ms deadline. The time-out row's 5000 ms
    // delay goes past it, and the elapsed time must stay under the deadline plus a scaled second.
    const int64_t deadlineMs = 700;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The handler captures row by reference, and the relay is stopped before upstream is
        // destroyed at the end of each pass.
        FakeUpstream upstream([&](const FakeRequest&, size_t) { return row.response; });
        json limits = FastLimits;
        limits["deadlineMs"] = deadlineMs;
        startRelay(TestConfig(upstream.baseUrl(), limits));
        const auto started = std::chrono::steady_clock::now();
        const RelayAnswer reply = ask(TextPayload(u"问", row.model));
        const auto elapsed = std::chrono::steady_clock::now() - started;
        EXPECT_EQ(ToUtf8(reply.answer), "");
        EXPECT_NE(ToUtf8(reply.message).find(row.reason), std::string::npos) << ToUtf8(reply.message);
        EXPECT_EQ(ToUtf8(reply.message).find(TestKey), std::string::npos);
        EXPECT_LT(elapsed, std::chrono::milliseconds(deadlineMs + test_support::ScaledMs(1000)));
        EXPECT_EQ(upstream.requestCount() > 0, row.reachesUpstream);
        stopRelay();
    }
}

TEST_F(UpstreamRelayTest, TooManyRequestsAreRetriedWithBackOff) {
    struct Row {
        const char* name;
        FakeResponse throttled;
    };
    // Three ways of signalling throttling: status 429, a 400 whose body carries a provider code,
    // and 429 with Retry-After 0.
    const Row rows[] = {
        {"HTTP 429", Json({{"error", {{"message", "Too Many Requests"}}}}, 429)},
        {"provider code in a 400 answer",
         Json({{"error", {{"code", "1302"}, {"message", "您当前使用该API的并发数过高"}}}}, 400)},
        {"Retry-After header", {429, "{}", "application/json", 0, {{"Retry-After", "0"}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Requests 0 to 2 are throttled, so success comes on the fourth request, and exactly four
        // requests are expected.
        FakeUpstream upstream([&](const FakeRequest&, size_t index) {
            if (index < 3) return row.throttled;
            return Json(json::parse(ChatAnswer({{"role", "assistant"}, {"content", "终于"}})));
        });
        startRelay(TestConfig(upstream.baseUrl(), FastLimits));
        const RelayAnswer reply = ask(TextPayload(u"问", 3));
        EXPECT_EQ(ToUtf8(reply.answer), "终于");
        EXPECT_EQ(upstream.requestCount(), 4u);
        stopRelay();
    }

    // Retries end at the configured limit with a reason.
    FakeUpstream always([](const FakeRequest&, size_t) { return Json({{"error", "busy"}}, 429); });
    startRelay(TestConfig(always.baseUrl(), FastLimits));
    const RelayAnswer reply = ask(TextPayload(u"问", 3));
    EXPECT_EQ(ToUtf8(reply.answer), "");
    EXPECT_NE(ToUtf8(reply.message).find("429"), std::string::npos) << ToUtf8(reply.message);
    EXPECT_EQ(always.requestCount(), 1u + FastLimits["maxRetries"].get<size_t>());
}

TEST_F(UpstreamRelayTest, StopCommandEndsThatClientsPictureRetries) {
    FakeUpstream upstream([](const FakeRequest&, size_t) {
        return Json({{"error", {{"message", "rate limit"}}}}, 429);
    });
    // Delays of 150 ms, 30 retries and a 60 s deadline keep both pictures retrying far longer than
    // the waits below, so only the stop command can end them.
    json limits = {
        {"deadlineMs", 60000}, {"retryDelayMs", 150}, {"maxRetries", 30}, {"maxRetryDelayMs", 20000}};
    startRelay(TestConfig(upstream.baseUrl(), limits));
    auto countFor = [&](const std::string& prompt) {
        size_t count = 0;
        for (const auto& request : upstream.requests())
            count += request.body.find(prompt) != std::string::npos;
        return count;
    };
    // The two picture requests differ only in prompt and client id, and countFor tells them apart
    // by finding the prompt in each request body.
    const int64_t mine =
        client_->send(RelayPictureCommand, ClientId, PictureFields(u"我的画", 0).toPayload());
    const int64_t other =
        client_->send(RelayPictureCommand, ClientId + 1, PictureFields(u"别人的画", 0).toPayload());
    // Three attempts for mine show that it is in its retry loop before the stop is sent.
    ASSERT_TRUE(WaitFor([&] { return countFor("我的画") >= 3; })) << countFor("我的画");

    const auto started = std::chrono::steady_clock::now();
    // The stop names ClientId only. Its reply must come within a second and give a stop reason,
    // while the other client's request stays pending.
    client_->send(RelayStopPictureRetriesCommand, ClientId);
    const auto reply = client_->waitForReply(mine, 1s);
    ASSERT_TRUE(reply.has_value());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    EXPECT_EQ(ToUtf8(reply->answer), "");
    EXPECT_NE(ToUtf8(reply->message).find("停止"), std::string::npos) << ToUtf8(reply->message);
    // Another client's picture keeps retrying until that client stops it.
    EXPECT_FALSE(client_->waitForReply(other, 200ms).has_value());
    client_->send(RelayStopPictureRetriesCommand, ClientId + 1);
    EXPECT_TRUE(client_->waitForReply(other, 1s).has_value());
}

TEST_F(UpstreamRelayTest, Base64PictureIsServedFromThePictureStore) {
    FakeUpstream upstream([](const FakeRequest&, size_t) {
        return Json({{"data", json::array({{{"b64_json", Base64(PngBytes)}}})}});
    });
    startRelay(TestConfig(upstream.baseUrl(), FastLimits));
    // The reply must be an address under the relay's picture prefix that serves the decoded bytes.
    const RelayAnswer reply = ask(PictureFields(u"山间小屋", 15).toPayload(), RelayPictureCommand);
    EXPECT_EQ(ToUtf8(reply.message), "");
    ASSERT_EQ(ToUtf8(reply.answer).rfind(service_->pictureAddressPrefix(), 0), 0u) << ToUtf8(reply.answer);
    EXPECT_EQ(fetch(reply.answer), PngBytes);

    ASSERT_EQ(upstream.requestCount(), 1u);
    const FakeRequest request = upstream.requests()[0];
    EXPECT_EQ(request.target, "/v1/images/generations");
    EXPECT_EQ(request.headers.at("authorization"), std::string("Bearer ") + TestKey);
    const json body = json::parse(request.body);
    EXPECT_EQ(body["model"], "fake-dalle");
    EXPECT_EQ(body["prompt"], "山间小屋");
    EXPECT_EQ(body["size"], "1024x1024");
    EXPECT_EQ(body["response_format"], "b64_json");
    EXPECT_FALSE(body.contains("watermark"));
}

TEST_F(UpstreamRelayTest, ProviderAddressIsDownloadedIntoTheStoreAtOnce) {
    // base is filled in after construction because the returned address must name the fake server
    // itself, and no request arrives before then.
    std::string base;
    FakeUpstream upstream([&](const FakeRequest& request, size_t) {
        if (request.method == "GET") return FakeResponse{200, JpegBytes, "image/jpeg"};
        return Json({{"data", json::array({{{"url", base + "/files/picture.jpg?expires=1"}}})}});
    });
    base = upstream.baseUrl();
    startRelay(TestConfig(upstream.baseUrl(), FastLimits));
    PictureRequestFields fields = PictureFields(u"海边灯塔", 0);
    // zhipuSize 3 is expected to become 1344x768 in the request.
    fields.zhipuSize = 3;
    const RelayAnswer reply = ask(fields.toPayload(), RelayPictureCommand);
    EXPECT_EQ(ToUtf8(reply.message), "");
    ASSERT_EQ(ToUtf8(reply.answer).rfind(service_->pictureAddressPrefix(), 0), 0u) << ToUtf8(reply.answer);
    EXPECT_EQ(fetch(reply.answer), JpegBytes);

    const auto requests = upstream.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(json::parse(requests[0].body)["size"], "1344x768");
    // The second request downloads the provider's address, and it must carry no key.
    EXPECT_EQ(requests[1].target, "/files/picture.jpg?expires=1");
    EXPECT_EQ(requests[1].headers.count("authorization"), 0u) << "the key must not go to the picture host";
}

TEST_F(UpstreamRelayTest, FailedDownloadKeepsTheProviderAddressOnlyWhileItCanServe) {
    struct Row {
        const char* name;
        FakeResponse file;
        bool addressAnswered;
        const char* reason;
    };
    // A 404 from the picture host still answers with the provider's address and no message, since
    // an empty reason matches any message. An HTML page served with 200 gives no address and a
    // reason.
    const Row rows[] = {
        {"not found from here", {404, "gone", "text/plain"}, true, ""},
        {"an error page instead of a picture", {200, "<html>denied</html>", "text/html"}, false, "不是图片"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string address;
        FakeUpstream upstream([&](const FakeRequest& request, size_t) {
            if (request.method == "GET") return row.file;
            return Json({{"data", json::array({{{"url", address}}})}});
        });
        address = upstream.baseUrl() + "/files/p.png";
        startRelay(TestConfig(upstream.baseUrl(), FastLimits));
        const RelayAnswer reply = ask(PictureFields(u"画", 0).toPayload(), RelayPictureCommand);
        EXPECT_EQ(ToUtf8(reply.answer), row.addressAnswered ? address : "");
        EXPECT_NE(ToUtf8(reply.message).find(row.reason), std::string::npos) << ToUtf8(reply.message);
        // In both cases exactly one of answer and message is non-empty.
        EXPECT_EQ(reply.answer.isEmpty(), !reply.message.isEmpty());
        stopRelay();
    }
}

TEST_F(UpstreamRelayTest, StoppingServiceCancelsRunningCalls) {
    FakeUpstream upstream([](const FakeRequest&, size_t) {
        return FakeResponse{200, ChatAnswer({{"content", "很慢"}}), "application/json", 20000};
    });
    // With a 60 s deadline and a 20 s reply delay, only cancellation can end the call within 2 s.
    startRelay(TestConfig(upstream.baseUrl(), {{"deadlineMs", 60000}}));
    const int64_t id = client_->send(RelayTextCommand, ClientId, TextPayload(u"问", 3));
    ASSERT_TRUE(upstream.waitForRequests(1, 5000));
    const auto started = std::chrono::steady_clock::now();
    // The switch is cleared again right after the wait, so later calls are not cancelled.
    SetUpstreamCallsCancelled(true);
    const auto reply = client_->waitForReply(id, 2s);
    SetUpstreamCallsCancelled(false);
    ASSERT_TRUE(reply.has_value());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    EXPECT_EQ(ToUtf8(reply->answer), "");
    EXPECT_NE(ToUtf8(reply->message).find("停止"), std::string::npos) << ToUtf8(reply->message);
}

TEST_F(UpstreamRelayTest, AsyncTaskIsSubmittedThenPolled) {
    std::string base;
    FakeUpstream upstream([&](const FakeRequest& request, size_t) {
        if (request.target == "/files/wanx.png") return FakeResponse{200, PngBytes, "image/png"};
        if (request.method == "POST") {
            // Only the submission for engine 5's model gets the failing task id.
            const bool failing = json::parse(request.body)["model"] == "fake-wanx2";
            return Json(
                {{"output", {{"task_id", failing ? "task-bad" : "task-1"}, {"task_status", "PENDING"}}}});
        }
        if (request.target == "/api/v1/tasks/task-bad") {
            return Json(
                {{"output",
                  {{"task_status", "FAILED"}, {"code", "DataInspectionFailed"}, {"message", "内容不合规"}}}});
        }
        // The static counter keeps its value across handler calls: the first two polls of task-1
        // report RUNNING, and the third reports SUCCEEDED with the result address. Polls of
        // task-bad are answered above and leave the counter untouched.
        static std::atomic<int> polls{0};
        if (polls++ < 2) return Json({{"output", {{"task_id", "task-1"}, {"task_status", "RUNNING"}}}});
        return Json({{"output",
                      {{"task_status", "SUCCEEDED"},
                       {"results", json::array({{{"url", base + "/files/wanx.png"}}})}}}});
    });
    base = upstream.baseUrl();
    startRelay(TestConfig(upstream.baseUrl(), FastLimits));

    // Engine 8 with ratio 1 and style 1 is expected to send size 720*1280 and style <photography>.
    // A watermark is requested, but this engine has no watermark field.
    PictureRequestFields fields = PictureFields(u"水墨山水", 8);
    fields.aspectRatio = 1;
    fields.tongyiStyle = 1;
    fields.watermark = true;
    const RelayAnswer reply = ask(fields.toPayload(), RelayPictureCommand);
    EXPECT_EQ(ToUtf8(reply.message), "");
    ASSERT_EQ(ToUtf8(reply.answer).rfind(service_->pictureAddressPrefix(), 0), 0u) << ToUtf8(reply.answer);
    EXPECT_EQ(fetch(reply.answer), PngBytes);

    const auto requests = upstream.requests();
    ASSERT_GE(requests.size(), 5u);  // submit, three polls, download
    EXPECT_EQ(requests[0].target, "/api/v1/services/aigc/text2image/image-synthesis");
    EXPECT_EQ(requests[0].headers.at("x-dashscope-async"), "enable");
    EXPECT_EQ(requests[0].headers.at("authorization"), std::string("Bearer ") + TestKey);
    const json submit = json::parse(requests[0].body);
    EXPECT_EQ(submit["model"], "fake-wanx1");
    EXPECT_EQ(submit["input"]["prompt"], "水墨山水");
    EXPECT_EQ(submit["parameters"]["size"], "720*1280");
    EXPECT_EQ(submit["parameters"]["style"], "<photography>");
    EXPECT_FALSE(submit["parameters"].contains("watermark")) << "this engine has no watermark switch";
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].target, "/api/v1/tasks/task-1");

    // A failed task answers with the provider's reason; the watermark goes where configured.
    PictureRequestFields other = PictureFields(u"城市夜景", 5);
    other.aspectRatio = 2;
    other.maxPixels = 1024;
    other.watermark = true;
    const RelayAnswer failed = ask(other.toPayload(), RelayPictureCommand);
    EXPECT_EQ(ToUtf8(failed.answer), "");
    EXPECT_NE(ToUtf8(failed.message).find("DataInspectionFailed"), std::string::npos)
        << ToUtf8(failed.message);
    json second;
    // The last POST that names engine 5's model is the second task's submission.
    for (const auto& request : upstream.requests()) {
        if (request.method == "POST" && request.body.find("fake-wanx2") != std::string::npos)
            second = json::parse(request.body);
    }
    EXPECT_EQ(second["parameters"]["size"], "1024*576");
    EXPECT_EQ(second["parameters"]["watermark"], true);
    EXPECT_FALSE(second["parameters"].contains("style"));
}

}  // namespace
