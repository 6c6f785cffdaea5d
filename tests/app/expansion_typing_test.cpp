// The built workbench writing on while an expansion adds to the article round by round: real keys
// into the article between two rounds, against a model that answers each round only when the test
// lets it (the built relay's script back end, held still while the keys go in). Every typed word
// and every round's text stay, in the page and in the article stored at the end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "screen_workbench.h"

namespace {

class ExpansionTyping : public screen_test::ScreenWorkbench {
protected:
    // The built relay on a loopback host of the test's own, every model answering from `script`.
    std::string startScriptedRelay(const std::string& script) {
        std::string models;
        for (int i = 0; i < 24; ++i)
            models +=
                (i ? "," : "") + std::string(R"({"index": )") + std::to_string(i) + R"(, "group": "s"})";
        for (int attempt = 0; attempt < 10 && !(relay_ && relay_->running()); ++attempt) {
            relayHost_ = test_support::OwnLoopbackHost();
            relay_ = std::make_unique<test_support::RelayChild>(
                relayFolder_,
                R"({"bindAddress": ")" + relayHost_ +
                    R"(", "relayPort": 1992, "httpPort": 0, "groups": {"s": {"kind": "script"}},)"
                    R"("models": [)" +
                    models + R"(], "script": )" + script + "}");
        }
        return relay_ && relay_->running() ? relayHost_ : std::string();
    }
    // The workbench connected to `relayHost`, with both expansion options ticked.
    nlohmann::json openConnected(const std::string& relayHost) {
        const std::u16string text = u"[免责声明]\r\n已显示=真\r\n[主界面]\r\n服务器地址=" +
                                    FromUtf8(relayHost) +
                                    u"\r\n[开始创作]\r\nKorvane选中框生成文章时使用大纲=真\r\n"
                                    u"Korvane选中框扩写大纲时细化扩写=真\r\n";
        put("软件配置.ini", "\xFF\xFE" + ToUtf16LeBytes(WideText(text)));
        start();
        return dumpWhenConnected(false);
    }
    // The dump once round `round` is awaited and the page told the article with `words` in it.
    std::optional<nlohmann::json> whileRoundWaits(int round, const std::string& words, int seconds = 60) {
        const std::string waiting = "扩写第 " + std::to_string(round) + " 次";
        return dumpWhen(
            [&](const nlohmann::json& d) {
                return caption(d, "ArticleButton") == waiting && told(d).find(words) != std::string::npos;
            },
            seconds);
    }
    // Each of `parts` once, in this order.
    static void expectInOrder(const std::string& article, const std::vector<std::string>& parts) {
        size_t from = 0;
        for (const std::string& part : parts) {
            const size_t at = article.find(part, from);
            ASSERT_NE(at, std::string::npos) << part << " not after the part before it in\n" << article;
            EXPECT_EQ(article.find(part, at + part.size()), std::string::npos) << part << " twice in\n"
                                                                               << article;
            from = at + part.size();
        }
    }
};

// 生成大纲, then 生成文章 with its outline refined round by round. While the first round is awaited
// the user types at the article's end; while the second is awaited, on where the caret stayed. Each
// round's part goes after the article as the page holds it then: the typed words stay where they
// were typed, before the later rounds, in the page and in the stored article.
TEST_F(ExpansionTyping, WordsTypedBetweenRoundsStay) {
    // Each round takes the model a while: long enough for the test to hold the relay before it answers.
    const std::string delay = std::to_string(test_support::ScaledMs(5000));
    const std::string relay = startScriptedRelay(
        R"([{"answer": "# 春天\n## 甲\n## 乙"}, {"answer": "第一节正文{继续}"},
            {"answer": "第二节正文{继续}", "delayMs": )" +
        delay + R"(},
            {"answer": "第三节正文{完成}", "delayMs": )" +
        delay + "}]");
    ASSERT_FALSE(relay.empty()) << "the relay did not start";
    const nlohmann::json dump = openConnected(relay);
    ASSERT_FALSE(dump.is_null());
    clickOn(dump, "OutlineButton");
    const std::optional<nlohmann::json> outlined = dumpWhen([](const nlohmann::json& d) {
        const auto rows = control(d, "OutlineScrollBox");
        return caption(d, "OutlineButton") == "生成大纲" && rows && (*rows)["shown"] == true;
    });
    ASSERT_TRUE(outlined) << "no outline came";

    clickOn(*outlined, "ArticleButton");
    // The article, then the relay held while the first round is awaited.
    std::optional<nlohmann::json> first = whileRoundWaits(1, "第一节正文");
    ASSERT_TRUE(first) << "the article never came";
    relay_->pause();
    first = dumpWhen([](const nlohmann::json&) { return true; });
    ASSERT_TRUE(first);
    ASSERT_EQ(told(*first).find("第二节正文"), std::string::npos) << "the first round came before the keys";
    clickOn(*first, "ArticleEditor");
    ASSERT_EQ(std::system("xdotool key --clearmodifiers ctrl+End"), 0);
    type("Early");
    ASSERT_TRUE(whileRoundWaits(1, "第一节正文Early", 30)) << "the typed word never reached the page";
    relay_->resume();

    ASSERT_TRUE(whileRoundWaits(2, "第二节正文")) << "the first round never came";
    relay_->pause();
    const std::optional<nlohmann::json> held = dumpWhen([](const nlohmann::json&) { return true; });
    ASSERT_TRUE(held);
    ASSERT_EQ(told(*held).find("第三节正文"), std::string::npos) << "the second round came before the keys";
    type("Late");
    const std::optional<nlohmann::json> second = whileRoundWaits(2, "第一节正文EarlyLate", 30);
    EXPECT_TRUE(second) << "the keys after the first round went elsewhere";
    relay_->resume();

    const std::optional<nlohmann::json> done = dumpWhen([](const nlohmann::json& d) {
        return caption(d, "ArticleButton") == "生成文章" && told(d).find("第三节正文") != std::string::npos;
    });
    ASSERT_TRUE(done) << "the expansion never ended";
    expectInOrder(told(*done), {"第一节正文EarlyLate", "第二节正文", "第三节正文"});

    ::kill(pid_, SIGTERM);
    ASSERT_TRUE(waitForExit(30)) << "still running";
    expectInOrder(ToUtf8(FromUtf16LeBytes(read("ini/[开始创作]文章内容"))),
                  {"第一节正文EarlyLate", "第二节正文", "第三节正文"});
}

}  // namespace
