// Picture matching on the real main window: the editor on WebEngine, quorella-relay as a process
// on free ports recording every frame, the outside world fake. The pauses between tasks run on a
// virtual clock (a tenth of their length in real time), the relay's work in real time.
#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <thread>

#include "app/main_window.h"
#include "article/article_lines.h"
#include "pictures/picture_run_rules.h"
#include "pictures/picture_saving.h"
#include "platform/application.h"
#include "platform/bitmap.h"
#include "platform/fake/fake_outside_world.h"
#include "platform/forms.h"
#include "relay/relay_connection.h"
#include "relay/relay_frame.h"
#include "support/fake_relay.h"
#include "support/loopback_http_server.h"
#include "support/memory_watch.h"
#include "support/page_wait_environment.h"
#include "support/relay_child.h"
#include "support/streaming_http_server.h"
#include "support/wait_for.h"
#include "util/escapes.h"
#include "util/file_basics.h"
#include "util/globals.h"
#include "util/system_hooks.h"
#include "util/text_codec.h"
#include "web/http_client.h"
#include "widgets/control_states.h"
#include "widgets/window_helpers.h"
#include "windows/input_box_frame.h"

namespace {

constexpr int EditorReadyTimeoutMs = 60000;

WideText Json(const nlohmann::json& value) {
    return FromUtf8(value.get<std::string>());
}

std::string Utf8(const WideText& text) {
    return ToUtf8(text);
}

// n CJK characters, different per seed.
WideText Cjk(int n, int seed) {
    static const WideText pool =
        u"春天来了万物复苏草长莺飞柳绿花红燕子归来田野青青溪水潺潺孩子们在山坡上放风筝老人在树下下棋谈笑风生";
    WideText text;
    for (int i = 0; i < n; ++i) text.push_back(pool[(i * 3 + seed * 11) % pool.length()]);
    return text;
}

// Ten paragraphs of 50 to 80 characters, all different.
WideText TenParagraphs() {
    WideText html;
    for (int i = 0; i < 10; ++i) html += u"<p>" + WideText::number(i) + Cjk(50 + i * 3, i) + u"</p>\r\n";
    return html;
}

// The article's lines as a run finds them.
TextArray ArticleLines(WideText html) {
    html.replaceText(u"<br>", u"<br />");
    TextArray lines;
    SplitArticleLines(html, lines);
    return lines;
}

class PictureRunWindow : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QUORELLA_DATA_DIR", data.path().c_str(), 1);
        // Every test starts from the panel's defaults, whatever an earlier window saved.
        GlobalSettings = rg_KorvaneMFCZuJianPeiZhiLei();
        plat::SetDpiScaleForTesting(1.0);
        ResetScaleByDpiForTesting();
        rg_KorvaneWangYeBianJiQiLei::SetPagePathForTesting([] {
            return FromUtf8(
                (std::filesystem::path(QUORELLA_EXE).parent_path() / "kindeditor/Korvane.html").string());
        });
        InputBoxStandInHook() = [](const WideText&, const WideText&, uint32_t) -> std::optional<int> {
            return 1;
        };
    }
    void TearDown() override {
        if (w) w->Destroy();
        ProcessPendingMessages();
        w.reset();
        world.reset();
        relay.reset();
        SetRelayTestOverride(0, {});
        RelayServerAddress.clear();
        GlobalSettings = rg_KorvaneMFCZuJianPeiZhiLei();
        InputBoxStandInHook() = nullptr;
        rg_KorvaneWangYeBianJiQiLei::SetPagePathForTesting(nullptr);
        plat::SetDpiScaleForTesting(0);
        ResetScaleByDpiForTesting();
        unsetenv("QUORELLA_DATA_DIR");
    }

    // The main window with its editor ready; connected to the fake relay on `fakeRelayPort`, else to
    // a relay of that configuration unless `configJson` is empty.
    void Open(const std::string& configJson = test_support::RelayConfigJson(), int fakeRelayPort = 0) {
        if (fakeRelayPort != 0) {
            SetRelayTestOverride(fakeRelayPort, u"http://127.0.0.1:1/qxr.txt");
        } else if (!configJson.empty()) {
            relay = std::make_unique<test_support::RelayChild>(data, configJson);
            ASSERT_TRUE(relay->running());
            SetRelayTestOverride(relay->relayPort(), FromUtf8(relay->infoFileAddress()));
        } else {
            // Nothing listens there.
            SetRelayTestOverride(1, u"http://127.0.0.1:1/qxr.txt");
        }
        world = std::make_unique<plat::FakeOutsideWorld>();
        hooks::SetSleep([this](int milliseconds) {
            milliseconds = std::max(milliseconds, 0);
            if (!plat::IsUiThread() || realTime) {
                std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
                if (plat::IsUiThread()) world->tick += milliseconds;
                return;
            }
            world->tick += milliseconds;
            std::this_thread::sleep_for(std::chrono::microseconds(milliseconds * 100));
        });
        w = std::make_unique<rg_ZhuChuangKouLei>();
        ASSERT_TRUE(w->CreateForm());
        if (!configJson.empty() || fakeRelayPort != 0) {
            if (!w->RelayHolder.window().exists()) {
                ASSERT_TRUE(w->RelayHolder.Create(w->window(), 398, 242, 523, 236, 65535));
            }
            ASSERT_TRUE(PumpUntil([this] { return w->RelayHolder.Connection.IsConnected(); }, 30000));
        } else {
            w->RelayHolder.Connection.Stop();
        }
        ASSERT_TRUE(PumpUntil([this] { return w->ArticleEditor.ReadyFlag == 1; }, EditorReadyTimeoutMs));
        realTime = false;
        boxesBefore = world->messageBoxes.size();
        soundsBefore = world->sounds.size();
    }

    // Puts the article into the editor and gives back what the editor holds.
    WideText SetArticle(const WideText& html) {
        w->ArticleEditor.SetHtml(html);
        const std::optional<WideText> read = w->ArticleEditor.GetHtml();
        EXPECT_TRUE(read.has_value());
        return read.value_or(WideText{});
    }

    void ClickPictureButton() { w->DispatchClick(&w->PictureButton, 0); }
    // Workers count the pictures while the UI thread reads.
    [[nodiscard]] int32_t Inserted() const {
        return std::atomic_ref<int32_t>(w->InsertedPictureCount).load();
    }

    // Selects the first occurrence of `text` in the page as a user would.
    bool SelectInPage(const WideText& text) {
        const WideText script =
            u"(function () { var f = document.querySelector('.ke-edit-iframe');"
            u" var d = f.contentDocument || f.contentWindow.document;"
            u" var walk = d.createTreeWalker(d.body, 4); var n;"
            u" while ((n = walk.nextNode())) { var i = n.data.indexOf('" +
            text +
            u"'); if (i < 0) continue;"
            u" var r = d.createRange(); r.setStart(n, i); r.setEnd(n, i + " +
            WideText::number(text.length()) +
            u"); var s = d.getSelection(); s.removeAllRanges(); s.addRange(r);"
            u" if (editor.cmd) editor.cmd.selection(); return 'selected'; } return 'missing'; })()";
        return w->ArticleEditor.Browser.runScript(script).contains(u"selected");
    }
    // The page's pictures: how many there are, and how many the page decoded (a broken picture
    // is complete with a natural width of 0).
    [[nodiscard]] std::pair<int, int> PagePictures() {
        const WideText answer = w->ArticleEditor.Browser.runScript(
            u"(function () { var d = document.querySelector('.ke-edit-iframe').contentDocument;"
            u" var all = d.getElementsByTagName('img'), decoded = 0;"
            u" for (var i = 0; i < all.length; ++i) if (all[i].complete && all[i].naturalWidth > 0) "
            u"++decoded;"
            u" return [all.length, decoded]; })()");
        const auto json = nlohmann::json::parse(Utf8(answer), nullptr, false);
        if (!json.is_array() || json.size() != 2) return {-1, -1};
        return {json[0].get<int>(), json[1].get<int>()};
    }
    // True once the page holds `count` pictures and has decoded every one of them.
    bool WaitForDecodedPictures(int count) {
        return PumpUntil([&] { return PagePictures() == std::make_pair(count, count); }, 30000);
    }

    [[nodiscard]] int left(const ControlFrame& c) const { return c.window().posInParent().x; }
    [[nodiscard]] int top(const ControlFrame& c) const { return c.window().posInParent().y; }
    [[nodiscard]] int width(const ControlFrame& c) const {
        const plat::Rect r = c.window().windowRect();
        return r.right - r.left;
    }

    [[nodiscard]] std::vector<int> runSounds() const {
        return {world->sounds.begin() + static_cast<long>(soundsBefore), world->sounds.end()};
    }
    [[nodiscard]] int lastSound() const {
        return world->sounds.size() > soundsBefore ? world->sounds.back() : 0;
    }
    [[nodiscard]] std::vector<plat::FakeOutsideWorld::MessageBoxCall> runBoxes() const {
        return {world->messageBoxes.begin() + static_cast<long>(boxesBefore), world->messageBoxes.end()};
    }
    [[nodiscard]] std::string pictureAddressPattern() const {
        return "http://127\\.0\\.0\\.1:" + std::to_string(relay->httpPort()) + "/pictures/[^\"]+\\.png";
    }

    // The article as the page holds it after a run, each of the relay's pictures in the form the
    // run puts it in: "\r\n<p style=\"text-align:center;\"><img src=\"...\" /></p>" after its paragraph.
    [[nodiscard]] WideText ArticleAfterRun() {
        return FromUtf8(std::regex_replace(Utf8(w->ArticleEditor.GetHtml().value_or(WideText{})),
                                           std::regex("<p style=\"text-align:center;\">\\s*(<img src=\"" +
                                                      pictureAddressPattern() + "\" />)\\s*</p>"),
                                           "<p style=\"text-align:center;\">$1</p>"));
    }

    // Runs `action` once on the UI thread, inside the run's waits, when `when` first holds.
    void OnceDuringRun(std::function<bool()> when, std::function<void()> action) {
        auto timer = std::make_shared<QTimer>();
        timer->setInterval(1);
        QObject::connect(timer.get(), &QTimer::timeout,
                         [timer, when = std::move(when), action = std::move(action)]() mutable {
                             if (!when()) return;
                             timer->stop();
                             action();
                         });
        timer->start();
        timers.push_back(timer);
    }

    // Every caption PictureButton shows, in order, as seen between the run's waits.
    void WatchCaptions(std::vector<WideText>& captions) {
        auto timer = std::make_shared<QTimer>();
        timer->setInterval(0);
        QObject::connect(timer.get(), &QTimer::timeout, [this, &captions] {
            const WideText caption = w->PictureButton.GetText();
            if (caption != u"配图" && (captions.empty() || captions.back() != caption))
                captions.push_back(caption);
        });
        timer->start();
        timers.push_back(timer);
    }

    test_support::TestFolder data;
    std::unique_ptr<test_support::RelayChild> relay;
    std::unique_ptr<plat::FakeOutsideWorld> world;
    std::unique_ptr<rg_ZhuChuangKouLei> w;
    std::vector<std::shared_ptr<QTimer>> timers;
    bool realTime = true;
    size_t boxesBefore = 0;
    size_t soundsBefore = 0;
};

}  // namespace

