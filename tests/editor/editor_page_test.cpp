#include <signal.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

#include "editor/editor_page_script.h"
#include "editor_fixture.h"
#include "platform/application.h"
#include "platform/bitmap.h"
#include "platform/browser/browser_window.h"
#include "support/loopback_http_server.h"
#include "support/platform_test_application.h"
#include "util/file_basics.h"
#include "util/text_helpers.h"
#include "widgets/window_helpers.h"

// Text given before the window exists is held back as it is and reaches the page at readiness.
TEST_F(EditorFixture, HeldBackHtmlReachesThePageOnce) {
    editor->SetHtml(u"<p>x</p>");
    EXPECT_EQ(editor->GetHtml(), WideText(u"<p>x</p>"));
    createReadyEditor();
    EXPECT_TRUE(editor->HeldBackHtml.isEmpty());
    EXPECT_EQ(editor->GetHtml(), WideText(u"<p>\r\n\tx\r\n</p>"));
    EXPECT_EQ(countScripts(u"editor.html('"), 1);
}

TEST_F(EditorFixture, UntouchedPageShowsTheInitialText) {
    createReadyEditor();
    EXPECT_EQ(editor->GetHtml(), WideText(u"<p>\r\n\tKindEditor\r\n</p>"));
    EXPECT_TRUE(editor->BrowserCreatedFlag);
    EXPECT_EQ(editor->Browser.address(), editor->PagePath);
}

// The page's load starts with the editor, and the page itself says when its editor exists: ready
// without a test script, the moment kept and told once, the held-back article in the page.
TEST_F(EditorFixture, ReadinessComesFromThePagesOwnNotice) {
    int told = 0;
    std::optional<WideText> articleWhenTold;
    editor->SetReadyObserver([&] {
        ++told;
        articleWhenTold = editor->GetHtml();
    });
    EXPECT_EQ(editor->ReadyAtMs(), -1);
    editor->SetHtml(u"<p>held</p>");
    createEditor();
    ASSERT_TRUE(PumpUntil([this] { return editor->ReadyFlag == 1; }, ReadyTimeoutMs)) << "page never ready";
    EXPECT_EQ(countScripts(EditorPageScript::ReadinessTest), 0);
    EXPECT_EQ(told, 1);
    EXPECT_GT(editor->ReadyAtMs(), 0);
    EXPECT_EQ(articleWhenTold, std::optional<WideText>(u"<p>\r\n\theld\r\n</p>"));
    // Another load of the same page (the renderer restarted) says so again: no test, no second telling.
    const int64_t readyAt = editor->ReadyAtMs();
    int notices = 0;
    editor->Browser.setConsoleObserver([&notices](const WideText& message) {
        if (message == EditorPageScript::EditorCreatedNotice) ++notices;
    });
    (void)run(u"window.loadedBefore = true; 1;");
    editor->Browser.navigateToFile(editor->PagePath);
    // What would tell again or start a test: the new page's notice and the end of its load. The
    // program hears of the end a moment after the page has it: a span (scaled) for that.
    ASSERT_TRUE(PumpUntil(
        [&] {
            return notices > 0 &&
                   run(u"document.readyState === 'complete' && window.loadedBefore === undefined;") ==
                       u"true";
        },
        ReadyTimeoutMs))
        << "the page never loaded again";
    PumpFor(static_cast<int>(test_support::ScaledMs(500)));
    EXPECT_EQ(countScripts(EditorPageScript::ReadinessTest), 0);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(editor->ReadyAtMs(), readyAt);
}

