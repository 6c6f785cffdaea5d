#include "server/script_backend.h"

#include <gtest/gtest.h>

#include "server/offline_backend.h"
#include "server/relay_test_support.h"

namespace {

// Model 0 answers from the script; the rest stay offline. Pictures in memory only: the test's working
// folder is shared with the other tests, and one relay keeps one picture folder.
std::string ScriptConfig(const std::string& scriptJson) {
    return R"({"relayPort": 0, "httpPort": 0, "pictureFolder": "", "groups": {"scripted": {"kind": "script"}},
               "models": [{"index": 0, "group": "scripted"}], "script": )" +
           scriptJson + "}";
}

struct ScriptedRelay {
    explicit ScriptedRelay(const std::string& scriptJson) {
        const std::string text = ScriptConfig(scriptJson);
        const RelayConfig config = ParseRelayConfig(text);
        BackendRegistry registry;
        AddScriptBackendKind(registry, text);
        service = std::make_unique<RelayService>(config, registry.build(config));
        service->start();
    }
    std::unique_ptr<RelayService> service;
};

WideText OfflineAnswer(const WideText& prompt) {
    TextRequestFields fields;
    fields.prompt = prompt;
    fields.systemPrompt = u"系统提示";
    fields.modelIndex = 0;
    return OfflineAnswerFor(fields);
}

}  // namespace

TEST(ScriptBackend, ParsesEntriesAndRefusesBadOnes) {
    const auto entries = ParseScriptEntries(
        R"({"script": [{"match": "甲", "answer": "A", "message": "M", "delayMs": 5, "action": "close"}, {}]})");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].match, u"甲");
    EXPECT_EQ(entries[0].answer, u"A");
    EXPECT_EQ(entries[0].message, u"M");
    EXPECT_EQ(entries[0].delayMs, 5);
    EXPECT_EQ(entries[0].action, ReplyAction::Close);
    EXPECT_EQ(entries[1].action, ReplyAction::Reply);
    EXPECT_TRUE(entries[1].match.isEmpty());
    EXPECT_TRUE(ParseScriptEntries("{}").empty());
    for (const char* bad :
         {R"({"script": {}})", R"({"script": [1]})", R"({"script": [{"action": "explode"}]})",
          R"({"script": [{"delayMs": "soon"}]})"}) {
        EXPECT_THROW((void)ParseScriptEntries(bad), std::runtime_error) << bad;
    }
}

// Each entry answers once, the first unused one whose match is in the prompt; an empty match takes
// any prompt; with the list used up the offline answer comes back.
TEST(ScriptBackend, EntriesAreUsedOnceInOrder) {
    ScriptedRelay relay(R"([{"match": "天气", "answer": "晴", "message": "注意"},
                            {"match": "天气", "answer": "雨"},
                            {"answer": "任意"}])");
    FrameClient client;
    ASSERT_TRUE(client.connect(relay.service->relayPort()));
    const struct {
        int64_t id;
        WideText prompt;
        WideText answer;
        WideText message;
    } rows[] = {
        {100001, u"今天天气", u"晴", u"注意"},
        {100002, u"明天天气", u"雨", u""},
        {100003, u"天气如何", u"任意", u""},
        {100004, u"天气又如何", OfflineAnswer(u"天气又如何"), u""},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(client.send(row.id, RelayTextCommand, 7, TextPayload(row.prompt, 0)));
        const auto answer = client.waitAnswer(row.id);
        ASSERT_TRUE(answer) << row.id;
        EXPECT_EQ(answer->answer, row.answer) << row.id;
        EXPECT_EQ(answer->message, row.message) << row.id;
    }
}

// A delayed entry holds no network thread: a later request overtakes it.
TEST(ScriptBackend, DelayedEntryDoesNotHoldOthers) {
    ScriptedRelay relay(R"([{"match": "慢", "answer": "慢答", "delayMs": 600}])");
    FrameClient client;
    ASSERT_TRUE(client.connect(relay.service->relayPort()));
    ASSERT_TRUE(client.send(200001, RelayTextCommand, 7, TextPayload(u"慢", 0)));
    ASSERT_TRUE(client.send(200002, RelayTextCommand, 7, TextPayload(u"快", 1)));
    ASSERT_TRUE(client.waitAnswer(200001));
    ASSERT_TRUE(client.waitAnswer(200002));
    EXPECT_EQ(client.arrivalOrder(), (std::vector<int64_t>{200002, 200001}));
}

// "none" never answers and keeps the connection; "close" ends it in order (the client sees
// operation 5); "reset" ends it with a TCP reset (a receive failure, operation 4).
TEST(ScriptBackend, ActionsNoneCloseAndReset) {
    const struct {
        const char* action;
        std::optional<int32_t> closedOperation;
    } rows[] = {
        {"none", std::nullopt},
        {"close", static_cast<int32_t>(SocketOperation::Close)},
        {"reset", static_cast<int32_t>(SocketOperation::Receive)},
    };
    for (const auto& row : rows) {
        ScriptedRelay relay(std::string(R"([{"answer": "X", "action": ")") + row.action + R"("}])");
        FrameClient client;
        ASSERT_TRUE(client.connect(relay.service->relayPort()));
        ASSERT_TRUE(client.send(300001, RelayTextCommand, 7, TextPayload(u"问", 0)));
        if (!row.closedOperation) {
            EXPECT_FALSE(client.waitReply(300001, 500)) << row.action;
            EXPECT_TRUE(client.socket().isStarted());
            // The connection still answers what comes next.
            ASSERT_TRUE(client.send(300002, RelayTextCommand, 7, TextPayload(u"再问", 0)));
            EXPECT_TRUE(client.waitAnswer(300002));
            continue;
        }
        ASSERT_TRUE(WaitFor([&] { return !client.closedOps().empty(); })) << row.action;
        EXPECT_EQ(client.closedOps(), std::vector<int32_t>{*row.closedOperation}) << row.action;
        EXPECT_EQ(client.replyCount(), 0u) << row.action;
    }
}