// Ten paragraphs at 30 %: four frames with the default panel's fields, four different paragraphs,
// each followed by its centred picture paragraph; no box.
TEST_F(PictureRunWindow, TenParagraphsAtThirtyPercent) {
    Open();
    const WideText article = SetArticle(TenParagraphs());
    const TextArray lines = ArticleLines(article);
    ASSERT_EQ(lines.count(), 10);
    w->PicturePanel.RateRadioGroup.SetSelectedIndex(3);
    std::vector<WideText> captions;
    WatchCaptions(captions);
    ClickPictureButton();

    EXPECT_EQ(w->PictureButton.GetText(), u"配图");
    // The progress the scroll box's handler shows while the run goes on.
    const auto seen = [&](const char* pattern) {
        return std::any_of(captions.begin(), captions.end(),
                           [&](const WideText& c) { return std::regex_match(Utf8(c), std::regex(pattern)); });
    };
    EXPECT_TRUE(seen("全文配图中"));
    EXPECT_TRUE(seen("任务 [1-4]:4"));
    EXPECT_TRUE(seen("成功 [1-4]/4"));
    EXPECT_EQ(w->PlannedPictureCount, 4);
    EXPECT_EQ(w->InsertedPictureCount, 4);
    const auto frames = relay->framesWithCommand(RelayPictureCommand);
    ASSERT_EQ(frames.size(), 4u);
    std::set<WideText> texts;
    for (const auto& frame : frames) {
        const auto& f = frame.fields;
        EXPECT_EQ(frame.clientId, InstallationClientId());
        EXPECT_EQ(f["engine"].get<int>(), 0);
        EXPECT_EQ(Json(f["reserved3"]), u"0");
        EXPECT_EQ(f["xunfeiSize"].get<int>(), 0);
        EXPECT_EQ(f["zhipuSize"].get<int>(), 0);
        EXPECT_EQ(f["tongyiStyle"].get<int>(), 0);
        EXPECT_EQ(f["aspectRatio"].get<int>(), 2);
        EXPECT_EQ(f["maxPixels"].get<int>(), 768);
        EXPECT_FALSE(f["watermark"].get<bool>());
        EXPECT_TRUE(f["doubleResolution"].get<bool>());
        EXPECT_EQ(Json(f["engineName"]), u"智谱CogView4");
        EXPECT_EQ(Json(f["reserved12"]), u"");
        texts.insert(Json(f["text"]));
    }
    EXPECT_EQ(texts.size(), 4u);

    // Each asked paragraph is directly followed by its picture, which the relay serves as a PNG.
    const WideText after = ArticleAfterRun();
    int pictured = 0;
    for (const WideText& line : lines) {
        if (!texts.count(PicturePromptText(line))) continue;
        ++pictured;
        const std::string run = Utf8(after);
        const std::string paragraph = Utf8(line);
        const size_t at = run.find(paragraph);
        ASSERT_NE(at, std::string::npos);
        std::smatch match;
        const std::string after = run.substr(at + paragraph.size());
        ASSERT_TRUE(std::regex_search(after, match,
                                      std::regex("^\r\n<p style=\"text-align:center;\"><img src=\"(" +
                                                 pictureAddressPattern() + ")\" /></p>")))
            << after.substr(0, 200);
        const auto client = rg_KorvaneWangYeFangWenLei::NewInstance();
        const ByteBuffer png = client->Fetch(FromUtf8(match[1].str()));
        ASSERT_GE(png.size(), 8u);
        EXPECT_EQ(std::string(png.view().substr(1, 3)), "PNG");
    }
    EXPECT_EQ(pictured, 4);
    // Nothing but the pictures was added.
    WideText withoutPictures = after;
    withoutPictures = FromUtf8(std::regex_replace(
        Utf8(withoutPictures),
        std::regex("\r\n<p style=\"text-align:center;\"><img src=\"" + pictureAddressPattern() + "\" /></p>"),
        ""));
    WideText normalised = article;
    NormalizeLineBreaks(normalised, u"\r\n");
    EXPECT_EQ(withoutPictures, normalised);

    EXPECT_TRUE(runBoxes().empty());
    const std::vector<int> sounds = runSounds();
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds.back(), 526);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 526), 1);
    // 527 after each picture but the last.
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 527), 3);
    // The editor shows the article with its pictures.
    const std::string shown = Utf8(w->ArticleEditor.GetHtml().value_or(WideText{}));
    const std::regex shownPicture("<img src=\"" + pictureAddressPattern() + "\"");
    EXPECT_EQ(
        std::distance(std::sregex_iterator(shown.begin(), shown.end(), shownPicture), std::sregex_iterator()),
        4)
        << shown;
    EXPECT_EQ(w->ArticleEditor.SourceSwitchBox.visualState, StateNormal);
}

