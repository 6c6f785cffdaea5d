// The pieces of the upstream back ends that need no network: size rules, payload decoding,
// provider error texts and the example configuration.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "server/backend.h"
#include "server/picture_size.h"
#include "server/relay_config.h"
#include "server/upstream_backends.h"
#include "server/upstream_config.h"
#include "server/upstream_http.h"
#include "server/upstream_log.h"

using nlohmann::json;

namespace {

TEST(PictureSizeTest, FollowsThePanelsRulesPerEngine) {
    // Each row holds the engine index, the zhipuSize and xunfeiSize list indexes, the aspect-ratio
    // index, maxPixels, the doubling switch and the expected size text.
    struct Row {
        int engine;
        int zhipu, xunfei, ratio, pixels;
        bool doubled;
        const char* size;
    };
    // For the engines that scale by ratio, the expected sizes put maxPixels on the long side:
    // ratio 2 at 1024 gives 1024x576, and ratio 3 at 768 gives 576x768. Doubling turns ratio 2 at
    // 768, which is 768x432, into 1536x864. List indexes -1 and 99 fall back to the first size,
    // 1024x1024.
    const Row rows[] = {
        {0, 0, 0, 2, 768, false, "1024x1024"},  // Zhipu: the size list, not the ratio
        {1, 6, 0, 0, 768, false, "720x1440"},
        {3, -1, 0, 0, 768, false, "1024x1024"},  // nothing chosen: the first size
        {4, 99, 0, 0, 768, false, "1024x1024"},
        {9, 0, 8, 0, 768, false, "1280x720"},  // Xunfei list
        {9, 0, 10, 0, 768, false, "512x512"},
        {8, 0, 0, 0, 1280, false, "1024x1024"},  // Tongyi 1 and 2.0: fixed per ratio
        {7, 0, 0, 1, 256, false, "720x1280"},
        {8, 0, 0, 2, 256, false, "1280x720"},
        {7, 0, 0, 3, 256, false, "1024x1024"},  // 3:4 is not offered there
        {5, 0, 0, 2, 1024, false, "1024x576"},  // Tongyi 2.1: ratio at the maximum pixels
        {6, 0, 0, 1, 1440, false, "808x1440"},
        {5, 0, 0, 3, 768, true, "576x768"},      // no doubling outside Jimeng
        {10, 0, 0, 4, 1280, false, "1280x960"},  // Jimeng
        {11, 0, 0, 2, 768, true, "1536x864"},    // doubled when asked
        {14, 0, 0, 0, 512, true, "512x512"},     // the anime engine has no doubling
        {12, 0, 0, 0, 0, false, "1024x1024"},    // no pixel choice
        {15, 3, 3, 2, 768, true, "1024x1024"},   // fixed size
    };
    for (const Row& row : rows) {
        PictureRequestFields fields;
        fields.engine = row.engine;
        fields.zhipuSize = row.zhipu;
        fields.xunfeiSize = row.xunfei;
        fields.aspectRatio = row.ratio;
        fields.maxPixels = row.pixels;
        fields.doubleResolution = row.doubled;
        // DefaultPictureSizeRule picks the rule from the engine index alone, so identical fields
        // give different sizes on different engines.
        EXPECT_EQ(PictureSizeFor(DefaultPictureSizeRule(row.engine), fields).text(), row.size)
            << "engine " << row.engine;
    }
    PictureRequestFields fields;
    // A Fixed rule takes the given size text, and text('*') writes it with that separator. An
    // unreadable fixed size falls back to 1024x1024.
    EXPECT_EQ(PictureSizeFor(PictureSizeRule::Fixed, fields, "1792*1024").text('*'), "1792*1024");
    EXPECT_EQ(PictureSizeFor(PictureSizeRule::Fixed, fields, "wide").text(), "1024x1024");
    EXPECT_EQ(TongyiStyleName(9), "<flat illustration>");
    EXPECT_EQ(TongyiStyleName(-1), "<auto>");
}

TEST(UpstreamPartsTest, Base64AndPictureKinds) {
    struct Row {
        const char* text;
        const char* bytes;  // nullptr: refused
    };
    // The rows cover missing padding, an embedded newline, a data-URL prefix, the URL-safe
    // letters, text after the padding, a lone character and a character outside both alphabets.
    // The last three must decode to nothing.
    const Row rows[] = {
        {"aGVsbG8=", "hello"},    {"aGVsbG8", "hello"},
        {"aGVs\nbG8h", "hello!"}, {"data:image/png;base64,aGk=", "hi"},
        {"-_-_", "\xfb\xff\xbf"}, {"aGVsbG8=x", nullptr},
        {"a", nullptr},           {"a*bc", nullptr},
    };
    for (const Row& row : rows) {
        // Worked through, "-_-_" reads as the values 62, 63, 62, 63, whose bits 111110 111111
        // 111110 111111 regroup into the bytes 0xFB 0xFF 0xBF.
        const ByteBuffer decoded = DecodeBase64(row.text);
        EXPECT_EQ(std::string(decoded.begin(), decoded.end()), row.bytes ? row.bytes : "") << row.text;
    }
    // SniffPictureExtension names the kind from the leading bytes and gives empty text for
    // anything else, such as an HTML page.
    auto kind = [](const std::string& bytes) {
        return SniffPictureExtension(ByteBuffer(bytes.begin(), bytes.end()));
    };
    EXPECT_EQ(kind(std::string("\x89PNG\r\n\x1a\n....", 12)), "png");
    EXPECT_EQ(kind("\xFF\xD8\xFF\xE1"), "jpg");
    // The explicit length of 16 keeps the three NUL bytes, which would otherwise end the literal.
    EXPECT_EQ(kind(std::string("RIFF\x10\0\0\0WEBPVP8 ", 16)), "webp");
    EXPECT_EQ(kind("GIF89a"), "gif");
    EXPECT_EQ(kind("<html>error</html>"), "");
    // JoinUrl leaves exactly one slash between base and path, whichever side supplies it, and
    // keeps a trailing slash on the path.
    EXPECT_EQ(JoinUrl("https://a.example/v1/", "/chat/completions"), "https://a.example/v1/chat/completions");
    EXPECT_EQ(JoinUrl("https://a.example/v1", "tasks/"), "https://a.example/v1/tasks/");
}

TEST(UpstreamPartsTest, ProviderErrorTexts) {
    struct Row {
        const char* body;
        const char* text;
    };
    // Code and message are joined with a space when both exist, and a bare error string stands
    // alone. A body with code 0, a body with only an ordinary answer and a body with a null error
    // all give no error text.
    const Row rows[] = {
        {R"({"error":{"message":"bad model","code":"model_not_found"}})", "model_not_found bad model"},
        {R"({"error":"quota"})", "quota"},
        {R"({"error_code":18,"error_msg":"Open api qps request limit reached"})",
         "18 Open api qps request limit reached"},
        {R"({"code":"Throttling.RateQuota","message":"Requests rate limit exceeded"})",
         "Throttling.RateQuota Requests rate limit exceeded"},
        {R"({"code":0,"message":"Success","choices":[]})", ""},
        {R"({"choices":[{"message":{"content":"qps"}}]})", ""},
        {R"({"error":null})", ""},
    };
    for (const Row& row : rows) EXPECT_EQ(ProviderErrorText(json::parse(row.body)), row.text) << row.body;
}

TEST(UpstreamPartsTest, SecretsAreHiddenFromTexts) {
    // Registered values apply to later HideUpstreamSecrets calls, and each occurrence becomes ***.
    // A two-character value is expected to stay unfiltered, so ordinary text containing it is left
    // alone.
    AddUpstreamSecret("sk-hidden-1234");
    AddUpstreamSecret("ab");  // too short to filter safely
    EXPECT_EQ(HideUpstreamSecrets("key sk-hidden-1234 and sk-hidden-1234."), "key *** and ***.");
    EXPECT_EQ(HideUpstreamSecrets("ab stays"), "ab stays");
}

// Whatever reads a key has it filtered from then on, without registering it separately.
TEST(UpstreamPartsTest, KeysReadFromTheEnvironmentAreHidden) {
    // ReadApiKey must trim the surrounding spaces. The key stays hidden after the variable is
    // unset, so it was registered at the moment it was read.
    setenv("QUORELLA_PARTS_TEST_KEY", "  sk-read-key-5e6f  ", 1);
    EXPECT_EQ(ReadApiKey("QUORELLA_PARTS_TEST_KEY"), "sk-read-key-5e6f");
    unsetenv("QUORELLA_PARTS_TEST_KEY");
    EXPECT_EQ(HideUpstreamSecrets("Bearer sk-read-key-5e6f"), "Bearer ***");
}

TEST(UpstreamPartsTest, OptionsReadFromTheConfiguration) {
    // A group block overrides only the fields it names. Everything else comes from the upstream
    // block and then from the built-in defaults.
    const UpstreamOptions options = ParseUpstreamOptions(R"({
        "upstream": {"deadlineMs": 1000, "retryDelayMs": 5},
        "groups": {"a": {"deadlineMs": 2000, "rateLimitMarkers": ["BUSY"], "chatPath": "/chat"}},
        "models": [{"index": 2, "extraBody": {"x": 1}, "keepReasoning": true}],
        "engines": [{"index": 5, "sizeRule": "fixed", "fixedSize": "512x512", "pollIntervalMs": 9}]})");
    EXPECT_EQ(options.group("a").limits.deadlineMs, 2000);
    EXPECT_EQ(options.group("a").limits.retryDelayMs, 5);  // the default block applies
    EXPECT_EQ(options.group("a").rateLimitMarkers, std::vector<std::string>{"busy"});
    EXPECT_EQ(options.group("a").chatPath, "/chat");
    // An unlisted group gets the upstream block as it is, with maxRetries taken from the defaults.
    // A model without keepReasoning leaves it unset rather than false.
    EXPECT_EQ(options.group("unlisted").limits.deadlineMs, 1000);
    EXPECT_EQ(options.group("unlisted").limits.maxRetries, 8);
    EXPECT_EQ(options.model(2).extraBody, json({{"x", 1}}));
    EXPECT_EQ(options.model(2).keepReasoning, true);
    EXPECT_FALSE(options.model(3).keepReasoning.has_value());
    EXPECT_EQ(options.engine(5).pollIntervalMs, 9);
    EXPECT_EQ(UpstreamOptions{}.group("x").limits.deadlineMs, 400000);

