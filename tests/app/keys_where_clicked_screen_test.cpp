// The built workbench's keys go where the user clicks, whatever the program did before, with the
// real pointer and keys under a window manager: after a tool's result was taken, when the outline
// makes way for the arriving article, and while a tool waits for its answer (the built relay held
// still until the test lets it answer). Skipped elsewhere; the app_keys_where_clicked_* tests run
// these under Xvfb with openbox, at factors 1 and 1.5.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <thread>

#include "relay/relay_frame.h"
#include "screen_workbench.h"
#include "support/time_factor.h"

namespace {

using screen_test::Clock;

class KeysWhereClicked : public screen_test::ScreenWorkbench {
protected:
    // The workbench on `article` with the title "春天" and `settings` lines, connected to the
    // built relay; the dump once the page shows.
    nlohmann::json openConnected(const WideText& article, const std::u16string& settings = u"") {
        const std::string relay = startRelay();
        EXPECT_FALSE(relay.empty()) << "the relay did not start";
        if (relay.empty()) return {};
        std::u16string text = u"[免责声明]\r\n已显示=真\r\n[主界面]\r\n服务器地址=";
        text += FromUtf8(relay).str();
        text += u"\r\n[创作主题]\r\n组合框主标题.内容=春天\r\n";
        text += settings;
        put("软件配置.ini", "\xFF\xFE" + ToUtf16LeBytes(WideText(text)));
        std::filesystem::create_directories(at("ini"));
        put("ini/[开始创作]文章内容", ToUtf16LeBytes(article));
        start();
        return dumpWhenConnected(true);
    }
    static void keys(const std::string& keys) {
        ASSERT_EQ(std::system(("xdotool key --clearmodifiers " + keys).c_str()), 0) << keys;
    }
    static std::string text(const nlohmann::json& dump, const std::string& name) {
        const auto c = control(dump, name);
        return c && (*c)["text"].is_string() ? (*c)["text"].get<std::string>() : std::string();
    }
    static bool shown(const nlohmann::json& dump, const std::string& name) {
        const auto c = control(dump, name);
        return c && (*c)["shown"] == true;
    }
    std::optional<nlohmann::json> dumpWhenTold(const std::string& words, int seconds = 30) {
        return dumpWhen([&](const nlohmann::json& d) { return told(d).find(words) != std::string::npos; },
                        seconds);
    }
    // The end as a closed terminal asks for it; the article and the settings stored then.
    std::pair<std::string, std::string> endAndReadWhatIsStored() {
        ::kill(pid_, SIGTERM);
        EXPECT_TRUE(waitForExit(30)) << "still running";
        return {ToUtf8(FromUtf16LeBytes(read("ini/[开始创作]文章内容"))),
                ToUtf8(FromUtf16LeBytes(read("软件配置.ini").substr(2)))};
    }
    // The article's first paragraph selected with real keys.
    void selectTheFirstParagraph(const nlohmann::json& dump) {
        clickOn(dump, "ArticleEditor");
        keys("ctrl+Home shift+End");
    }
    // A point in the article's page, below its toolbar.
    static QPoint inTheArticle(const nlohmann::json& dump) {
        const QRect editor = clientRect(dump, "ArticleEditor").translated(formOrigin(dump));
        return {editor.center().x(), editor.top() + editor.height() * 2 / 3};
    }
    // A point in the middle of the first line of text the page shows: below the toolbar (whose
    // lines run across most of the editor), the first row holding dark pixels.
    static std::optional<QPoint> firstLineOfText(const nlohmann::json& dump) {
        const QRect editor = clientRect(dump, "ArticleEditor").translated(formOrigin(dump));
        const QImage image = screen_test::screenArea(editor);
        const auto longRun = [&](int y) {
            for (int x = 0, run = 0; x < image.width(); ++x) {
                run = (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF ? run + 1 : 0;
                if (run > image.width() * 6 / 10) return true;
            }
            return false;
        };
        const auto firstDark = [&](int y) {
            for (int x = 0; x < image.width() / 2; ++x)
                if (qGray(image.pixel(x, y)) < 128) return x;
            return -1;
        };
        int below = 0;
        for (int y = 0; y < image.height() / 2; ++y)
            if (longRun(y)) below = y + 1;
        int top = below;
        while (top < image.height() && firstDark(top) < 0) ++top;
        if (top >= image.height()) return std::nullopt;
        int bottom = top;
        int left = firstDark(top);
        while (bottom + 1 < image.height() && firstDark(bottom + 1) >= 0) {
            ++bottom;
            left = std::min(left, firstDark(bottom));
        }
        return editor.topLeft() + QPoint(left + 10, (top + bottom) / 2);
    }
    // The share of the area's pixels that are the page's white.
    static double whiteShare(const QRect& area) {
        return screen_test::lookOf(screen_test::screenArea(area)).shareOf(0xFFFFFF);
    }
};

constexpr const char16_t* TwoParagraphs = u"<p>第一段文字</p><p>第二段文字</p>";

// A tool's result taken with each of the four result buttons; then a click into the title and
// words, a click back into the article and words: the article's words are in the article (the page
// and the stored one), never in the title.
TEST_F(KeysWhereClicked, TheArticleTakesTheKeysAgainAfterAToolsResult) {
    const nlohmann::json dump = openConnected(TwoParagraphs);
    ASSERT_FALSE(dump.is_null());
    const std::string results[] = {"ResultOverwriteButton", "ResultInsertButton", "ResultCopyButton",
                                   "ResultDiscardButton"};
    std::string typed;
    for (size_t k = 0; k < std::size(results); ++k) {
        const std::string& result = results[k];
        SCOPED_TRACE(result);
        selectTheFirstParagraph(dump);
        clickOn(dump, "PolishButton");
        const std::optional<nlohmann::json> answered = dumpWhen([&](const nlohmann::json& d) {
            return caption(d, "PolishButton") == "润色" && shown(d, result);
        });
        ASSERT_TRUE(answered) << "no result came";
        clickOn(*answered, result);
        ASSERT_TRUE(dumpWhen([&](const nlohmann::json& d) { return !shown(d, result); })) << "still shown";

        clickOn(dump, "MainTitleBox");
        keys("End");
        const std::string title = "T" + std::to_string(k);
        type(title);
        ASSERT_TRUE(dumpWhen([&](const nlohmann::json& d) {
            return text(d, "MainTitleBox").ends_with(title);
        })) << "the title never took its keys";
        clickAt(inTheArticle(dump));
        keys("ctrl+End");
        const std::string body = "Body" + std::to_string(k);
        type(body);
        typed += body;
        const std::optional<nlohmann::json> after = dumpWhenTold(body);
        EXPECT_TRUE(after) << "the article's words went elsewhere";
        const std::optional<nlohmann::json> now = dumpWhen([](const nlohmann::json&) { return true; });
        ASSERT_TRUE(now);
        EXPECT_EQ(text(*now, "MainTitleBox").find("Body"), std::string::npos) << text(*now, "MainTitleBox");
        if (!after) break;
    }
    const auto [article, settings] = endAndReadWhatIsStored();
    for (size_t k = 0; k < std::size(results); ++k)
        EXPECT_NE(article.find("Body" + std::to_string(k)), std::string::npos) << article;
    EXPECT_EQ(settings.find("Body"), std::string::npos) << settings;
}

// Words typed into an outline row while the article arrives: when the view switches to the article
// the keys go on in the article's page, and every key is either in the row (as the next article
// step's prompt shows) or in the article, one after the other.
TEST_F(KeysWhereClicked, KeysTypedIntoAnOutlineRowGoOnInTheArrivingArticle) {
    const nlohmann::json dump =
        openConnected(TwoParagraphs, u"[开始创作]\r\nKorvane选中框生成文章时使用大纲=真\r\n");
    ASSERT_FALSE(dump.is_null());
    const std::string outlineCaption = caption(dump, "OutlineButton");
    clickOn(dump, "OutlineButton");
    const std::optional<nlohmann::json> outline = dumpWhen([&](const nlohmann::json& d) {
        return shown(d, "OutlineScrollBox") && caption(d, "OutlineButton") == outlineCaption &&
               relay_->framesWithCommand(RelayTextCommand).size() == 1;
    });
    ASSERT_TRUE(outline) << "no outline came";

    relay_->pause();
    clickOn(*outline, "ArticleButton");
    ASSERT_TRUE(dumpWhen([](const nlohmann::json& d) { return caption(d, "ArticleButton") != "生成文章"; }))
        << "the article step never started";
    // Into the first row, at its end.
    const QRect rows = clientRect(*outline, "OutlineContainer").translated(formOrigin(*outline));
    const char* factor = std::getenv("QUORELLA_DPI_SCALE");
    const int rowMiddle = static_cast<int>(12 * (factor ? std::atof(factor) : 1.0));
    const QPoint row(rows.left() + rows.width() / 3, rows.top() + rowMiddle);
    ASSERT_EQ(std::system(("xdotool mousemove --sync " + std::to_string(row.x()) + " " +
                           std::to_string(row.y()) + " click --repeat 2 1")
                              .c_str()),
              0);
    keys("End");
    type("Row");

    // The answer comes while the keys go on.
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz";
    std::thread typing([&] { (void)std::system(("xdotool type --delay 150 '" + alphabet + "'").c_str()); });
    relay_->resume();
    typing.join();
    const std::optional<nlohmann::json> article = dumpWhenTold("z", 60);
    ASSERT_TRUE(article) << "no key reached the article";
    EXPECT_TRUE(shown(*article, "ArticleEditor"));
    EXPECT_FALSE(shown(*article, "OutlineScrollBox"));
    const std::string inArticle = told(*article);
    size_t cut = 0;
    while (cut < alphabet.size() && inArticle.find(alphabet.substr(cut)) == std::string::npos) ++cut;
    ASSERT_LT(cut, alphabet.size()) << inArticle;
    // At the article's end, in a paragraph of their own; the answer's headings as it gave them.
    EXPECT_TRUE(std::regex_search(inArticle, std::regex("<p>\\s*" + alphabet.substr(cut) + "\\s*</p>\\s*$")))
        << inArticle;
    EXPECT_TRUE(std::regex_search(inArticle, std::regex("^\\s*<h2>\\s*春天\\s*</h2>"))) << inArticle;
    const std::regex heading("<h([1-6])>([\\s\\S]*?)</h\\1>");
    int headings = 0;
    for (auto h = std::sregex_iterator(inArticle.begin(), inArticle.end(), heading);
         h != std::sregex_iterator(); ++h, ++headings)
        EXPECT_FALSE(std::regex_search((*h)[2].str(), std::regex("[a-z]"))) << h->str();
    EXPECT_GT(headings, 1) << inArticle;

    // The row's value goes out with the next article step.
    ASSERT_TRUE(dumpWhen([](const nlohmann::json& d) { return caption(d, "ArticleButton") == "生成文章"; }));
    clickOn(*article, "ArticleButton");
    const auto until = Clock::now() + std::chrono::milliseconds(test_support::ScaledMs(30000));
    while (relay_->framesWithCommand(RelayTextCommand).size() < 3 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto frames = relay_->framesWithCommand(RelayTextCommand);
    ASSERT_EQ(frames.size(), 3u);
    const std::string prompt = frames[2].fields["prompt"].get<std::string>();
    const std::string inRow = "Row" + alphabet.substr(0, cut);
    EXPECT_NE(prompt.find(inRow), std::string::npos)
        << "typed into the article: " << alphabet.substr(cut) << "\n"
        << prompt;
    EXPECT_EQ(prompt.find(inRow + alphabet[cut]), std::string::npos) << prompt;
}

// While a tool waits, the article takes no keys and shows it: a grey wash over its page. A click on
// it then takes the keys from the box that held them, so the words typed next reach neither the
// title nor the requirements; once the result is taken the page looks as before.
TEST_F(KeysWhereClicked, AClickOnTheWaitingArticleTakesTheKeysFromTheBoxes) {
    const nlohmann::json dump = openConnected(TwoParagraphs);
    ASSERT_FALSE(dump.is_null());
    const QPoint page = inTheArticle(dump);
    const QRect area(page - QPoint(60, 20), QSize(120, 40));
    const double normal = whiteShare(area);
    ASSERT_GT(normal, 0.9) << "the page is not white where the test looks";

    selectTheFirstParagraph(dump);
    relay_->pause();
    clickOn(dump, "PolishButton");
    ASSERT_TRUE(dumpWhen([](const nlohmann::json& d) { return caption(d, "PolishButton") == "稍等"; }));
    for (const std::string box : {"RequirementsBox", "MainTitleBox"}) {
        SCOPED_TRACE(box);
        clickOn(dump, box);
        clickAt(page);
        type("Lost");
    }
    const auto until = Clock::now() + std::chrono::milliseconds(test_support::ScaledMs(10000));
    double waiting = whiteShare(area);
    while (waiting > 0.1 && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        waiting = whiteShare(area);
    }
    EXPECT_LT(waiting, 0.1) << "the waiting article looks as always";
    const std::optional<nlohmann::json> now = dumpWhen([](const nlohmann::json&) { return true; });
    ASSERT_TRUE(now);
    EXPECT_EQ(text(*now, "MainTitleBox"), text(dump, "MainTitleBox"));
    EXPECT_EQ(text(*now, "RequirementsBox"), text(dump, "RequirementsBox"));
    EXPECT_EQ(told(*now).find("Lost"), std::string::npos);

    relay_->resume();
    const std::optional<nlohmann::json> answered = dumpWhen([](const nlohmann::json& d) {
        return caption(d, "PolishButton") == "润色" && shown(d, "ResultDiscardButton");
    });
    ASSERT_TRUE(answered) << "no result came";
    clickOn(*answered, "ResultDiscardButton");
    const auto drawn = Clock::now() + std::chrono::milliseconds(test_support::ScaledMs(10000));
    double after = whiteShare(area);
    while (after < 0.9 && Clock::now() < drawn) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        after = whiteShare(area);
    }
    EXPECT_GT(after, 0.9) << "the page kept its disabled look";
    const auto [article, settings] = endAndReadWhatIsStored();
    EXPECT_EQ(settings.find("Lost"), std::string::npos) << settings;
    EXPECT_EQ(article.find("Lost"), std::string::npos) << article;
}

// A paragraph chosen with a triple click of the real pointer ends at the start of the next block:
// the tool sends that paragraph alone, and 覆盖 replaces it alone; the heading after it stays as it
// was.
TEST_F(KeysWhereClicked, ATripleClickedParagraphIsAllAToolSendsAndReplaces) {
    const nlohmann::json dump = openConnected(u"<p>第一段文字</p><h3>第二节标题</h3><p>第二节正文</p>");
    ASSERT_FALSE(dump.is_null());
    const std::optional<QPoint> line = firstLineOfText(dump);
    ASSERT_TRUE(line) << "no text shows in the page";
    ASSERT_EQ(std::system(("xdotool mousemove --sync " + std::to_string(line->x()) + " " +
                           std::to_string(line->y()) + " click --repeat 3 --delay 80 1")
                              .c_str()),
              0);
    clickOn(dump, "PolishButton");
    const std::optional<nlohmann::json> answered = dumpWhen([](const nlohmann::json& d) {
        return caption(d, "PolishButton") == "润色" && shown(d, "ResultOverwriteButton");
    });
    ASSERT_TRUE(answered) << "no result came";
    const auto frames = relay_->framesWithCommand(RelayTextCommand);
    ASSERT_EQ(frames.size(), 1u);
    // The tool's part of the prompt (the whole article goes along as its context).
    const std::string prompt = frames[0].fields["prompt"].get<std::string>();
    const size_t from = prompt.find("{被润色内容开始}");
    const size_t to = prompt.find("{被润色内容结束}");
    ASSERT_LT(from, to) << prompt;
    const std::string sent = prompt.substr(from, to - from);
    EXPECT_NE(sent.find("第一段文字"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("<h3"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("第二节"), std::string::npos) << sent;

    clickOn(*answered, "ResultOverwriteButton");
    const std::optional<nlohmann::json> replaced = dumpWhenTold("【离线润色】");
    ASSERT_TRUE(replaced) << "the result never went in";
    const std::string article = told(*replaced);
    EXPECT_TRUE(std::regex_search(article, std::regex("<h3>\\s*第二节标题\\s*</h3>"))) << article;
    EXPECT_LT(article.find("【离线润色】"), article.find("<h3>")) << article;
    EXPECT_EQ(article.find("<h3>"), article.rfind("<h3>")) << article;
}

// The workbench waits for its page as much longer as its time factor says: a selection the page
// gives late (its renderer stopped for a moment) still reaches the tool.
TEST_F(KeysWhereClicked, ASelectionThePageGivesLateStillReachesTheTool) {
    const double factor = std::max(40.0, 10 * test_support::TestTimeFactor());
    moreEnvironment_ = {{"QUORELLA_TEST_TIME_FACTOR", std::to_string(static_cast<int>(factor))}};
    const nlohmann::json dump = openConnected(TwoParagraphs);
    ASSERT_FALSE(dump.is_null());
    selectTheFirstParagraph(dump);
    const std::string renderer =
        screen_test::commandOutput("pgrep -P " + std::to_string(pid_) + " -f -- --type=renderer");
    const pid_t page = static_cast<pid_t>(std::atoi(renderer.c_str()));
    ASSERT_GT(page, 0) << "no renderer";
    ASSERT_EQ(::kill(page, SIGSTOP), 0);
    clickOn(dump, "PolishButton");
    // Far longer than the program's own wait for the selection, twice over.
    std::this_thread::sleep_for(std::chrono::milliseconds(test_support::ScaledMs(3000)));
    ASSERT_EQ(::kill(page, SIGCONT), 0);
    const auto until = Clock::now() + std::chrono::milliseconds(test_support::ScaledMs(30000));
    while (relay_->framesWithCommand(RelayTextCommand).empty() && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto frames = relay_->framesWithCommand(RelayTextCommand);
    ASSERT_EQ(frames.size(), 1u) << "the tool never asked: the late selection was taken for none";
    EXPECT_NE(frames[0].fields["prompt"].get<std::string>().find("第一段文字"), std::string::npos);
}

// Every tool clicked as soon as the pointer reaches it, the pointer left there until the answer
// shows; then the pointer moved by hand, through every point, onto a result button and clicked: the
// answer is taken as the button says. No box a rest shows covers the result row, the language stays
// as it was, and no list opens.
TEST_F(KeysWhereClicked, AToolsAnswerIsTakenWhereThePointerWasLeft) {
    const nlohmann::json dump = openConnected(TwoParagraphs);
    ASSERT_FALSE(dump.is_null());
    const std::string language = text(dump, "LanguageBox");
    const std::string tools[] = {"TranslateButton", "AskButton",    "ContinueButton",
                                 "ExpandButton",    "PolishButton", "RewriteButton"};
    const std::string results[] = {"ResultInsertButton", "ResultOverwriteButton", "ResultCopyButton",
                                   "ResultDiscardButton"};
    const QPoint origin = formOrigin(dump);
    const auto centre = [&](const std::string& name) { return origin + clientRect(dump, name).center(); };
    for (const std::string& tool : tools) {
        for (const std::string& result : results) {
            SCOPED_TRACE(tool + " then " + result);
            selectTheFirstParagraph(dump);
            const std::optional<nlohmann::json> before = dumpWhen([](const nlohmann::json&) { return true; });
            ASSERT_TRUE(before);
            const std::string toolCaption = caption(*before, tool);
            const std::string article = told(*before);
            // Onto the tool from aside and clicked at once, before any rest.
            const QPoint on = centre(tool);
            ASSERT_EQ(std::system(("xdotool mousemove --sync " + std::to_string(on.x()) + " " +
                                   std::to_string(on.y() + clientRect(dump, tool).height()) + " mousemove " +
                                   std::to_string(on.x()) + " " + std::to_string(on.y()) + " click 1")
                                      .c_str()),
                      0);
            ASSERT_TRUE(dumpWhen([&](const nlohmann::json& d) {
                return caption(d, tool) == toolCaption && shown(d, result);
            })) << "no answer came";
            // Long enough for any box a rest would show.
            std::this_thread::sleep_for(std::chrono::milliseconds(test_support::ScaledMs(1000)));
            const std::optional<nlohmann::json> answered =
                dumpWhen([](const nlohmann::json&) { return true; });
            ASSERT_TRUE(answered);
            for (const std::string& r : results)
                EXPECT_FALSE(control(*answered, r)->contains("coveredBy"))
                    << r << " is covered by " << (*control(*answered, r))["coveredBy"];
            EXPECT_FALSE(shown(*answered, "LanguageBox"));
            EXPECT_FALSE(shown(*answered, "QuestionBox"));

            // By hand onto the result button, a pixel at a time, and clicked.
            const QPoint to = centre(result);
            std::string walk = "xdotool";
            QPoint at = on;
            while (at != to) {
                at += QPoint((to.x() > at.x()) - (to.x() < at.x()), (to.y() > at.y()) - (to.y() < at.y()));
                walk +=
                    " mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " sleep 0.003";
            }
            ASSERT_EQ(std::system((walk + " click 1").c_str()), 0);
            const std::optional<nlohmann::json> taken = dumpWhen([&](const nlohmann::json& d) {
                return !shown(d, result) && (result == "ResultCopyButton" ||
                                             result == "ResultDiscardButton" || told(d) != article);
            });
            EXPECT_TRUE(taken) << "the answer was not taken";
            const std::optional<nlohmann::json> after = dumpWhen([](const nlohmann::json&) { return true; });
            ASSERT_TRUE(after);
            EXPECT_EQ(text(*after, "LanguageBox"), language) << "the language changed";
            EXPECT_NE((*control(*after, "LanguageBox"))["listOpen"], true) << "the language list opened";
            if (result == "ResultCopyButton" || result == "ResultDiscardButton") {
                EXPECT_EQ(told(*after), article);
            }
            if (!taken) return;
            ASSERT_EQ(std::system("xdotool mousemove 0 0"), 0);
        }
    }
}

}  // namespace