// The relay's pictures show in the editor: the page decodes every one, and the rendered page
// shows the first in the paragraph after the one it was made for.
TEST_F(PictureRunWindow, RelayPicturesShowInTheEditor) {
    Open();
    SetArticle(TenParagraphs());
    w->PicturePanel.RateRadioGroup.SetSelectedIndex(3);
    ClickPictureButton();
    ASSERT_EQ(w->InsertedPictureCount, 4);
    EXPECT_TRUE(WaitForDecodedPictures(4)) << PagePictures().second << " of 4 decoded";

    // Page coordinates of the first picture, clipped to the editing area, the bottom of the
    // paragraph before it, and the whole picture's rectangle.
    const WideText layout = w->ArticleEditor.Browser.runScript(
        u"(function () { var f = document.querySelector('.ke-edit-iframe'), d = f.contentDocument;"
        u" var img = d.getElementsByTagName('img')[0]; img.scrollIntoView({block: 'center'});"
        u" var fr = f.getBoundingClientRect(), r = img.getBoundingClientRect();"
        u" var before = img.parentNode.previousElementSibling.getBoundingClientRect();"
        u" return [Math.max(fr.left + r.left, fr.left), Math.max(fr.top + r.top, fr.top),"
        u" Math.min(fr.left + r.right, fr.right), Math.min(fr.top + r.bottom, fr.bottom),"
        u" fr.top + before.bottom, fr.top + r.top, img.src, fr.left + r.left, r.width, r.height]; })()");
    const auto rect = nlohmann::json::parse(Utf8(layout), nullptr, false);
    ASSERT_TRUE(rect.is_array() && rect.size() == 10u) << Utf8(layout);
    const double left = rect[0], top = rect[1], right = rect[2], bottom = rect[3];
    const double imageLeft = rect[7], imageTop = rect[5], imageWidth = rect[8], imageHeight = rect[9];
    EXPECT_GE(rect[5].get<double>(), rect[4].get<double>());
    ASSERT_GT(right - left, 40);
    ASSERT_GT(bottom - top, 40);

    const auto client = rg_KorvaneWangYeFangWenLei::NewInstance();
    const plat::Bitmap picture = plat::Bitmap::decode(client->Fetch(FromUtf8(rect[6].get<std::string>())));
    ASSERT_FALSE(picture.empty());
    const auto mean = [](const plat::Bitmap& b, int x0, int y0, int x1, int y1) {
        std::array<double, 3> sum{};
        int n = 0;
        for (int y = y0; y < y1; y += 2)
            for (int x = x0; x < x1; x += 2, ++n) {
                const uint32_t p = b.pixel(x, y);
                sum[0] += (p >> 16) & 0xFF;
                sum[1] += (p >> 8) & 0xFF;
                sum[2] += p & 0xFF;
            }
        for (double& c : sum) c /= std::max(n, 1);
        return sum;
    };
    // The inner part of the shown picture: the picture's own colours there, white lettering
    // included (a picture taller than the editing area shows only its middle part).
    const int inset = static_cast<int>(std::min(right - left, bottom - top) / 5);
    const double toPictureX = picture.width() / imageWidth;
    const double toPictureY = picture.height() / imageHeight;
    const std::array<double, 3> expected =
        mean(picture, static_cast<int>((left + inset - imageLeft) * toPictureX),
             static_cast<int>((top + inset - imageTop) * toPictureY),
             static_cast<int>((right - inset - imageLeft) * toPictureX),
             static_cast<int>((bottom - inset - imageTop) * toPictureY));
    // The same part in a capture of the browser (factor 1: page pixels are screen pixels); the page
    // may need a few frames to draw after the scroll.
    std::array<double, 3> shown{};
    const auto close = [&] {
        const plat::Bitmap capture = w->ArticleEditor.Browser.window().capture();
        shown = mean(capture, static_cast<int>(left) + inset, static_cast<int>(top) + inset,
                     static_cast<int>(right) - inset, static_cast<int>(bottom) - inset);
        for (int c = 0; c < 3; ++c)
            if (std::abs(shown[c] - expected[c]) > 30) return false;
        return true;
    };
    EXPECT_TRUE(PumpUntil(close, 10000))
        << "shown " << shown[0] << "," << shown[1] << "," << shown[2] << " picture " << expected[0] << ","
        << expected[1] << "," << expected[2];
}

