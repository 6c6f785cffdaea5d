#include "platform/browser/browser_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/bitmap.h"
#include "platform/window.h"
#include "support/hostile_article.h"
#include "support/loopback_http_server.h"
#include "support/page_wait_environment.h"
#include "support/platform_test_application.h"
#include "support/wait_for.h"
#include "util/file_basics.h"
#include "util/text_codec.h"

namespace {

// A browser on a small local page that sets `pageReady` once its script ran.
class BrowserWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("quorella_browser_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "page.html") << "<!doctype html><html><head><meta charset=\"utf-8\">"
                                               "<script src=\"page.js\"></script></head>"
                                               "<body><p id=\"text\">页面</p></body></html>";
        std::ofstream(folder / "page.js") << "var pageReady = true;";
        form = plat::Window::createForm(400, 300, nullptr);
        form.show(true);
        ASSERT_TRUE(browser.create(form, 0, 0, 400, 300, 102, plat::style::Visible, nullptr));
        pagePath = FromFsPath(folder / "page.html");
        browser.navigateToFile(pagePath);
        // WebEngine's first start on a busy machine takes a few seconds.
        ASSERT_TRUE(PumpUntil([this] { return browser.runScript(u"pageReady;") == u"true"; }, 20000));
    }
    void TearDown() override {
        form.destroy();
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    WideText pagePath;
    plat::Window form;
    plat::BrowserWindow browser;
};

}  // namespace

// Values come back as JSON text; undefined and null as "null", a failure as nothing.
TEST_F(BrowserWindowTest, AnswersScriptsAsJsonText) {
    struct Case {
        const char16_t* script;
        const char16_t* json;
    };
    const Case cases[] = {
        {u"document.getElementById('text').textContent;", u"\"页面\""},
        {u"'a\"b\\\\c\\n';", u"\"a\\\"b\\\\c\\n\""},
        {u"1.5;", u"1.5"},
        {u"[1, 'x'];", u"[1,\"x\"]"},
        {u"({a: true});", u"{\"a\":true}"},
        {u"undefined;", u"null"},
        {u"null;", u"null"},
        {u"var unused = 1;", u"null"},
        {u"throw new Error('x');", u""},
        {u"missingName.field;", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(browser.runScript(c.script), WideText(c.json)) << WideText(c.script).length();
    EXPECT_EQ(browser.address(), pagePath);
}

TEST_F(BrowserWindowTest, WithoutAWindowNothingRuns) {
    form.destroy();
    EXPECT_EQ(browser.runScript(u"1;"), WideText());
    EXPECT_EQ(browser.address(), WideText());
}

// The page stays: the main frame leaves it neither for another file nor for a link.
TEST_F(BrowserWindowTest, KeepsItsPage) {
    std::ofstream(folder / "other.html") << "<p>other</p>";
    const WideText other = FromFsPath(folder / "other.html");
    // A refused navigation of the main frame leaves nothing to wait for: each is given a span (scaled)
    // in which a load of the other page would have shown.
    (void)browser.runScript(u"location.href = 'other.html'; 1;");
    EXPECT_FALSE(PumpUntil([this, &other] { return browser.address() == other; }, 1500));
    (void)browser.runScript(
        u"var a = document.createElement('a'); a.href = 'other.html'; "
        u"document.body.appendChild(a); a.click(); 1;");
    EXPECT_FALSE(PumpUntil([this, &other] { return browser.address() == other; }, 1500));
    EXPECT_EQ(browser.runScript(u"pageReady;"), WideText(u"true"));
    EXPECT_EQ(browser.address(), pagePath);
}

TEST_F(BrowserWindowTest, ClipboardCarriesHtmlWithItsText) {
    plat::SetClipboardHtml(u"<b>粗体</b>", u"粗体");
    EXPECT_EQ(plat::ClipboardHtml(), WideText(u"<b>粗体</b>"));
    EXPECT_EQ(plat::ClipboardPlainText(), WideText(u"粗体"));
    // The page copies through the same clipboard.
    (void)browser.runScript(
        u"var r = document.createRange(); r.selectNodeContents(document.getElementById('text'));"
        u"getSelection().removeAllRanges(); getSelection().addRange(r); document.execCommand('copy');");
    EXPECT_TRUE(PumpUntil([] { return plat::ClipboardPlainText() == u"页面"; }, 2000));
    EXPECT_TRUE(plat::ClipboardHtml().contains(u"页面"));
}

TEST_F(BrowserWindowTest, ObserversSeeScriptsAndConsole) {
    std::vector<WideText> scripts;
    WideText console;
    browser.setScriptObserver([&scripts](const WideText& s) { scripts.push_back(s); });
    browser.setConsoleObserver([&console](const WideText& m) { console += m; });
    (void)browser.runScript(u"console.log('你好'); 1;");
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0], WideText(u"console.log('你好'); 1;"));
    EXPECT_TRUE(PumpUntil([&console] { return console.contains(u"你好"); }, 2000));
}

