// The built workbench writing on while a picture run works beside the user: real keys into the
// article while the pictures are on their way from a picture engine that takes its time (the built
// relay held still until the test lets it answer). Every typed word stays, in the page, in the
// program's kept copy and in the article stored at the end, beside the run's pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "relay/relay_frame.h"
#include "screen_workbench.h"

namespace {

using screen_test::Clock;

class PictureRunTyping : public screen_test::ScreenWorkbench {
protected:
    // The workbench on `article`, connected to the built relay; the dump once the page shows.
    nlohmann::json openConnected(const WideText& article) {
        const std::string relay = startRelay();
        EXPECT_FALSE(relay.empty()) << "the relay did not start";
        if (relay.empty()) return {};
        writeSettings(true, relay);
        std::filesystem::create_directories(at("ini"));
        put("ini/[开始创作]文章内容", ToUtf16LeBytes(article));
        start();
        return dumpWhenConnected(true);
    }
    // A click into the article, the caret to its end.
    void toTheArticlesEnd(const nlohmann::json& dump) {
        clickOn(dump, "ArticleEditor");
        ASSERT_EQ(std::system("xdotool key --clearmodifiers ctrl+End"), 0);
    }
    std::optional<nlohmann::json> dumpWhenTold(const std::string& words, int seconds = 60) {
        return dumpWhen([&](const nlohmann::json& d) { return told(d).find(words) != std::string::npos; },
                        seconds);
    }
    static int pictures(const std::string& article) {
        int count = 0;
        for (size_t at = article.find("<img"); at != std::string::npos; at = article.find("<img", at + 1))
            ++count;
        return count;
    }
    // The end as a closed terminal or a logout asks for it; the article stored then.
    std::string endAndReadTheStoredArticle() {
        ::kill(pid_, SIGTERM);
        EXPECT_TRUE(waitForExit(30)) << "still running";
        return ToUtf8(FromUtf16LeBytes(read("ini/[开始创作]文章内容")));
    }

    // Ten paragraphs long enough for a picture each, then a short one to write on.
    static WideText TenParagraphsAndAnEnd() {
        static const WideText words =
            u"春天来了万物复苏草长莺飞柳绿花红燕子归来田野青青溪水潺潺孩子们在山坡上放风筝";
        WideText html;
        for (int i = 0; i < 10; ++i) {
            WideText paragraph;
            for (int n = 0; n < 60; ++n) paragraph.push_back(words[(n * 3 + i * 11) % words.length()]);
            html += u"<p>" + WideText::number(i) + paragraph + u"</p>\r\n";
        }
        return html + u"<p>结尾</p>";
    }
};

// 配图 with nothing selected: words typed at the article's end while the pictures are on their way,
// and more once they are in. The caret stayed at the end: the words follow each other there, and
// the page, the kept copy and the stored article hold them and every picture the relay made.
TEST_F(PictureRunTyping, WordsTypedDuringAWholeArticleRunStay) {
    const nlohmann::json dump = openConnected(TenParagraphsAndAnEnd());
    ASSERT_FALSE(dump.is_null());
    relay_->pause();
    clickOn(dump, "PictureButton");
    ASSERT_TRUE(dumpWhen([](const nlohmann::json& d) { return caption(d, "PictureButton") != "配图"; }))
        << "no run started";
    toTheArticlesEnd(dump);
    type("Early");
    ASSERT_TRUE(dumpWhenTold("结尾Early")) << "the typed word never reached the page";
    relay_->resume();
    const std::optional<nlohmann::json> done = dumpWhen([](const nlohmann::json& d) {
        return caption(d, "PictureButton") == "配图" && pictures(told(d)) > 0;
    });
    ASSERT_TRUE(done) << "the run never ended";
    type("Late");
    std::optional<nlohmann::json> after = dumpWhenTold("结尾EarlyLate", 30);
    EXPECT_TRUE(after) << "the typed words are not in the page's article";
    if (!after) after = dumpWhen([](const nlohmann::json&) { return true; });
    ASSERT_TRUE(after);
    const size_t asked = relay_->framesWithCommand(RelayPictureCommand).size();
    EXPECT_GE(asked, 1u);
    EXPECT_NE(told(*after).find("结尾EarlyLate"), std::string::npos) << told(*after);
    EXPECT_EQ(pictures(told(*after)), static_cast<int>(asked)) << told(*after);

    const std::string stored = endAndReadTheStoredArticle();
    EXPECT_NE(stored.find("结尾EarlyLate"), std::string::npos) << stored;
    EXPECT_EQ(pictures(stored), static_cast<int>(asked)) << stored;
    EXPECT_NE(stored.find("0春"), std::string::npos) << stored;
}

// 配图 with text selected: words typed at the article's end while the picture is on its way, and on
// when it shows above the button; 插入 then puts it at the caret. Nothing typed is lost.
TEST_F(PictureRunTyping, WordsTypedDuringASelectionRunStay) {
    const nlohmann::json dump = openConnected(TenParagraphsAndAnEnd());
    ASSERT_FALSE(dump.is_null());
    clickOn(dump, "ArticleEditor");
    ASSERT_EQ(std::system("xdotool key --clearmodifiers ctrl+Home shift+End"), 0);
    relay_->pause();
    clickOn(dump, "PictureButton");
    ASSERT_TRUE(dumpWhen([](const nlohmann::json& d) { return caption(d, "PictureButton") == "选文配图中"; }))
        << "no selection run started";
    toTheArticlesEnd(dump);
    type("Early");
    ASSERT_TRUE(dumpWhenTold("结尾Early")) << "the typed word never reached the page";
    relay_->resume();
    const std::optional<nlohmann::json> shown = dumpWhen([](const nlohmann::json& d) {
        const auto insert = control(d, "InsertPictureButton");
        return caption(d, "PictureButton") == "配图" && insert && (*insert)["shown"] == true;
    });
    ASSERT_TRUE(shown) << "the selection picture never came";
    type("Late");
    EXPECT_TRUE(dumpWhenTold("结尾EarlyLate", 30)) << "keys after the picture came went elsewhere";
    clickOn(*shown, "InsertPictureButton");
    const std::optional<nlohmann::json> inserted =
        dumpWhen([](const nlohmann::json& d) { return pictures(told(d)) == 1; }, 30);
    ASSERT_TRUE(inserted) << "the picture never went in";
    EXPECT_NE(told(*inserted).find("结尾EarlyLate"), std::string::npos) << told(*inserted);
    EXPECT_LT(told(*inserted).find("结尾EarlyLate"), told(*inserted).find("<img")) << told(*inserted);

    const std::string stored = endAndReadTheStoredArticle();
    EXPECT_NE(stored.find("结尾EarlyLate"), std::string::npos) << stored;
    EXPECT_EQ(pictures(stored), 1) << stored;
}

}  // namespace