// The same paragraph twice, one picture planned: both occurrences get it, the count is one.
TEST_F(PictureRunWindow, SameParagraphTwice) {
    Open();
    const WideText p = u"<p>" + Cjk(60, 1) + u"</p>";
    const WideText article = SetArticle(p + u"\r\n" + p);
    ASSERT_EQ(ArticleLines(article).count(), 2);
    w->PicturePanel.RateRadioGroup.SetSelectedIndex(0);
    ClickPictureButton();
    EXPECT_EQ(w->PlannedPictureCount, 1);
    EXPECT_EQ(w->InsertedPictureCount, 1);
    ASSERT_EQ(relay->framesWithCommand(RelayPictureCommand).size(), 1u);
    const std::string run = Utf8(ArticleAfterRun());
    const std::regex picture("<img src=\"" + pictureAddressPattern() + "\" />");
    EXPECT_EQ(std::distance(std::sregex_iterator(run.begin(), run.end(), picture), std::sregex_iterator()),
              2);
}

// Without a connection every task fails with "请先连接", which the summary box shows; the article
// stays as it was.
TEST_F(PictureRunWindow, WithoutConnectionTheBoxTellsWhy) {
    Open("");
    const WideText article = SetArticle(TenParagraphs());
    w->PicturePanel.RateRadioGroup.SetSelectedIndex(2);
    ClickPictureButton();
    EXPECT_EQ(w->PictureButton.GetText(), u"配图");
    const auto boxes = runBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"配图：成功0个，失败或未完成3个");
    EXPECT_EQ(boxes[0].text, u"请先连接");
    EXPECT_EQ(boxes[0].flags, plat::message_box::IconInformation);
    EXPECT_EQ(w->ArticleEditor.GetHtml(), article);
    ASSERT_FALSE(runSounds().empty());
    EXPECT_EQ(lastSound(), 526);
}

// An engine whose provider key is missing: every task fails with the relay's message.
TEST_F(PictureRunWindow, RelayMessageOfAMissingKey) {
    unsetenv("QUORELLA_TEST_PICTURE_KEY_33");
    Open(test_support::RelayConfigJson(
        R"("groups": {"nokey": {"kind": "openai", "baseUrl": "http://127.0.0.1:9/v1", "apiKeyEnv": "QUORELLA_TEST_PICTURE_KEY_33"}},)"
        R"("engines": [{"index": 0, "kind": "openai-images", "group": "nokey", "model": "x"}])"));
    const WideText article = SetArticle(TenParagraphs());
    w->PicturePanel.RateRadioGroup.SetSelectedIndex(0);
    ClickPictureButton();
    EXPECT_EQ(w->InsertedPictureCount, 0);
    // Failed tasks leave the picture missing, so every candidate is asked once.
    EXPECT_EQ(relay->framesWithCommand(RelayPictureCommand).size(), 10u);
    const auto boxes = runBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"配图：成功0个，失败或未完成1个");
    EXPECT_TRUE(boxes[0].text.contains(u"QUORELLA_TEST_PICTURE_KEY_33")) << Utf8(boxes[0].text);
    EXPECT_EQ(w->ArticleEditor.GetHtml(), article);
}

