#include "platform/browser/browser_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/window.h"
#include "support/platform_test_application.h"
#include "util/file_basics.h"
#include "util/system_hooks.h"

namespace {

bool pumpUntil(const std::function<bool()>& condition, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        ProcessPendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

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
        ASSERT_TRUE(pumpUntil([this] { return browser.runScript(u"pageReady;") == u"true"; }, 20000));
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
    (void)browser.runScript(u"location.href = 'other.html'; 1;");
    EXPECT_FALSE(pumpUntil([this, &other] { return browser.address() == other; }, 1500));
    (void)browser.runScript(
        u"var a = document.createElement('a'); a.href = 'other.html'; "
        u"document.body.appendChild(a); a.click(); 1;");
    EXPECT_FALSE(pumpUntil([this, &other] { return browser.address() == other; }, 1500));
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
    EXPECT_TRUE(pumpUntil([] { return plat::ClipboardPlainText() == u"页面"; }, 2000));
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
    EXPECT_TRUE(pumpUntil([&console] { return console.contains(u"你好"); }, 2000));
}
