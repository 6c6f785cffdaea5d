// The built workbench writing on while a picture run works beside the user: real keys into the
// article while the pictures are on their way from a picture engine that takes its time (the built
// relay held still until the test lets it answer). Every typed word stays, in the page, in the
// program's kept copy and in the article stored at the end, beside the run's pictures.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QMimeData>
#include <cstdlib>
#include <regex>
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

// A picture run at 100 % over an article of long headings, lists and a quote: every picture goes
// after the whole block it illustrates, never inside a heading, a list item or the quote; words
// typed after the heading's picture (the real pointer clicked beside it) are a paragraph's, not the
// heading's; the rich copy hands no paragraph inside a heading to the desktop.
class PictureRunShape : public PictureRunTyping {
protected:
    // The workbench on `article`, pictures at every suitable paragraph, as small as they come.
    nlohmann::json openForAWholeRun(const WideText& article) {
        const std::string relay = startRelay();
        EXPECT_FALSE(relay.empty()) << "the relay did not start";
        if (relay.empty()) return {};
        std::u16string text = u"[免责声明]\r\n已显示=真\r\n[主界面]\r\n服务器地址=";
        text += FromUtf8(relay).str();
        text += u"\r\n[配图界面]\r\nKorvane选中框单选类插图概率=7\r\nKorvane选中框单选类最大像素=0\r\n";
        put("软件配置.ini", "\xFF\xFE" + ToUtf16LeBytes(WideText(text)));
        std::filesystem::create_directories(at("ini"));
        put("ini/[开始创作]文章内容", ToUtf16LeBytes(article));
        start();
        return dumpWhenConnected(true);
    }
    // The pictures shown whole inside `area` of the screen: bands of rows each holding a run of at
    // least `minWidth` pixels that are not the page's white (text never runs that long; the
    // toolbar's and the frame's lines span the whole width or one row).
    static std::vector<QRect> picturesIn(const QRect& area, int minWidth) {
        const QImage image = screen_test::screenArea(area);
        std::vector<QRect> found;
        QRect band;
        const auto close = [&](int y) {
            if (!band.isNull() && band.top() > 0 && y < image.height() && band.height() >= 40)
                found.push_back(band.translated(area.topLeft()));
            band = QRect();
        };
        for (int y = 0; y < image.height(); ++y) {
            int best = 0, bestStart = 0;
            for (int x = 0, run = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                run = (qRed(p) < 235 || qGreen(p) < 235 || qBlue(p) < 235) ? run + 1 : 0;
                if (run > best) {
                    best = run;
                    bestStart = x - run + 1;
                }
            }
            if (best >= minWidth && best < image.width() - 40) {
                const QRect row(bestStart, y, best, 1);
                band = band.isNull() ? row : band.united(row);
            } else {
                close(y);
            }
        }
        return found;
    }
    // The elements `tag` of `html` whose content holds `part`.
    static std::vector<std::string> elementsHolding(const std::string& html, const std::string& tag,
                                                    const std::string& part) {
        std::vector<std::string> found;
        const std::regex element("<" + tag + "[ >][\\s\\S]*?</" + tag + ">");
        for (auto m = std::sregex_iterator(html.begin(), html.end(), element); m != std::sregex_iterator();
             ++m)
            if (m->str().find(part) != std::string::npos) found.push_back(m->str());
        return found;
    }
    // Fails for every heading, list item or quote holding `part`.
    static void expectNoBlockHolds(const std::string& html, const std::string& part) {
        for (const std::string tag : {"h1", "h2", "h3", "h4", "h5", "h6", "li", "blockquote"})
            for (const std::string& e : elementsHolding(html, tag, part))
                ADD_FAILURE() << "<" << tag << "> holds " << part << ": " << e;
    }

    static WideText Long(const WideText& start) {
        return start +
               u"城市夜跑的人越来越多，他们在灯光下穿过街道和公园，用脚步丈量城市的夜色与温度，也在奔跑中找到"
               u"属于自己的节奏和力量";
    }
};