// A stop click once the first picture is in: one 20-byte command-6 frame with the client's id,
// "停止中" until the tasks already queued have finished (and inserted), then "配图".
TEST_F(PictureRunWindow, StopKeepsQueuedTasks) {
    Open();
    SetArticle(TenParagraphs());
    w->PicturePanel.RateRadioGroup.SetSelectedIndex(3);
    WideText captionAfterStop;
    std::vector<WideText> captions;
    // Looked at by the run's state, not by the caption "成功 1/4": the next picture's or task's
    // caption can replace it before the watch looks.
    OnceDuringRun([this] { return Inserted() >= 1 && w->PictureButton.GetText() != u"配图"; },
                  [&] {
                      w->DispatchClick(&w->PictureButton, 0);
                      captionAfterStop = w->PictureButton.GetText();
                      // On a loaded machine the queued tasks can end before the watch looks again.
                      captions.push_back(captionAfterStop);
                  });
    WatchCaptions(captions);
    ClickPictureButton();
    EXPECT_EQ(captionAfterStop, u"停止中");
    // Late pictures leave the stop on the button.
    const auto stop = std::find(captions.begin(), captions.end(), WideText(u"停止中"));
    ASSERT_NE(stop, captions.end());
    EXPECT_TRUE(std::none_of(stop, captions.end(), [](const WideText& c) { return c.startsWith(u"成功"); }));
    EXPECT_EQ(w->PictureButton.GetText(), u"配图");
    EXPECT_EQ(w->PictureStopRequested, 1);
    // The stop awaits no answer: the relay may read it only after the run has ended.
    ASSERT_TRUE(
        WaitFor([this] { return !relay->framesWithCommand(RelayStopPictureRetriesCommand).empty(); }));
    const auto stops = relay->framesWithCommand(RelayStopPictureRetriesCommand);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].size, 20u);
    EXPECT_EQ(stops[0].clientId, InstallationClientId());
    // Every queued task ran to its picture.
    const auto frames = relay->framesWithCommand(RelayPictureCommand);
    EXPECT_EQ(static_cast<int>(frames.size()), w->InsertedPictureCount);
    EXPECT_GE(w->InsertedPictureCount, 1);
    EXPECT_LE(w->InsertedPictureCount, 4);
    EXPECT_TRUE(runBoxes().empty());
    EXPECT_EQ(lastSound(), 526);
}

// Paragraphs changed while their pictures are on the way get none; the one left as it was gets its
// picture. 成功 counts only that one, the end's box says how many paragraphs got none, and every
// change stays in the article.
TEST_F(PictureRunWindow, ParagraphsChangedDuringTheRunGetNoPicture) {
    Open();
    SetArticle(TenParagraphs());
    // 90 %: a picture planned for each of the ten paragraphs.
    w->PicturePanel.RateRadioGroup.SetSelectedIndex(6);
    relay->pause();
    OnceDuringRun([this] { return w->PictureButton.GetText().startsWith(u"任务"); },
                  [this] {
                      // Every paragraph but the last, changed as typing changes it.
                      (void)w->ArticleEditor.Browser.runScript(
                          u"(function () { var ps = editor.edit.doc.body.getElementsByTagName('p');"
                          u" for (var i = 0; i + 1 < ps.length; ++i) ps[i].firstChild.appendData('改'); })();"
                          u" true;");
                      relay->resume();
                  });
    std::vector<WideText> captions;
    WatchCaptions(captions);
    ClickPictureButton();
    EXPECT_EQ(w->PictureButton.GetText(), u"配图");
    EXPECT_EQ(w->PlannedPictureCount, 10);
    // 成功 counts the one picture that went in; the end says how many paragraphs got none.
    EXPECT_EQ(Inserted(), 1);
    for (const WideText& c : captions) EXPECT_FALSE(c.startsWith(u"成功") && c != u"成功 1/10") << Utf8(c);
    const auto boxes = runBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"配图：成功1个，失败或未完成0个，段落已改动9个");
    EXPECT_EQ(boxes[0].text, u"有9个段落在配图期间被改动，没有配图。");
    EXPECT_EQ(boxes[0].flags, plat::message_box::IconInformation);
    const std::string shown = Utf8(w->ArticleEditor.GetHtml().value_or(WideText{}));
    size_t changed = 0;
    for (size_t at = shown.find("改"); at != std::string::npos; at = shown.find("改", at + 1)) ++changed;
    EXPECT_EQ(changed, 9u) << shown;
    const std::regex picture("<img src=\"" + pictureAddressPattern() + "\"");
    EXPECT_EQ(
        std::distance(std::sregex_iterator(shown.begin(), shown.end(), picture), std::sregex_iterator()), 1)
        << shown;
    EXPECT_GT(shown.find("<img"), shown.rfind("改")) << shown;
    EXPECT_EQ(lastSound(), 526);
}

// A whole-article run whose read fails sends nothing, leaves the article alone and says so, as a
// failed selection read does.
TEST_F(PictureRunWindow, FailedArticleReadSaysSoAndEndsAtOnce) {
    Open();
    SetArticle(TenParagraphs());
    // The page still gives the (empty) selection, but no longer the article.
    (void)w->ArticleEditor.Browser.runScript(
        u"window.korvaneArticleHtml = function () { throw new Error('gone'); };");
    ClickPictureButton();
    EXPECT_FALSE(w->ArticleEditor.GetHtml().has_value());
    EXPECT_EQ(w->PictureButton.GetText(), u"配图");
    EXPECT_EQ(w->ArticleEditor.SourceSwitchBox.visualState, StateNormal);
    EXPECT_TRUE(relay->framesWithCommand(RelayPictureCommand).empty());
    EXPECT_EQ(runSounds(), std::vector<int>{525});
    const auto boxes = runBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"全文配图失败：");
    EXPECT_EQ(boxes[0].text, u"读取文章失败，没有配图。请稍后再试。");
    EXPECT_EQ(boxes[0].flags, plat::message_box::IconInformation);
}

// A selection the page cannot give is no empty selection: the user is told, and nothing runs on
// the whole article.
TEST_F(PictureRunWindow, FailedSelectionReadSaysSoAndRunsNothing) {
    Open();
    const WideText article = SetArticle(TenParagraphs());
    // The page no longer answers: every read fails.
    (void)w->ArticleEditor.Browser.runScript(u"editor = null; window.editor = undefined;");
    ClickPictureButton();
    EXPECT_TRUE(relay->framesWithCommand(RelayPictureCommand).empty());
    EXPECT_EQ(w->InsertedPictureCount, 0);
    EXPECT_EQ(w->PlannedPictureCount, 0);
    EXPECT_EQ(w->PictureButton.GetText(), u"配图");
    EXPECT_EQ(w->ArticleEditor.SourceSwitchBox.visualState, StateNormal);
    EXPECT_EQ(runSounds(), std::vector<int>{525});
    const auto boxes = runBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"对选择文字配图失败：");
    EXPECT_EQ(boxes[0].text, u"读取选中的文字失败，没有配图。请稍后再试。");
    EXPECT_EQ(boxes[0].flags, plat::message_box::IconInformation);
}