// A page that says nothing is still found ready: the end of its load starts the readiness test,
// which runs once.
TEST_F(EditorFixture, SilentPageIsFoundReadyByTheTestAfterItsLoad) {
    const std::string folder = ToUtf8(GetProgramFolder()) + "kindeditor/";
    {
        std::ifstream in(folder + "korvane-editor.js");
        std::stringstream script;
        script << in.rdbuf();
        std::string silent = script.str();
        const std::string notice = "console.info('korvane-editor-created');";
        const size_t at = silent.find(notice);
        ASSERT_NE(at, std::string::npos);
        silent.erase(at, notice.size());
        std::ofstream(folder + "korvane-silent.js") << silent;
        std::ifstream pageIn(folder + "Korvane.html");
        std::stringstream page;
        page << pageIn.rdbuf();
        std::string silentPage = page.str();
        const size_t scriptAt = silentPage.find("korvane-editor.js");
        ASSERT_NE(scriptAt, std::string::npos);
        silentPage.replace(scriptAt, std::string("korvane-editor.js").size(), "korvane-silent.js");
        std::ofstream(folder + "Korvane-silent.html") << silentPage;
    }
    rg_KorvaneWangYeBianJiQiLei::SetPagePathForTesting(
        [folder] { return FromUtf8(folder + "Korvane-silent.html"); });
    int told = 0;
    editor->SetReadyObserver([&told] { ++told; });
    createEditor();
    const bool ready = PumpUntil([this] { return editor->ReadyFlag == 1; }, ReadyTimeoutMs);
    rg_KorvaneWangYeBianJiQiLei::SetPagePathForTesting(nullptr);
    std::remove((folder + "korvane-silent.js").c_str());
    std::remove((folder + "Korvane-silent.html").c_str());
    ASSERT_TRUE(ready) << "page never ready";
    EXPECT_EQ(countScripts(EditorPageScript::ReadinessTest), 1);
    EXPECT_EQ(told, 1);
}

// Article text never breaks out of its script string, and article HTML never runs script.
TEST_F(EditorFixture, ArticleTextNeverRunsAsScript) {
    createReadyEditor();
    const WideText payloads[] = {
        u"\\');window.__x=1;//",
        u"\\\");window.__x=1;//",
        u"<img src=x onerror=\"window.__y=1\"><iframe src=\"javascript:window.__z=1\"></iframe>",
    };
    const WideText probe =
        u"var w = document.querySelector('.ke-edit-iframe').contentWindow;"
        u"[typeof window.__x, typeof window.__y, typeof window.__z, typeof w.__x, typeof w.__y, typeof "
        u"w.__z].join();";
    const WideText allUndefined = u"\"undefined,undefined,undefined,undefined,undefined,undefined\"";
    // The article's pictures have settled, so that a handler of theirs would have been called, and
    // a span (scaled) has passed in which a script of the article would have run.
    const auto settled = [this] {
        EXPECT_TRUE(PumpUntil(
            [this] {
                return run(u"Array.prototype.every.call(document.querySelector('.ke-edit-iframe')"
                           u".contentDocument.images, function (i) { return i.complete; });") == u"true";
            },
            ReadyTimeoutMs));
        PumpFor(static_cast<int>(test_support::ScaledMs(300)));
    };
    for (const auto& payload : payloads) {
        editor->SetHtml(payload);
        settled();
        EXPECT_EQ(run(probe), allUndefined);
        const std::optional<WideText> read = editor->GetHtml();
        EXPECT_TRUE(read.has_value());
        const WideText html = read.value_or(WideText{});
        if (payload.startsWith(u"\\")) {
            EXPECT_TRUE(html.contains(payload)) << Utf8(html);
        }

        editor->SetHtml(u"<p>start</p>");
        editor->InsertHtml(payload);
        settled();
        EXPECT_EQ(run(probe), allUndefined);
        if (payload.startsWith(u"\\")) {
            EXPECT_TRUE(editor->GetHtml().value_or(WideText{}).contains(payload));
        }
    }
}

// Only backslash escapes are decoded: "%u" is article text.
TEST_F(EditorFixture, ScriptTextDecodesBackslashEscapesOnly) {
    createReadyEditor();
    bool failed = true;
    EXPECT_EQ(RunScriptForText(editor->Browser, u"'a%u0041b';", &failed), WideText(u"a%u0041b"));
    EXPECT_FALSE(failed);
    EXPECT_EQ(RunScriptForText(editor->Browser, u"'50%up to\\n\\u4e2d';"), WideText(u"50%up to\r\n中"));
    EXPECT_EQ(RunScriptForText(editor->Browser, u"7;"), WideText(u"7"));
    EXPECT_EQ(RunScriptForText(editor->Browser, u"'';", &failed), WideText());
    EXPECT_FALSE(failed);
    for (const WideText script : {u"throw new Error('x');", u"undefined;", u"null;"}) {
        EXPECT_EQ(RunScriptForText(editor->Browser, script, &failed), WideText());
        EXPECT_TRUE(failed);
    }
}