    // Each of these texts must throw: a zero deadline, an extraBody that is not an object, a retry
    // count that is not a number and a root that is not an object.
    for (const char* bad : {R"({"upstream": {"deadlineMs": 0}})", R"({"models": [{"extraBody": 3}]})",
                            R"({"groups": {"a": {"maxRetries": "many"}}})", "[1]"}) {
        EXPECT_THROW((void)ParseUpstreamOptions(bad), std::runtime_error) << bad;
    }
}

TEST(ExampleConfigurationTest, CoversEveryProviderGroup) {
    // The file is read whole so that the same text feeds both ParseRelayConfig and
    // AddUpstreamBackendKinds.
    std::ifstream in(std::string(QUORELLA_SOURCE_DIR) + "/server/config/relay.example.json");
    ASSERT_TRUE(in.good());
    std::stringstream text;
    text << in.rdbuf();
    const RelayConfig config = ParseRelayConfig(text.str());
    BackendRegistry registry;
    AddUpstreamBackendKinds(registry, text.str());
    SetUpstreamLogSink([](const std::string&) {});  // missing keys are announced; not of interest here
    const BackendSet set = registry.build(config);
    SetUpstreamLogSink({});
    EXPECT_EQ(set.models.size(), 24u);
    EXPECT_EQ(set.engines.size(), 16u);

    std::set<std::string> used;
    // The group of every model route must be of the chat kind checked below, with a model name and
    // the name of a key variable. The loop also collects the groups in use.
    for (const auto& route : config.models) {
        const ProviderGroup& group = config.groups.at(route.group);
        EXPECT_EQ(group.kind, "openai") << "model " << route.index;
        EXPECT_FALSE(route.model.empty()) << "model " << route.index;
        EXPECT_FALSE(group.apiKeyEnv.empty()) << route.group;
        used.insert(route.group);
    }
    for (const char* group :
         {"zhipu", "deepseek", "openai", "claude", "tongyi", "doubao", "wenxin", "xunfei"}) {
        EXPECT_TRUE(used.count(group)) << group;
    }
    // config.models and root["models"] are indexed by position in the file's array, not by each
    // entry's index field.
    EXPECT_EQ(config.models[8].group, "claude");
    EXPECT_EQ(config.models[7].group, "openai");
    for (const auto& route : config.engines) {
        // Engines 9 to 14 inclusive must be offline, and no other engine may be.
        const bool offline = route.index >= 9 && route.index <= 14;
        EXPECT_EQ(route.kind == "offline", offline) << "engine " << route.index;
    }
    const json root = json::parse(text.str());
    for (const int searching : {7, 10, 11, 12, 21, 22, 23}) {
        // value gives an empty object when extraBody is missing, so a model without one fails the
        // check.
        EXPECT_FALSE(root["models"][searching].value("extraBody", json::object()).empty())
            << "model " << searching;
    }
    EXPECT_NE(text.str().find("offline"), std::string::npos);
}

}  // namespace