// Kept pictures and every paragraph already pictured: the question; Cancel ends without a sound.
TEST_F(PictureRunWindow, AllParagraphsPicturedAsks) {
    Open();
    const WideText picture = u"<p style=\"text-align:center;\"><img src=\"a.png\" /></p>";
    const WideText article = SetArticle(u"<p>" + Cjk(60, 2) + u"</p>\r\n" + picture);
    w->PicturePanel.KeepPicturesCheck.SetChecked(1);
    world->messageBoxAnswers.push_back(plat::message_box::IdCancel);
    ClickPictureButton();
    auto boxes = runBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"信息:");
    EXPECT_EQ(boxes[0].text, u"所有适合配图的段落已经全部有图片了，确定还要继续配图吗？");
    EXPECT_EQ(boxes[0].flags, plat::message_box::OkCancel);
    EXPECT_EQ(w->PictureButton.GetText(), u"配图");
    EXPECT_TRUE(runSounds().empty());
    EXPECT_TRUE(relay->framesWithCommand(RelayPictureCommand).empty());

    // OK: the whole article is the one candidate; its picture goes after it.
    world->messageBoxAnswers.push_back(plat::message_box::IdOk);
    ClickPictureButton();
    ASSERT_EQ(relay->framesWithCommand(RelayPictureCommand).size(), 1u);
    EXPECT_EQ(w->InsertedPictureCount, 1);
    // The page writes such an article anew: its blanks may change, nothing else.
    const auto withoutBlanks = [](WideText text) {
        for (const char16_t* blank : {u"\r", u"\n", u"\t", u" "}) text.replaceText(blank, u"");
        return text;
    };
    const WideText before = withoutBlanks(article);
    const WideText after = withoutBlanks(ArticleAfterRun());
    EXPECT_TRUE(after.startsWith(before)) << Utf8(after);
    EXPECT_TRUE(std::regex_match(
        Utf8(after.mid(before.length())),
        std::regex("<pstyle=\"text-align:center;\"><imgsrc=\"" + pictureAddressPattern() + "\"/></p>")))
        << Utf8(after);
}

// Closing the main window during a run: the queueing ends at its next check; no task starts
// after the close and the run shows no box.
TEST_F(PictureRunWindow, ClosingTheWindowEndsTheRun) {
    Open();
    SetArticle(TenParagraphs());
    w->PicturePanel.RateRadioGroup.SetSelectedIndex(7);  // 100 %: eleven planned, ten candidates
    int queuedAtClose = -1;
    OnceDuringRun([this] { return Inserted() >= 1; },
                  [&] {
                      queuedAtClose =
                          Inserted() + w->ArticlePool.QueueLength() + w->ArticlePool.TasksInProgress();
                      plat::CloseForm(w->window());
                  });
    ClickPictureButton();
    ASSERT_GE(queuedAtClose, 1);
    EXPECT_FALSE(w->window().exists());
    EXPECT_EQ(w->Counts().destroyed, 1);
    EXPECT_EQ(w->PictureStopRequested, 1);
    // Every task of the run has ended: a late one would have sent its frame by now.
    ASSERT_TRUE(
        WaitFor([&] { return w->ArticlePool.QueueLength() + w->ArticlePool.TasksInProgress() == 0; }));
    EXPECT_LE(static_cast<int>(relay->framesWithCommand(RelayPictureCommand).size()), queuedAtClose);
    EXPECT_EQ(w->ArticlePool.QueueLength() + w->ArticlePool.TasksInProgress(), 0);
    EXPECT_TRUE(runBoxes().empty());
}

// A selection in the visual view: one frame with its plain text, the picture above the picture
// button as wide as the toolbar's picture controls, the article unchanged; "插入" puts the
// picture paragraph after the selection.
TEST_F(PictureRunWindow, SelectionPictureAboveTheButton) {
    Open();
    const WideText article = SetArticle(u"<p>春天来了，万物复苏。</p>\r\n<p>" + Cjk(60, 3) + u"</p>");
    ASSERT_TRUE(SelectInPage(u"春天"));
    ClickPictureButton();
    const auto frames = relay->framesWithCommand(RelayPictureCommand);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(Json(frames[0].fields["text"]), u"春天");
    const WideText address = w->PictureButton.textTag;
    EXPECT_TRUE(std::regex_match(Utf8(address), std::regex(pictureAddressPattern()))) << Utf8(address);
    EXPECT_TRUE(w->InsertPictureButton.window().isVisible());
    EXPECT_EQ(width(w->PictureButton), left(w->InsertPictureButton) + ScaleByDpi(3) - left(w->PictureButton));
    ASSERT_TRUE(w->PictureBox.IsVisible());
    EXPECT_FALSE(w->SelectionPictureBitmap.empty());
    EXPECT_EQ(w->PictureBox.window().posInParent().x, left(w->PictureButton));
    const plat::Rect box = w->PictureBox.window().windowRect();
    EXPECT_EQ(box.right - box.left,
              left(w->PictureMenuButton) + width(w->PictureMenuButton) - left(w->PictureButton));
    EXPECT_EQ(w->PictureBox.window().posInParent().y + (box.bottom - box.top), top(w->PictureButton));
    EXPECT_EQ(w->PictureBox.GetTip(), u"点击放大，右击复制（可以在QQ等地方粘贴）");
    EXPECT_EQ(w->PictureButton.GetText(), u"配图");
    EXPECT_EQ(lastSound(), 526);
    EXPECT_TRUE(runBoxes().empty());
    EXPECT_EQ(w->ArticleEditor.GetHtml(), article);

    ASSERT_TRUE(SelectInPage(u"春天"));
    w->DispatchClick(&w->InsertPictureButton, 0);
    const WideText html = w->ArticleEditor.GetHtml().value_or(WideText{});
    const int selection = html.indexOf(u"春天");
    const int picture = html.indexOf(u"<img src=\"" + address);
    ASSERT_GE(selection, 0);
    EXPECT_GT(picture, selection) << Utf8(html);
    EXPECT_TRUE(WaitForDecodedPictures(1));

    // The paragraph's centring follows the panel at the call; the address stays in its attribute.
    EXPECT_EQ(w->BuildPictureParagraphHtml(u"a.png\" onerror=\"x"),
              u"\r\n<p style=\"text-align:center;\"><img src=\"a.png&quot; onerror=&quot;x\" /></p>");
    w->PicturePanel.CentreCheck.SetChecked(0);
    EXPECT_EQ(w->BuildPictureParagraphHtml(u"b.png"), u"\r\n<p><img src=\"b.png\" /></p>");
}