// A script that answers late gives up after its wait; the late answer is dropped, and a read
// made while the page is still busy is a failed read, not an empty article.
TEST_F(EditorFixture, LateAnswerIsAFailedRead) {
    createReadyEditor();
    // The page is busy for four of the waits it is given on this machine, from the moment it starts.
    const int64_t waitMs = test_support::ScaledMs(plat::BrowserWindow::ScriptWaitMs);
    const int64_t busyMs = 4 * waitMs;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunScriptForText(editor->Browser, u"var until = Date.now() + " + WideText::number(busyMs) +
                                                    u"; while (Date.now() < until) {} 'late';"),
              WideText());
    EXPECT_FALSE(editor->GetHtml().has_value());
    const auto waited = std::chrono::steady_clock::now() - start;
    // Neither wait lasted until the answer.
    EXPECT_LT(waited, std::chrono::milliseconds(busyMs - waitMs / 5));
    EXPECT_TRUE(
        PumpUntil([this] { return editor->GetHtml() == WideText(u"<p>\r\n\tKindEditor\r\n</p>"); }, 5000));
}

// The page applies a large SetHtml for seconds after the call returned; a read issued meanwhile
// waits for it and gives the new article, the article and the selection alike. A renderer that
// goes away meanwhile still gives a failed read, at once.
TEST_F(EditorFixture, ReadsAfterALargeSetHtmlGiveTheNewArticle) {
    createReadyEditor();
    const auto article = [](const WideText& marker) {
        WideText html;
        for (int i = 0; html.size() < 1'000'000; ++i)
            html += u"<p>第" + WideText::number(i) + u"段 text 文字</p>";
        return html + u"<p>" + marker + u"</p>";
    };
    editor->SetHtml(article(u"第一篇结尾"));
    const std::optional<WideText> html = editor->GetHtml();
    ASSERT_TRUE(html.has_value());
    EXPECT_TRUE(html->contains(u"第一篇结尾"));

    editor->SetHtml(article(u"第二篇结尾"));
    EXPECT_TRUE(editor->GetSelectedHtml().has_value());
    const std::optional<WideText> second = editor->GetHtml();
    ASSERT_TRUE(second.has_value());
    EXPECT_TRUE(second->contains(u"第二篇结尾"));

    editor->SetHtml(article(u"第三篇结尾"));
    const int64_t pid = editor->Browser.renderProcessId();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(editor->GetHtml().has_value());
    // Well inside the wait for the page, which is some twenty seconds for a million code units.
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(test_support::ScaledMs(30'000)));
}

// An answer nested thousands of levels deep: reading it costs no more than its size (KindEditor's
// indents would make megabytes of it), the source view shows it, and a later answer shows.
TEST_F(EditorFixture, DeeplyNestedAnswerLeavesTheEditorWorking) {
    createReadyEditor();
    for (const int levels : {600, 3000}) {
        WideText nested;
        for (int i = 0; i < levels; ++i) nested += u"<div>";
        nested += u"最深处";
        for (int i = 0; i < levels; ++i) nested += u"</div>";
        editor->SetHtml(nested);
        const std::optional<WideText> read = editor->GetHtml();
        EXPECT_TRUE(read.has_value()) << levels;
        const WideText html = read.value_or(WideText{});
        EXPECT_TRUE(html.contains(u"最深处")) << levels;
        EXPECT_LT(html.size(), 2 * nested.size()) << levels;
        editor->SetSourceMode(1);
        EXPECT_TRUE(editor->SourceView.GetText().contains(u"最深处")) << levels;
        editor->SetSourceMode(0);
        EXPECT_TRUE(editor->GetHtml().value_or(WideText{}).contains(u"最深处")) << levels;

        editor->SetHtml(u"<p>正常的回答</p>");
        EXPECT_EQ(editor->GetHtml(), WideText(u"<p>\r\n\t正常的回答\r\n</p>")) << levels;
    }
}

// The views share one rectangle; the switch only restacks them and hands the text over.
TEST_F(EditorFixture, SwitchingWithoutAnEditRewritesNothing) {
    struct Counter : public Generated<Counter> {
        int32_t count = 0;
        QUORELLA_OBJECT(Counter, count)
        int32_t onSwitched(ObjectBase*, int32_t, ObjectBase*) { return ++count; }
    } counter;
    OwnEventReceiver receiver;
    createReadyEditor();
    editor->ViewSwitched.bind(&Counter::onSwitched, receiver.get(&counter));
    editor->SetHtml(u"<p>one</p><p>two</p>");
    scripts.clear();
    editor->SetSourceMode(1);
    EXPECT_EQ(editor->GetHtml(), WideText(u"<p>\r\n\tone\r\n</p>\r\n<p>\r\n\ttwo\r\n</p>"));
    editor->SetSourceMode(0);
    EXPECT_EQ(countScripts(u"editor.html('"), 0);
    EXPECT_EQ(counter.count, 2);
    EXPECT_EQ(editor->SourceView.window().windowRect(), editor->Browser.window().windowRect());
    EXPECT_TRUE(editor->SourceView.window().isVisible());
    EXPECT_TRUE(editor->Browser.window().isVisible());
    receiver.detach();
}

// An edit in the source view reaches the page when the view switches back.
TEST_F(EditorFixture, SourceEditsReachThePage) {
    createReadyEditor();
    editor->SetSourceMode(1);
    editor->SetHtml(u"<p>source</p>");
    EXPECT_EQ(editor->GetHtml(), WideText(u"<p>source</p>"));
    editor->InsertHtml(u"<b>more</b>");
    EXPECT_TRUE(editor->GetHtml().value_or(WideText{}).contains(u"<b>more</b>"));
    editor->SetSourceMode(0);
    const WideText html = editor->GetHtml().value_or(WideText{});
    EXPECT_TRUE(html.contains(u"source")) << Utf8(html);
    EXPECT_TRUE(html.contains(u"<strong>more</strong>") || html.contains(u"<b>more</b>"));
}

TEST_F(EditorFixture, SourceModeRequestedBeforeCreationStartsThere) {
    editor->SetSourceMode(1);
    editor->SetHtml(u"<p>held</p>");
    createEditor();
    EXPECT_EQ(editor->SourceSwitchBox.checked, 1);
    EXPECT_TRUE(editor->HeldBackHtml.isEmpty());
    EXPECT_EQ(editor->GetHtml(), WideText(u"<p>held</p>"));
    ASSERT_TRUE(PumpUntil([this] { return editor->ReadyFlag == 1; }, ReadyTimeoutMs));
    EXPECT_EQ(countScripts(u"editor.html('"), 0);  // the page is not written while the source shows
    EXPECT_EQ(editor->GetHtml(), WideText(u"<p>held</p>"));
}

// The scaled copy puts pixel font sizes on the clipboard and leaves the article as it was.
TEST_F(EditorFixture, ScaledCopyPutsRichTextOnTheClipboard) {
    plat::SetDpiScaleForTesting(1.5);
    ResetScaleByDpiForTesting();
    createReadyEditor();
    editor->SetHtml(
        u"<p style=\"font-size: 16px;\">big</p><table><tbody><tr><td>cell</td></tr></tbody></table>");
    const WideText before = editor->GetHtml().value_or(WideText{});
    WideText console;
    editor->Browser.setConsoleObserver([&console](const WideText& message) { console += message; });
    plat::SetClipboardHtml(u"", u"");
    editor->CopyAsRichText(1);
    // The page tells when it copied; the clipboard has it once the browser handed it over.
    EXPECT_TRUE(PumpUntil(
        [&] { return console.contains(u"富文本已复制到剪贴板") && !plat::ClipboardHtml().isEmpty(); }, 5000));
    const WideText html = plat::ClipboardHtml();
    EXPECT_TRUE(html.contains(u"font-size: 24px")) << Utf8(html);
    EXPECT_TRUE(plat::ClipboardPlainText().contains(u"big"));
    EXPECT_EQ(editor->GetHtml(), before);
    plat::SetDpiScaleForTesting(0);
    ResetScaleByDpiForTesting();
}

TEST_F(EditorFixture, PasteReplacesTheArticleWithTheClipboard) {
    createReadyEditor();
    editor->SetHtml(u"<p>old text</p>");
    plat::SetClipboardHtml(u"<p>粘贴测试</p>", u"粘贴测试");
    const plat::Point cursor = world.cursor;
    editor->PasteClipboard(0);
    EXPECT_TRUE(
        PumpUntil([this] { return editor->GetHtml().value_or(WideText{}).contains(u"粘贴测试"); }, 3000));
    EXPECT_FALSE(editor->GetHtml().value_or(WideText{}).contains(u"old text"));
    EXPECT_EQ(world.cursor, cursor);
}

// Word's markup goes through KindEditor's Word filter.
TEST_F(EditorFixture, WordPasteFiltersWordMarkup) {
    createReadyEditor();
    editor->SetSourceMode(1);
    editor->SetHtml(u"<p>old text</p>");
    plat::SetClipboardHtml(
        u"<p class=MsoNormal style='mso-margin-top-alt:auto'><span lang=EN-US "
        u"style='font-size:12.0pt;mso-bidi-font-size:10.5pt;mso-fareast-font-family:宋体'>Word段落<o:p></"
        u"o:p></span></p>",
        u"Word段落");
    editor->PasteWord();
    EXPECT_EQ(editor->SourceSwitchBox.checked, 0);
    EXPECT_TRUE(
        PumpUntil([this] { return editor->GetHtml().value_or(WideText{}).contains(u"Word段落"); }, 3000));
    const WideText html = editor->GetHtml().value_or(WideText{});
    EXPECT_FALSE(html.contains(u"mso-")) << Utf8(html);
    EXPECT_EQ(run(u"document.querySelectorAll('.ke-textarea').length;"),
              WideText(u"0"));  // the dialog closed
    EXPECT_FALSE(html.contains(u"old text"));
    EXPECT_TRUE(world.messageBoxes.empty());
}

TEST_F(EditorFixture, WordPasteWithoutItsDialogTellsTheUser) {
    createReadyEditor();
    (void)run(
        u"var item = document.querySelector('.ke-outline[data-name=\"wordpaste\"]'); "
        u"item.parentNode.removeChild(item); 1;");
    editor->PasteWord();
    ASSERT_EQ(world.messageBoxes.size(), 1u);
    EXPECT_EQ(world.messageBoxes[0].text,
              WideText(u"粘贴Word文章失败！请去编辑器的工具栏中找到word选项手动粘贴。"));
    EXPECT_EQ(world.messageBoxes[0].caption, WideText(u"信息:"));
    EXPECT_EQ(world.messageBoxes[0].flags, 0x40u);
}

TEST_F(EditorFixture, MissingPageNeverGetsReady) {
    rg_KorvaneWangYeBianJiQiLei::SetPagePathForTesting(
        [] { return WideText(u"/nonexistent/kindeditor/Korvane.html"); });
    createEditor();
    editor->SetHtml(u"<p>kept</p>");
    // Nothing loads: a span (scaled) in which a page would have got ready.
    PumpFor(static_cast<int>(test_support::ScaledMs(1500)));
    rg_KorvaneWangYeBianJiQiLei::SetPagePathForTesting(nullptr);
    EXPECT_EQ(editor->ReadyFlag, 0);
    EXPECT_EQ(editor->BrowserCreatedFlag, 1);
    EXPECT_EQ(editor->GetHtml(), WideText(u"<p>kept</p>"));
    editor->SetHtml(u"<p>last</p>");
    EXPECT_EQ(editor->GetHtml(), WideText(u"<p>last</p>"));
}

// Odd input neither crashes nor hangs the editor.
TEST_F(EditorFixture, SurvivesBadInput) {
    createReadyEditor();
    editor->SetHtml(WideText(u"<p>a") + char16_t(0xD800) + u"b" + char16_t(0xDC00) + u"</p>");
    EXPECT_TRUE(editor->GetHtml().value_or(WideText{}).contains(u"a"));
    // Five megabytes outlive the script wait; the editor stays usable afterwards.
    WideText big = u"<p>";
    big.append(5 * 1024 * 1024, u'x');
    big += u"</p>";
    editor->SetHtml(big);
    editor->SetHtml(u"<p>after</p>");
    // The page works through the large text first (many seconds on a busy machine).
    EXPECT_TRUE(
        PumpUntil([this] { return editor->GetHtml().value_or(WideText{}).contains(u"after"); }, 90000));
}

TEST_F(EditorFixture, DeadRendererGivesFailedReads) {
    createReadyEditor();
    const int64_t pid = editor->Browser.renderProcessId();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    ASSERT_TRUE(PumpUntil([this] { return editor->Browser.renderProcessId() == 0; }, 10'000))
        << "the renderer's end never noticed";
    EXPECT_FALSE(editor->GetHtml().has_value());
    editor->SetHtml(u"<p>x</p>");
    editor->CopyAsRichText(1);
    editor->PasteClipboard(0);
}

namespace {

QWidget* widgetOf(const plat::Window& window) {
    return static_cast<QWidget*>(window.nativeWidget());
}

// Whether `a` lies above `b` among their siblings.
bool stackedAbove(const plat::Window& a, const plat::Window& b) {
    const QObjectList& siblings = widgetOf(a)->parentWidget()->children();
    return siblings.indexOf(widgetOf(a)) > siblings.indexOf(widgetOf(b));
}

}  // namespace

// A click on the check box raises the source view with the page's text; another lowers it again.
// The views fill the component above the box, which sits in the bottom right corner.
TEST_F(EditorFixture, ClickingTheSwitchTogglesTheViews) {
    createReadyEditor();
    editor->SetHtml(u"<p>clicked</p>");
    const plat::Rect client = editor->window().clientRect();
    const plat::Rect box = editor->SourceSwitchBox.window().clientRect();
    EXPECT_EQ(editor->SourceSwitchBox.window().posInParent(),
              (plat::Point{client.right - box.right, client.bottom - box.bottom}));
    EXPECT_EQ(editor->Browser.window().clientRect(),
              (plat::Rect{0, 0, client.right, client.bottom - box.bottom}));
    EXPECT_FALSE(stackedAbove(editor->SourceView.window(), editor->Browser.window()));

    QTest::mouseClick(widgetOf(editor->SourceSwitchBox.surface().window()), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(editor->SourceSwitchBox.checked, 1);
    EXPECT_TRUE(stackedAbove(editor->SourceView.window(), editor->Browser.window()));
    EXPECT_EQ(editor->GetHtml(), WideText(u"<p>\r\n\tclicked\r\n</p>"));
    EXPECT_EQ(editor->SourceView.window().clientRect(), editor->Browser.window().clientRect());

    QTest::mouseClick(widgetOf(editor->SourceSwitchBox.surface().window()), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(editor->SourceSwitchBox.checked, 0);
    EXPECT_FALSE(stackedAbove(editor->SourceView.window(), editor->Browser.window()));
    EXPECT_TRUE(editor->SourceView.window().isVisible());
}

// Web pictures in article HTML (a pasted article's, the relay's) show; the page's own policy keeps
// everything else of the page off the network, whatever the browser would allow.
TEST_F(EditorFixture, WebPicturesShowAndThePolicyRefusesTheRest) {
    const ByteBuffer png = plat::Bitmap(8, 5, 0x2288CC).encode(plat::Bitmap::Format::Png);
    test_support::LoopbackHttpServer server([&png](const test_support::ReceivedRequest&, int) {
        test_support::ServerReply reply =
            test_support::ServerReply::text(std::string(png.begin(), png.end()));
        reply.headers.emplace_back("Content-Type", "image/png");
        return reply;
    });
    createReadyEditor();
    const WideText base = FromUtf8(server.url(""));
    editor->SetHtml(u"<p>网上的图片</p><p><img src=\"" + base + u"/pasted.png\" /></p>");
    EXPECT_TRUE(PumpUntil(
        [&] {
            return run(u"(function () { var d = document.querySelector('.ke-edit-iframe').contentDocument;"
                       u" var i = d.getElementsByTagName('img')[0]; return i && i.complete ? i.naturalWidth "
                       u": -1; })()") == u"8";
        },
        ReadyTimeoutMs));

    struct Case {
        const char16_t* start;  // tries to reach `url`
        const char* directive;  // the rule that refuses it
    };
    const Case cases[] = {
        {u"fetch(url).catch(function () {});", "connect-src"},
        {u"var l = document.createElement('link'); l.rel = 'stylesheet'; l.href = url; "
         u"document.head.appendChild(l);",
         "style-src-elem"},
        {u"var f = document.createElement('iframe'); f.src = url; document.body.appendChild(f);",
         "frame-src"},
        {u"var s = document.createElement('style'); s.textContent = '@font-face { font-family: x; src: url(' "
         u"+ url +"
         u" '); } body { font-family: x; }'; document.head.appendChild(s);",
         "font-src"},
    };
    for (const auto& c : cases) {
        (void)run(
            u"window.refusedBy = ''; document.addEventListener('securitypolicyviolation',"
            u" function (e) { window.refusedBy = e.effectiveDirective; }, {once: true}); 1;");
        (void)run(u"(function () { var url = '" + base + u"/other'; " + WideText(c.start) + u" })(); 1;");
        EXPECT_TRUE(PumpUntil(
            [&] { return run(u"window.refusedBy;") == u"\"" + FromUtf8(c.directive) + u"\""; }, 5000))
            << c.directive << ": " << Utf8(run(u"window.refusedBy;"));
    }
}

// Headings and text fall back to the installed CJK sans face and the generic sans-serif (never the
// browser's serif default), and the sample article's "indent1" paragraphs start two characters in.
TEST_F(EditorFixture, PageFontsAndIndentedParagraphs) {
    createReadyEditor();
    editor->SetHtml(u"<h2>小标题</h2><p class=\"indent1\">段落文字</p><p>普通段落</p>");
    ASSERT_TRUE(
        PumpUntil([this] { return editor->GetHtml().value_or(WideText{}).contains(u"普通段落"); }, 5000));
    const WideText probe =
        u"(function () {\n"
        u"    var d = document.querySelector('.ke-edit-iframe').contentDocument;\n"
        u"    var style = function (selector) { return "
        u"d.defaultView.getComputedStyle(d.querySelector(selector)); };\n"
        u"    var h = style('h2'), p = style('p.indent1'), plain = style('p:not(.indent1)');\n"
        u"    return [h.fontFamily, p.fontFamily, p.textIndent, p.fontSize, plain.textIndent].join('|');\n"
        u"})();";
    bool failed = true;
    const WideText answer = RunScriptForText(editor->Browser, probe, &failed);
    ASSERT_FALSE(failed);
    TextArray parts;
    SplitText(answer, parts, u"|");
    ASSERT_EQ(parts.size(), 5u) << Utf8(answer);
    for (int i : {0, 1})
        EXPECT_TRUE(parts[i].endsWith(u"\"Noto Sans CJK SC\", sans-serif")) << Utf8(parts[i]);
    const double indent = std::stod(Utf8(parts[2]));
    const double size = std::stod(Utf8(parts[3]));
    EXPECT_GT(size, 0);
    EXPECT_DOUBLE_EQ(indent, 2 * size) << Utf8(answer);
    EXPECT_EQ(parts[4], u"0px");
}

namespace {

// The widget that takes the page's mouse input (the view's render widget).
QWidget* PageInputWidget(const plat::Window& browser) {
    for (QWidget* child : widgetOf(browser)->findChildren<QWidget*>())
        if (child->inherits("QWebEngineView")) return child->focusProxy() ? child->focusProxy() : child;
    return nullptr;
}

// Three presses at one point well inside the double-click time, as a hand makes them.
void TripleClick(QWidget* widget, QPoint at) {
    static ulong timestamp = 1'000'000;
    timestamp += 10'000;
    const QPointF global(widget->mapToGlobal(at));
    for (int i = 0; i < 3; ++i) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        press.setTimestamp(timestamp += 40);
        QApplication::sendEvent(widget, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        release.setTimestamp(timestamp += 40);
        QApplication::sendEvent(widget, &release);
    }
}

// Where the block holding `text` sits in the browser window: a point in its first line.
const WideText BlockPointScript =
    u"(function (text) {\n"
    u"    var frame = document.querySelector('.ke-edit-iframe'), d = frame.contentDocument;\n"
    u"    var block = Array.prototype.find.call(d.body.children, function (e) {\n"
    u"        return e.textContent.indexOf(text) >= 0; });\n"
    u"    var f = frame.getBoundingClientRect(), r = block.getBoundingClientRect();\n"
    u"    return Math.round(f.left + r.left + 30) + ',' + Math.round(f.top + r.top + 8);\n"
    u"})";

// The article as blocks: each child of the page's body as tag, class and text, joined by "|";
// then "blank" and every element without anything seen in it.
const WideText ArticleShapeScript =
    u"(function () {\n"
    u"    var body = document.querySelector('.ke-edit-iframe').contentDocument.body;\n"
    u"    var shape = Array.prototype.map.call(body.children, function (e) {\n"
    u"        return e.nodeName + (e.className ? '.' + e.className : '') + ':' + e.textContent.trim(); });\n"
    u"    var blank = Array.prototype.filter.call(body.querySelectorAll('*'), function (e) {\n"
    u"        return !e.matches('br,img') && e.textContent.trim() === '' && !e.querySelector('img'); });\n"
    u"    return shape.join('|') + '|blank' + blank.map(function (e) { return ':' + e.nodeName; "
    u"}).join('');\n"
    u"})();";

// Whether a block element opens inside a paragraph or heading of the HTML text.
bool NestsBlocks(const std::string& html) {
    static const std::regex tag("<(/?)(p|h[1-6]|div|ul|ol|table|blockquote)\\b", std::regex::icase);
    int openTextBlocks = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), tag); it != std::sregex_iterator(); ++it) {
        const bool closing = (*it)[1].length() > 0;
        const std::string name = (*it)[2].str();
        const bool textBlock = name == "p" || name.size() == 2;
        if (closing) {
            if (textBlock) --openTextBlocks;
        } else {
            if (openTextBlocks > 0) return true;
            if (textBlock) ++openTextBlocks;
        }
    }
    return false;
}

}  // namespace

// A tool's result put over a selection: its paragraphs replace the selected block (a triple click
// selects a whole one, up to the start of the next) or go between the two parts of a split
// paragraph, never inside it; running text stays running text in its block. No empty element is
// left or brought, the text around the selection stays, and the HTML read back nests no block.
TEST_F(EditorFixture, OverwrittenSelectionTakesTheResultsBlocksBesideItsOwn) {
    createReadyEditor();
    QWidget* page = PageInputWidget(editor->Browser.window());
    ASSERT_NE(page, nullptr);
    struct Case {
        const char* what;
        WideText select;  // a block's text to triple-click, or "=" + the text to select by script
        WideText result;
        WideText shape;
    };
    const WideText article =
        u"<h1>总标题</h1><p class=\"indent1\">第一段文字。</p><h2>小标题</h2>"
        u"<p class=\"indent1\">前面的话，中间的话，后面的话。</p>";
    const Case cases[] = {
        {"triple-clicked paragraph, two paragraphs", u"第一段", u"<p>新的甲。</p>\r\n<p>新的乙。</p>",
         u"H1:总标题|P:新的甲。|P:新的乙。|H2:小标题|P.indent1:前面的话，中间的话，后面的话。|blank"},
        {"triple-clicked heading, running text", u"小标题", u"新标题",
         u"H1:总标题|P.indent1:第一段文字。|H2:新标题|P.indent1:前面的话，中间的话，后面的话。|blank"},
        {"triple-clicked paragraph, empty heading brought along", u"第一段", u"<p>新段落。</p>\r\n<h2></h2>",
         u"H1:总标题|P:新段落。|H2:小标题|P.indent1:前面的话，中间的话，后面的话。|blank"},
        {"part of a paragraph, a paragraph", u"=中间的话，", u"<p>插入的段落。</p>",
         u"H1:总标题|P.indent1:第一段文字。|H2:小标题|P.indent1:前面的话，|P:插入的段落。|"
         u"P.indent1:后面的话。|blank"},
        {"part of a paragraph, running text", u"=中间的话", u"<b>加粗的话</b>",
         u"H1:总标题|P.indent1:第一段文字。|H2:小标题|P.indent1:前面的话，加粗的话，后面的话。|blank"},
        {"end of a paragraph, two paragraphs", u"=后面的话。", u"<p>甲。</p><p>乙。</p>",
         u"H1:总标题|P.indent1:第一段文字。|H2:小标题|P.indent1:前面的话，中间的话，|P:甲。|P:乙。|blank"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        editor->SetHtml(article);
        ASSERT_TRUE(
            PumpUntil([&] { return editor->GetHtml().value_or(WideText{}).contains(u"后面的话"); }, 5000));
        if (c.select.startsWith(u"=")) {
            const WideText text = c.select.mid(1);
            ASSERT_EQ(run(u"(function () { var d = document.querySelector('.ke-edit-iframe').contentDocument;"
                          u" var w = d.createTreeWalker(d.body, NodeFilter.SHOW_TEXT), n;"
                          u" while ((n = w.nextNode())) { var i = n.data.indexOf('" +
                          text +
                          u"'); if (i >= 0) { var r = d.createRange(); r.setStart(n, i);"
                          u" r.setEnd(n, i + " +
                          WideText::number(static_cast<int>(text.length())) +
                          u"); var s = d.getSelection(); s.removeAllRanges(); s.addRange(r);"
                          u" editor.cmd.selection(); return 'ok'; } } return 'none'; })();"),
                      u"\"ok\"");
        } else {
            TextArray xy;
            SplitText(RunScriptForText(editor->Browser, BlockPointScript + u"('" + c.select + u"');"), xy,
                      u",");
            ASSERT_EQ(xy.size(), 2u);
            TripleClick(page, QPoint(xy[0].toInt(), xy[1].toInt()));
            // The page's own mouse handlers tell KindEditor the selection once the clicks arrived.
            ASSERT_TRUE(PumpUntil(
                [&] { return editor->GetSelectedHtml().value_or(WideText{}).contains(c.select); }, 5000))
                << Utf8(editor->GetSelectedHtml().value_or(u"(failed)"));
        }
        editor->InsertHtml(c.result);
        EXPECT_EQ(Utf8(RunScriptForText(editor->Browser, ArticleShapeScript)), Utf8(c.shape));
        const std::optional<WideText> html = editor->GetHtml();
        ASSERT_TRUE(html.has_value());
        EXPECT_FALSE(NestsBlocks(Utf8(*html))) << Utf8(*html);
    }
}
