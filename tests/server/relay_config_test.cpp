/*
 * Checks how relay configurations are read and used: the built-in default binds to loopback and
 * sends every model and engine to the offline kind, and parsed JSON sets ports, provider groups,
 * per-index routes and version details. The backend registry refuses any kind nobody has
 * registered, and builds text backends through the factory registered for a kind. Malformed
 * configurations throw a runtime_error whose message names the bad field or group. The deny list
 * matches single addresses and IPv4 or IPv6 blocks, and refuses malformed entries.
 */
#include "server/relay_config.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "server/backend.h"
#include "server/deny_list.h"
#include "server/relay_test_support.h"

TEST(RelayConfigTest, DefaultIsLoopbackAndOffline) {
    const RelayConfig config = DefaultRelayConfig();
    EXPECT_EQ(config.bindAddress, "127.0.0.1");
    EXPECT_EQ(config.advertisedHost(), "127.0.0.1");
    EXPECT_EQ(config.relayPort, 1992);
    EXPECT_EQ(config.httpPort, 1993);
    EXPECT_EQ(config.maxMessageBytes, 64ull * 1024 * 1024);
    EXPECT_EQ(config.pictureFolder, "pictures");
    EXPECT_TRUE(config.denyList.empty());
    EXPECT_EQ(config.version.number, 0);
    ASSERT_EQ(config.models.size(), 24u);
    ASSERT_EQ(config.engines.size(), 16u);
    EXPECT_EQ(config.models[0].name, "智谱Flash");
    EXPECT_EQ(config.models[23].name, "讯飞Lite联网");
    EXPECT_EQ(config.engines[0].name, "智谱CogView4");
    EXPECT_EQ(config.engines[15].name, "GPTdallE3");
    for (const auto& model : config.models) EXPECT_EQ(config.groups.at(model.group).kind, "offline");
    for (const auto& engine : config.engines) EXPECT_EQ(engine.kind, "offline");
    // The default JSON text must parse back to the same routes and picture folder as the built
    // default.
    const RelayConfig again = ParseRelayConfig(DefaultRelayConfigJson());
    EXPECT_EQ(again.models.size(), 24u);
    EXPECT_EQ(again.engines[9].name, "讯飞");
    EXPECT_EQ(again.pictureFolder, "pictures");
    // An explicitly empty picture folder is kept empty, not replaced by the default "pictures".
    EXPECT_EQ(ParseRelayConfig(R"({"pictureFolder": ""})").pictureFolder, "");
}

TEST(RelayConfigTest, MapsModelsAndEnginesToBackends) {
    const RelayConfig config = ParseRelayConfig(R"({
        "bindAddress": "0.0.0.0", "relayPort": 2992, "httpPort": 2993,
        "groups": {"deepseek": {"kind": "test-upstream", "baseUrl": "https://api.example.com/v1", "apiKeyEnv": "DEEPSEEK_KEY"}},
        "models": [{"index": 3, "group": "deepseek", "model": "deepseek-chat"}],
        "engines": [{"index": 15, "kind": "test-images", "group": "deepseek", "model": "dall-e-3"}],
        "version": {"number": 12, "ask": false, "address": "http://h/u.rar", "notes": "n"},
        "notice": "hi", "denyList": ["192.168.0.0/16"]
    })");
    // Binding to all interfaces leaves the advertised host at loopback here.
    EXPECT_EQ(config.advertisedHost(), "127.0.0.1");
    EXPECT_EQ(config.relayPort, 2992);
    EXPECT_EQ(config.models[3].group, "deepseek");
    EXPECT_EQ(config.models[3].model, "deepseek-chat");
    // A route given in JSON gets no display name, and indexes not listed, such as 4, keep the
    // offline group.
    EXPECT_EQ(config.models[3].name, "");
    EXPECT_EQ(config.models[4].group, "offline");
    EXPECT_EQ(config.groups.at("deepseek").apiKeyEnv, "DEEPSEEK_KEY");
    EXPECT_FALSE(config.version.ask);

    // Unknown kinds are refused until a back end registers them.
    EXPECT_THROW((void)BackendRegistry().build(config), std::runtime_error);
    // Answers with the text its factory gave it, so the answer shows what the factory received.
    struct Named : TextBackend {
        std::string model;
        AnswerOutcome generate(const TextJob&) override { return {FromUtf8(model), {}}; }
    };
    BackendRegistry registry;
    registry.addTextKind("test-upstream", [](const ProviderGroup& group, const ModelRoute& route) {
        auto backend = std::make_shared<Named>();
        backend->model = group.baseUrl + " " + route.model;
        return backend;
    });
    // Registered only so that engine 15's "test-images" kind no longer makes build throw.
    registry.addPictureKind("test-images", [](const EngineRoute&, const ProviderGroup*) { return nullptr; });
    const BackendSet set = registry.build(config);
    EXPECT_EQ(set.models[3]->generate({}).answer, u"https://api.example.com/v1 deepseek-chat");
}

TEST(RelayConfigTest, BadConfigurationsSayWhy) {
    struct Case {
        const char* json;
        const char* reason;
    };
    // Each case pairs bad JSON with text its error must contain: 70000 is above the largest port,
    // 65535; index 24 is past the 24 models numbered 0 to 23; an unknown group is named in the
    // message.
    const Case cases[] = {
        {"not json", "not valid JSON"},
        {"[]", "JSON object"},
        {R"({"relayPort": 70000})", "relayPort"},
        {R"({"relayPort": "x"})", "relayPort"},
        {R"({"models": [{"index": 24}]})", "models"},
        {R"({"engines": [{"index": -1}]})", "engines"},
        {R"({"models": [{"index": 1, "group": "nowhere"}]})", "nowhere"},
        {R"({"engines": [{"index": 1, "group": "nowhere"}]})", "nowhere"},
        {R"({"maxMessageBytes": 10})", "maxMessageBytes"},
    };
    for (const auto& c : cases) {
        try {
            (void)ParseRelayConfig(c.json);
            // Reached only when the parser accepted a bad configuration.
            ADD_FAILURE() << c.json;
        } catch (const std::runtime_error& e) {
            // Matching a substring lets the wording change as long as the field is named.
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST(DenyListTest, AddressesAndBlocks) {
    // A single address, a /16 IPv4 block and a /32 IPv6 block.
    const DenyList list({"10.1.2.3", "192.168.0.0/16", "2001:db8::/32"});
    struct Case {
        const char* address;
        bool denied;
    };
    const Case cases[] = {
        {"10.1.2.3", true},        {"10.1.2.4", false},     {"192.168.7.9", true},  {"192.169.0.1", false},
        {"::ffff:10.1.2.3", true}, {"2001:db8:1::5", true}, {"2001:db9::1", false}, {"127.0.0.1", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(list.denies(boost::asio::ip::make_address(c.address)), c.denied) << c.address;
    }
    // An empty list denies nothing.
    EXPECT_FALSE(DenyList().denies(boost::asio::ip::make_address("127.0.0.1")));
    // A host name, an IPv4 prefix over 32, an empty prefix and an IPv6 prefix over 128 are all
    // refused.
    for (const char* bad : {"host.example", "10.0.0.0/33", "10.0.0.0/", "::1/129"}) {
        EXPECT_THROW(DenyList({bad}), std::runtime_error) << bad;
    }
}
