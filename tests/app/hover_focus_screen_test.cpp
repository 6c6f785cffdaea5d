// The built workbench's boxes that a rest of the real pointer shows, under a window manager: the
// keys typed into the article before and after the pointer rested on a tool button reach the article,
// one after the other at the caret. Skipped elsewhere; the app_hover_focus_* tests run these under
// Xvfb with openbox, at factors 1 and 1.5.
#include <QPoint>
#include <QRect>
#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "screen_workbench.h"
#include "support/time_factor.h"

namespace {

using namespace screen_test;

class HoverBoxesOnScreen : public ScreenWorkbench {
protected:
    static bool shown(const nlohmann::json& dump, const std::string& name) {
        const std::optional<nlohmann::json> c = control(dump, name);
        return c && (*c)["shown"] == true;
    }
    static std::string pageArticle(const nlohmann::json& dump) {
        const std::optional<nlohmann::json> editor = control(dump, "ArticleEditor");
        return editor && (*editor)["pageArticle"].is_string() ? (*editor)["pageArticle"].get<std::string>()
                                                              : std::string();
    }
    static void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }
};

// Typed into the article, the pointer rested on "提问" (its box shows and takes the keys), then moved
// back over the article without a click: the next keys go on in the article at the caret, and the
// end stores both.
TEST_F(HoverBoxesOnScreen, KeysGoBackToTheArticleWhenTheQuestionBoxHides) {
    writeSettings(true);
    std::filesystem::create_directories(at("ini"));
    put("ini/[开始创作]文章内容", ToUtf16LeBytes(u"<p>第一段文字</p><p>第二段文字</p>"));
    start();
    waitForTheEditor();
    waitForFirstDump();
    std::optional<nlohmann::json> dump = dumpWhen([](const nlohmann::json& d) {
        const auto card = control(d, "RelayHolder");
        return shown(d, "ArticleEditor") && card && (*card)["shown"] == true;
    });
    ASSERT_TRUE(dump);
    const QPoint origin = formOrigin(*dump);
    const QRect editor = clientRect(*dump, "ArticleEditor").translated(origin);
    const QRect ask = clientRect(*dump, "AskButton").translated(origin);
    // In the article's upper part, away from the box that opens over the tool row.
    const QPoint inArticle(editor.center().x(), editor.top() + editor.height() / 4);

    // The pointer comes from elsewhere (a synchronous move to where it is waits for nothing).
    run("xdotool mousemove 0 0");
    clickAt(inArticle);
    run("xdotool key --clearmodifiers ctrl+End");
    run("xdotool type --delay 30 'alpha'");
    ASSERT_TRUE(dumpWhen([](const nlohmann::json& d) {
        return pageArticle(d).find("第二段文字alpha") != std::string::npos;
    })) << "the first keys never reached the article";

    run("xdotool mousemove --sync " + std::to_string(ask.center().x()) + " " +
        std::to_string(ask.center().y()));
    ASSERT_TRUE(dumpWhen([](const nlohmann::json& d) { return shown(d, "QuestionBox"); }))
        << "the question box never showed";
    run("xdotool mousemove --sync " + std::to_string(inArticle.x()) + " " + std::to_string(inArticle.y()));
    ASSERT_TRUE(dumpWhen([](const nlohmann::json& d) { return !shown(d, "QuestionBox"); }))
        << "the question box stayed";

    run("xdotool type --delay 30 'omega'");
    const std::optional<nlohmann::json> typed = dumpWhen(
        [](const nlohmann::json& d) { return pageArticle(d).find("alphaomega") != std::string::npos; }, 20);
    EXPECT_TRUE(typed) << "the keys after the rest went elsewhere";

    ::kill(pid_, SIGTERM);
    ASSERT_TRUE(waitForExit(30));
    const WideText stored = FromUtf16LeBytes(read("ini/[开始创作]文章内容"));
    EXPECT_TRUE(stored.contains(u"第二段文字alphaomega")) << ToUtf8(stored);
}

}  // namespace