// The program waits for a page's answer as long as its caller says, and an answer later than that
// is none. Only a test stretches the waits, by its time factor on a busy machine: the page's
// answers count for as much longer.
TEST_F(BrowserWindowTest, ScriptWaitsStretchOnlyWhenATestSaysSo) {
    struct ScaleBack {
        ~ScaleBack() { plat::BrowserWindow::SetScriptWaitScaleForTesting(test_support::TestTimeFactor()); }
    } scaleBack;
    constexpr int waitMs = plat::BrowserWindow::ScriptWaitMs;
    // Busy for twice the wait from the moment the page starts on it: never answered within the wait.
    const WideText late = u"var until = Date.now() + " + WideText::number(2 * waitMs) +
                          u"; while (Date.now() < until) {} 'late';";
    struct Case {
        double scale;
        bool answered;
    };
    const Case cases[] = {{1, false}, {8 * test_support::TestTimeFactor(), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        plat::BrowserWindow::SetScriptWaitScaleForTesting(c.scale);
        EXPECT_EQ(browser.runScript(late, waitMs), c.answered ? WideText(u"\"late\"") : WideText());
        ASSERT_TRUE(PumpUntil([this] { return !browser.scriptsPending(); }, 10'000));
        // The wait for scripts whose callers gave up stretches the same way.
        EXPECT_EQ(browser.runScript(late, 0), WideText());
        EXPECT_EQ(browser.waitForPendingScripts(waitMs), c.answered);
        ASSERT_TRUE(PumpUntil([this] { return !browser.scriptsPending(); }, 10'000));
    }
}

// From the network a local page loads pictures and nothing else: each way of reaching a loopback
// server either reaches it or not; every attempt has settled (loaded or failed) before the server's
// record is read.
TEST_F(BrowserWindowTest, FromTheNetworkOnlyPictures) {
    const ByteBuffer png = plat::Bitmap(6, 4, 0x3366CC).encode(plat::Bitmap::Format::Png);
    test_support::LoopbackHttpServer server([&png](const test_support::ReceivedRequest& request, int) {
        test_support::ServerReply reply = test_support::ServerReply::text(
            request.target == "/picture.png" ? std::string(png.begin(), png.end()) : std::string("x"));
        reply.headers.emplace_back("Content-Type",
                                   request.target == "/picture.png" ? "image/png" : "text/plain");
        reply.headers.emplace_back("Access-Control-Allow-Origin", "*");
        return reply;
    });
    const WideText base = FromUtf8(server.url(""));
    struct Case {
        const char* path;
        const char16_t* start;  // starts one attempt at `url`, calling `settled()` once it ends
        bool reaches;
    };
    const Case cases[] = {
        {"/picture.png",
         u"var i = new Image(); i.onload = i.onerror = settled; i.src = url; document.body.appendChild(i);",
         true},
        {"/fetch", u"fetch(url).then(settled, settled);", false},
        {"/xhr",
         u"var x = new XMLHttpRequest(); x.onloadend = settled; x.open('GET', url);"
         u" try { x.send(); } catch (e) { settled(); }",
         false},
        {"/style.css",
         u"var l = document.createElement('link'); l.rel = 'stylesheet'; l.onload = l.onerror = settled;"
         u" l.href = url; document.head.appendChild(l);",
         false},
        {"/script.js",
         u"var s = document.createElement('script'); s.onload = s.onerror = settled; s.src = url;"
         u" document.head.appendChild(s);",
         false},
        {"/frame.html",
         u"var f = document.createElement('iframe'); f.onload = settled; f.src = url;"
         u" document.body.appendChild(f);",
         false},
    };
    // A frame's navigation the window refuses before any request never ends in a load: it settles there.
    int refusedByTheWindow = 0;
    browser.setRequestObserver([&refusedByTheWindow](const WideText& address, bool allowed) {
        if (!allowed && address.endsWith(u"/frame.html")) ++refusedByTheWindow;
    });
    (void)browser.runScript(u"var settledCount = 0; function settled() { ++settledCount; } 1;");
    for (const auto& c : cases)
        (void)browser.runScript(u"(function () { var url = '" + base + FromUtf8(c.path) + u"'; " +
                                WideText(c.start) + u" })(); 1;");
    EXPECT_TRUE(PumpUntil(
        [this, &cases, &refusedByTheWindow] {
            return browser.runScript(u"settledCount;").toInt() + std::min(refusedByTheWindow, 1) >=
                   static_cast<int>(std::size(cases));
        },
        20000));
    const auto requests = server.requests();
    for (const auto& c : cases) {
        const bool reached =
            std::any_of(requests.begin(), requests.end(), [&c](const auto& r) { return r.target == c.path; });
        EXPECT_EQ(reached, c.reaches) << c.path;
    }
    EXPECT_EQ(browser.runScript(u"document.images[0].naturalWidth;"), WideText(u"6"));
}

// Without any policy of the page's own, the window alone keeps a hostile article's frames,
// objects, embeds and local files from loading: no script of theirs runs, nothing reaches the
// loopback listener, and only pictures of the picture folder and the web show.
TEST_F(BrowserWindowTest, LoadsOnlyPicturesOfAnArticle) {
    test_support::LoopbackHttpServer listener(
        [](const test_support::ReceivedRequest&, int) { return test_support::ServerReply::text("x"); });
    const ByteBuffer png = plat::Bitmap(8, 5, 0x2288CC).encode(plat::Bitmap::Format::Png);
    test_support::LoopbackHttpServer pictures([&png](const test_support::ReceivedRequest&, int) {
        test_support::ServerReply reply =
            test_support::ServerReply::text(std::string(png.begin(), png.end()));
        reply.headers.emplace_back("Content-Type", "image/png");
        return reply;
    });
    const std::filesystem::path outside = folder.string() + "_outside";
    const std::filesystem::path pictureFolder = outside / std::filesystem::u8path("配图");
    std::filesystem::create_directories(pictureFolder);
    const ByteBuffer local = plat::Bitmap(7, 3, 0x33AA33).encode(plat::Bitmap::Format::Png);
    for (const auto& path : {pictureFolder / "local.png", outside / "elsewhere.png"})
        std::ofstream(path, std::ios::binary) << local.view();
    browser.setLocalPictureFolder(FromFsPath(pictureFolder));
    const HostileFiles hostile(outside / "hostile", listener.url(""));

    int refused = 0;
    browser.setRequestObserver([&refused](const WideText& address, bool allowed) {
        if (!allowed && address.contains(u"hostile")) ++refused;
    });
    WideText console;
    browser.setConsoleObserver([&console](const WideText& m) { console += m + u"\n"; });
    const std::string tail = "<p><img id=\"web\" src=\"" + pictures.url("/web.png") +
                             "\" /><img id=\"local\" src=\"" + (pictureFolder / "local.png").string() +
                             "\" /><img id=\"elsewhere\" src=\"" + (outside / "elsewhere.png").string() +
                             "\" /></p>";
    (void)browser.runScript(u"document.body.insertAdjacentHTML('beforeend', '" +
                            FromUtf8(hostile.article(tail)) + u"'); 1;");
    const auto width = [this](const char16_t* id) {
        return browser.runScript(u"(function () { var i = document.getElementById('" + WideText(id) +
                                 u"'); return i.complete ? i.naturalWidth : -1; })()");
    };
    // Three frames, the embed, the object and the SVG picture are each refused once; every picture
    // has settled (loaded or failed), each at its own pace, as the page answers.
    const auto settled = [](const WideText& answer) { return !answer.isEmpty() && answer != u"-1"; };
    WideText webWidth, localWidth, elsewhereWidth;
    EXPECT_TRUE(PumpUntil(
        [&] {
            webWidth = width(u"web");
            localWidth = width(u"local");
            elsewhereWidth = width(u"elsewhere");
            return refused >= 6 && settled(webWidth) && settled(localWidth) && settled(elsewhereWidth);
        },
        20000))
        << refused << " " << ToUtf8(webWidth) << " " << ToUtf8(localWidth) << " " << ToUtf8(elsewhereWidth);
    EXPECT_EQ(webWidth, WideText(u"8"));
    EXPECT_EQ(localWidth, WideText(u"7"));
    EXPECT_EQ(elsewhereWidth, WideText(u"0"));
    EXPECT_FALSE(console.contains(u"hostile-script-ran")) << ToUtf8(console);
    EXPECT_EQ(browser.runScript(u"typeof window.hostileRan;"), WideText(u"\"undefined\""));
    EXPECT_EQ(browser.runScript(
                  u"(function () { var n = 0; document.querySelectorAll('iframe').forEach(function (f) {"
                  u" try { var d = f.contentDocument; if (d && d.body && d.body.innerHTML !== '') ++n; } "
                  u"catch (e) {} });"
                  u" return n; })()"),
              WideText(u"0"));
    EXPECT_TRUE(listener.requests().empty()) << listener.requests().front().target;
    std::filesystem::remove_all(outside);
}