TEST_F(PictureRunShape, PicturesGoAfterWholeBlocksAndTypingAfterThemMakesParagraphs) {
    const WideText article =
        u"<h2>" + Long(u"一") + u"</h2><p>" + Long(u"二") + u"</p><ol><li>" + Long(u"三") + u"</li><li>" +
        Long(u"四") + u"</li><li>短项</li></ol><blockquote><p>" + Long(u"五") + u"</p></blockquote><h2>" +
        Long(u"六") + u"</h2><ul><li>" + Long(u"七") + u"</li></ul><p>结尾</p>";
    const int blocks = 7;
    const nlohmann::json dump = openForAWholeRun(article);
    ASSERT_FALSE(dump.is_null());
    clickOn(dump, "PictureButton");
    ASSERT_TRUE(dumpWhen([](const nlohmann::json& d) { return caption(d, "PictureButton") != "配图"; }))
        << "no run started";
    const std::optional<nlohmann::json> done = dumpWhen(
        [&](const nlohmann::json& d) {
            return caption(d, "PictureButton") == "配图" && pictures(told(d)) == blocks;
        },
        120);
    if (!done) {
        const std::optional<nlohmann::json> now = dumpWhen([](const nlohmann::json&) { return true; });
        FAIL() << "the run never put in a picture for each block: "
               << (now ? caption(*now, "PictureButton") + "\n" + told(*now) : std::string());
    }
    const std::string shaped = told(*done);
    expectNoBlockHolds(shaped, "<img");
    for (const char16_t* start : {u"一", u"六"})
        EXPECT_TRUE(std::regex_search(shaped, std::regex("<h2>\\s*" + ToUtf8(Long(start)) + "\\s*</h2>")))
            << shaped;
    EXPECT_NE(shaped.find("<ol start=\"2\">"), std::string::npos) << shaped;
    EXPECT_NE(shaped.find("<ol start=\"3\">"), std::string::npos) << shaped;

    // Words after the first picture (the first heading's), the real pointer clicked beside it.
    const QRect page = clientRect(*done, "ArticleEditor").translated(formOrigin(*done));
    const char* factor = std::getenv("QUORELLA_DPI_SCALE");
    const int minWidth = static_cast<int>(200 * (factor ? std::atof(factor) : 1.0));
    clickOn(*done, "ArticleEditor");
    ASSERT_EQ(std::system("xdotool key --clearmodifiers ctrl+Home"), 0);
    std::vector<QRect> shown;
    const auto seen = Clock::now() + std::chrono::milliseconds(test_support::ScaledMs(10000));
    while ((shown = picturesIn(page, minWidth)).empty() && Clock::now() < seen)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_FALSE(shown.empty()) << "no picture shows at the article's start";
    clickAt(QPoint(shown.front().right() + 12, shown.front().bottom() - 4));
    type("Typed");
    const std::optional<nlohmann::json> after = dumpWhenTold("Typed", 30);
    ASSERT_TRUE(after) << "the words never reached the page";
    const std::string written = told(*after);
    expectNoBlockHolds(written, "Typed");
    EXPECT_TRUE(std::regex_search(written, std::regex("^\\s*<h2>\\s*" + ToUtf8(Long(u"一")) +
                                                      "\\s*</h2>\\s*<p style=\"text-align:center;\">"
                                                      "\\s*<img [^>]*/>\\s*Typed\\s*</p>")))
        << written;

    // The rich copy (复制) hands no paragraph inside a heading.
    QGuiApplication::clipboard()->clear();
    clickOn(*after, "CopyButton");
    std::string copied;
    const auto until = Clock::now() + std::chrono::milliseconds(test_support::ScaledMs(20000));
    while (copied.find("Typed") == std::string::npos && Clock::now() < until) {
        QCoreApplication::processEvents();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        copied = data ? data->html().toStdString() : std::string();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_NE(copied.find("Typed"), std::string::npos) << "nothing was copied";
    EXPECT_EQ(pictures(copied), blocks) << copied;
    for (const std::string tag : {"h1", "h2", "h3", "h4", "h5", "h6"}) {
        EXPECT_TRUE(elementsHolding(copied, tag, "<p").empty()) << copied;
        EXPECT_TRUE(elementsHolding(copied, tag, "<img").empty()) << copied;
    }
}

}  // namespace