// Saved locally, with no engine chosen: the request names the first engine by "-1", the address
// is the saved file, and the picture is read from it. A second run clears the first picture.
TEST_F(PictureRunWindow, SelectionPictureSavedLocally) {
    Open();
    SetArticle(u"<p>春天来了，万物复苏。</p>");
    w->PicturePanel.SaveLocallyCheck.SetChecked(1);
    w->PicturePanel.EngineBox.SelectItemByText(u"没有这个引擎");
    ASSERT_EQ(w->PicturePanel.SelectedEngine(), -1);
    ASSERT_TRUE(SelectInPage(u"万物"));
    ClickPictureButton();
    const auto frames = relay->framesWithCommand(RelayPictureCommand);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].fields["engine"].get<int>(), -1);
    EXPECT_EQ(Json(frames[0].fields["engineName"]), u"智谱CogView4");
    const WideText path = w->PictureButton.textTag;
    EXPECT_FALSE(path.contains(u"://"));
    EXPECT_TRUE(path.startsWith(FromUtf8(data.path().string()))) << Utf8(path);
    EXPECT_TRUE(path.contains(u"/配图/智谱CogView4/")) << Utf8(path);
    EXPECT_EQ(w->SelectionPictureBytes, ReadFileBytes(path));
    EXPECT_TRUE(w->PictureBox.IsVisible());

    // Without a relay the next selection run fails: the earlier picture is gone, the button
    // reaches over the hidden "插入" again.
    relay->stop();
    ASSERT_TRUE(PumpUntil([this] { return !w->RelayHolder.Connection.IsConnected(); }, 10000));
    ASSERT_TRUE(SelectInPage(u"春天"));
    ClickPictureButton();
    EXPECT_TRUE(w->PictureButton.textTag.isEmpty());
    EXPECT_FALSE(w->InsertPictureButton.window().isVisible());
    EXPECT_EQ(width(w->PictureButton),
              left(w->InsertPictureButton) + width(w->InsertPictureButton) - left(w->PictureButton) + 1);
    const auto boxes = runBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"对选择文字配图失败：");
    EXPECT_FALSE(boxes[0].text.isEmpty());
    EXPECT_EQ(lastSound(), 525);
    EXPECT_EQ(w->PictureButton.GetText(), u"配图");
}

// A provider answering with 10 KB of garbage as the picture's address: the address stays inside
// its attribute and the article keeps everything else.
TEST_F(PictureRunWindow, GarbageAddressStaysInItsAttribute) {
    std::string garbage = "http://127.0.0.1:1/";
    const std::string alphabet = "\"'<>&= /\\abc%#;\t?";
    for (uint32_t state = 33; garbage.size() < 10 * 1024;) {
        state = state * 1103515245u + 12345u;
        garbage.push_back(alphabet[(state >> 16) % alphabet.size()]);
    }
    test_support::LoopbackHttpServer provider([&](const test_support::ReceivedRequest&, int) {
        test_support::ServerReply reply =
            test_support::ServerReply::text(nlohmann::json{{"data", {{{"url", garbage}}}}}.dump());
        reply.headers.emplace_back("Content-Type", "application/json");
        return reply;
    });
    setenv("QUORELLA_TEST_PICTURE_KEY_33G", "test-key", 1);
    Open(test_support::RelayConfigJson(
        R"("groups": {"fake": {"kind": "openai", "baseUrl": ")" + provider.url("/v1") +
        R"(", "apiKeyEnv": "QUORELLA_TEST_PICTURE_KEY_33G"}},)"
        R"("engines": [{"index": 0, "kind": "openai-images", "group": "fake", "model": "x"}])"));
    const WideText article = SetArticle(TenParagraphs());
    w->PicturePanel.RateRadioGroup.SetSelectedIndex(0);
    ClickPictureButton();
    unsetenv("QUORELLA_TEST_PICTURE_KEY_33G");
    ASSERT_EQ(Inserted(), 1);
    const WideText html = PictureParagraphHtml(FromUtf8(garbage), true);
    // Only the quotes of the two attributes are left.
    EXPECT_EQ(std::count(html.begin(), html.end(), u'"'), 4);
    const std::string shown = Utf8(w->ArticleEditor.GetHtml().value_or(WideText{}));
    const std::regex picture("\r\n<p style=\"text-align:center;\">\\s*<img src=\"[^\"]*\" />\\s*</p>");
    ASSERT_EQ(
        std::distance(std::sregex_iterator(shown.begin(), shown.end(), picture), std::sregex_iterator()), 1)
        << shown.substr(0, 2000);
    const WideText run = FromUtf8(std::regex_replace(shown, picture, ""));
    WideText normalised = article;
    NormalizeLineBreaks(normalised, u"\r\n");
    EXPECT_EQ(run, normalised);
    EXPECT_TRUE(runBoxes().empty());
}

// The relay going away in the middle of a run: no hang, the pictures already in stay, the rest of
// the article is untouched, and the box tells what failed.
TEST_F(PictureRunWindow, RelayClosingMidRun) {
    Open();
    const WideText article = SetArticle(TenParagraphs());
    w->PicturePanel.RateRadioGroup.SetSelectedIndex(7);
    OnceDuringRun([this] { return Inserted() >= 1; }, [this] { relay->stop(); });
    ClickPictureButton();
    EXPECT_EQ(w->PictureButton.GetText(), u"配图");
    const int32_t inserted = Inserted();
    EXPECT_GE(inserted, 1);
    EXPECT_LT(inserted, 11);
    const std::string withoutPictures = std::regex_replace(
        Utf8(ArticleAfterRun()),
        std::regex("\r\n<p style=\"text-align:center;\"><img src=\"" + pictureAddressPattern() + "\" /></p>"),
        "");
    WideText normalised = article;
    NormalizeLineBreaks(normalised, u"\r\n");
    EXPECT_EQ(FromUtf8(withoutPictures), normalised);
    const auto boxes = runBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"配图：成功" + WideText::number(inserted) + u"个，失败或未完成" +
                                    WideText::number(11 - inserted) + u"个");
    EXPECT_FALSE(boxes[0].text.isEmpty());
    EXPECT_EQ(lastSound(), 526);
}

// Pictures not kept: a picture-only paragraph leaves the article with the line break before it,
// and the editor shows the cleaned article before the first request goes out.
TEST_F(PictureRunWindow, OldPicturesTakenOutFirst) {
    Open();
    const WideText oldPicture = u"<p style=\"text-align:center;\"><img src=\"old.png\" /></p>";
    SetArticle(u"<p>" + Cjk(60, 1) + u"</p>\r\n" + oldPicture + u"\r\n<p>" + Cjk(60, 2) + u"</p>");
    WideText shownAtFirstFrame;
    OnceDuringRun([this] { return !relay->framesWithCommand(RelayPictureCommand).empty(); },
                  [&] { shownAtFirstFrame = w->ArticleEditor.GetHtml().value_or(WideText{}); });
    w->PicturePanel.RateRadioGroup.SetSelectedIndex(0);
    ClickPictureButton();
    EXPECT_FALSE(shownAtFirstFrame.isEmpty());
    EXPECT_FALSE(shownAtFirstFrame.contains(u"old.png")) << Utf8(shownAtFirstFrame);
    const WideText after = ArticleAfterRun();
    EXPECT_FALSE(after.contains(u"old.png"));
    ASSERT_EQ(w->InsertedPictureCount, 1);
    const std::string withoutNew = std::regex_replace(
        Utf8(after),
        std::regex("\r\n<p style=\"text-align:center;\"><img src=\"" + pictureAddressPattern() + "\" /></p>"),
        "");
    const TextArray lines = ArticleLines(FromUtf8(withoutNew));
    ASSERT_EQ(lines.count(), 2);
    EXPECT_TRUE(lines[0].contains(Cjk(60, 1)));
    EXPECT_TRUE(lines[1].contains(Cjk(60, 2)));
}

// A hostile relay's picture addresses. A device, a file outside the picture folder and another
// scheme are never read: the selection run fails with a box saying why, and the article run inserts
// nothing. A 1,500 MiB picture is cut off at the limit (on a worker), and a picture over the limit
// (on the web or in the picture folder) is a failure that says it is too large: no "插入". The
// process never grows by gigabytes.
TEST_F(PictureRunWindow, HostilePictureAddresses) {
    std::mutex addressLock;
    std::string address;
    FakeRelay fake([&](const ByteBuffer& frame, const FakeRelay::Send& send) {
        const auto header = DecodeRequestHeader(frame.data(), frame.size());
        if (!header || header->command != RelayPictureCommand) return;
        std::lock_guard guard(addressLock);
        send(EncodeAnswerReply(header->requestId, FromUtf8(address), {}));
    });
    test_support::StreamingHttpServer huge(1500ull * 1024 * 1024, false);
    const std::filesystem::path outside = data.path() / "外面.png";
    std::ofstream(outside, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    const std::filesystem::path tooLarge = data.path() / "配图" / "大.png";
    std::filesystem::create_directories(tooLarge.parent_path());
    std::ofstream(tooLarge, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    std::filesystem::resize_file(tooLarge, 60ull << 20);
    Open({}, fake.port());
    test_support::MemoryWatch memory(test_support::ResidentBytes() + (1ll << 30));
    SetArticle(u"<p>春天来了，万物复苏。</p>");
    const WideText unusable = u"调用配图接口失败！图片地址既不是网址，也不在配图文件夹里。";
    const WideText tooLargeText = u"配图失败！图片太大（超过50MB），不能显示，也不能插入。";
    const struct {
        std::string address;
        WideText failure;
    } rows[] = {
        {outside.string(), unusable}, {"file://" + outside.string(), unusable},
        {huge.url(), tooLargeText},   {tooLarge.string(), tooLargeText},
        {"/dev/zero", unusable},
    };
    for (const auto& row : rows) {
        {
            std::lock_guard guard(addressLock);
            address = row.address;
        }
        const size_t boxes = runBoxes().size();
        ASSERT_TRUE(SelectInPage(u"春天"));
        ClickPictureButton();
        EXPECT_EQ(w->PictureButton.GetText(), u"配图");
        EXPECT_TRUE(w->SelectionPictureBytes.empty()) << row.address;
        EXPECT_TRUE(w->SelectionPictureBitmap.empty()) << row.address;
        EXPECT_FALSE(w->PictureBox.IsVisible()) << row.address;
        EXPECT_FALSE(w->InsertPictureButton.window().isVisible()) << row.address;
        EXPECT_TRUE(w->PictureButton.textTag.isEmpty()) << row.address;
        const auto now = runBoxes();
        ASSERT_EQ(now.size(), boxes + 1) << row.address;
        EXPECT_EQ(now.back().caption, u"对选择文字配图失败：");
        EXPECT_EQ(now.back().text, row.failure) << row.address;
        EXPECT_EQ(lastSound(), 525) << row.address;
    }
    EXPECT_EQ(huge.requests(), 1);
    EXPECT_LT(huge.bytesSent(), PictureMaxBytes + (64ull << 20));

    // The article run puts no such address into the article.
    {
        std::lock_guard guard(addressLock);
        address = "/dev/zero";
    }
    const WideText article = SetArticle(TenParagraphs());
    w->PicturePanel.RateRadioGroup.SetSelectedIndex(0);
    const size_t boxes = runBoxes().size();
    ClickPictureButton();
    EXPECT_EQ(Inserted(), 0);
    EXPECT_FALSE(w->ArticleEditor.GetHtml().value_or(u"<img").contains(u"<img"));
    const auto now = runBoxes();
    ASSERT_EQ(now.size(), boxes + 1);
    EXPECT_EQ(now.back().text, u"调用配图接口失败！图片地址既不是网址，也不在配图文件夹里。");
    EXPECT_LT(memory.growth(), 600ll << 20) << (memory.growth() >> 20) << " MB";
}
