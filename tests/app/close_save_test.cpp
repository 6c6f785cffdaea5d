// The save at close with the real editor page: large articles on a loaded machine, a renderer that
// does not answer, files that cannot be written. The window is closed by its close box.
#include <signal.h>

#include <memory>

#include "app/main_window.h"
#include "app_test_support.h"
#include "platform/application.h"
#include "platform/fake/fake_outside_world.h"
#include "platform/forms.h"
#include "support/cpu_load.h"
#include "support/wait_for.h"
#include "util/safe_file_write.h"
#include "util/system_hooks.h"
#include "widgets/control_states.h"
#include "widgets/window_helpers.h"

namespace {

using W = rg_ZhuChuangKouLei;
namespace box = plat::message_box;

// Paragraphs of CJK text up to about `length` code units; the last one holds `marker`.
WideText Article(size_t length, const WideText& marker) {
    WideText html;
    html.reserve(length + 256);
    int paragraph = 0;
    while (html.size() < length) {
        html += u"<p>第" + WideText::number(paragraph++) + u"段";
        html.append(180, u'文');
        html += u"</p>";
    }
    return html + u"<p>" + marker + u"</p>";
}

class CloseSave : public TempFolderTest {
protected:
    // WebEngine's first start on a busy machine takes a few seconds.
    static constexpr int ReadyTimeoutMs = 60000;

    void SetUp() override {
        TempFolderTest::SetUp();
        plat::SetDpiScaleForTesting(1.0);
        ResetScaleByDpiForTesting();
        rg_KorvaneWangYeBianJiQiLei::SetPagePathForTesting(WorkbenchEditorPage);
    }
    void TearDown() override {
        hooks::SetFileWriteFault({});
        resumeRenderer();
        if (window) window->Destroy();
        window.reset();
        rg_KorvaneWangYeBianJiQiLei::SetPagePathForTesting({});
        plat::SetDpiScaleForTesting(0);
        ResetScaleByDpiForTesting();
        GlobalSettings = rg_KorvaneMFCZuJianPeiZhiLei();
        TempFolderTest::TearDown();
    }

    // A start on the data folder, with the editor page ready.
    W& open() {
        window.reset();
        GlobalSettings = rg_KorvaneMFCZuJianPeiZhiLei();
        GlobalSettings.Load(wide("软件配置.ini"));
        window = std::make_unique<W>();
        EXPECT_TRUE(window->CreateForm());
        EXPECT_TRUE(PumpUntil([this] { return window->ArticleEditor.ReadyFlag == 1; }, ReadyTimeoutMs))
            << "editor page never ready";
        return *window;
    }
    // The close box; true when the window is gone.
    bool closeByTheBox() {
        plat::CloseForm(window->window());
        ProcessPendingMessages();
        return !window->WindowExists();
    }
    WideText storedArticle() const { return FromUtf16LeBytes(read("ini/[开始创作]文章内容")); }
    void stopRenderer(int signal) {
        renderer_ = static_cast<pid_t>(window->ArticleEditor.Browser.renderProcessId());
        ASSERT_GT(renderer_, 0);
        ASSERT_EQ(::kill(renderer_, signal), 0);
    }
    void resumeRenderer() {
        if (renderer_ > 0) ::kill(renderer_, SIGCONT);
        renderer_ = 0;
    }

    plat::FakeOutsideWorld world;
    std::unique_ptr<W> window;
    pid_t renderer_ = 0;
};

// The page takes seconds to give back a large article on a loaded machine; the close waits for
// it, so the article a session produced is saved every time, and nobody is asked.
TEST_F(CloseSave, LargeArticlesAreSavedAtEveryCloseOnALoadedMachine) {
    struct Case {
        size_t length;
        int closes;
    };
    for (const Case c : {Case{2'600'000, 1}, Case{740'000, 2}}) {
        for (int round = 0; round < c.closes; ++round) {
            const WideText marker =
                u"结尾" + WideText::number(static_cast<int64_t>(c.length)) + u"-" + WideText::number(round);
            W& w = open();
            // As an answer puts it in: the page is still busy with it when the close comes.
            w.ArticleEditor.SetHtml(Article(c.length, marker));
            {
                CpuLoad load;
                EXPECT_TRUE(closeByTheBox()) << c.length;
            }
            const WideText stored = storedArticle();
            // Read back from the page (KindEditor indents every paragraph), whole.
            EXPECT_TRUE(stored.contains(u"<p>\r\n\t第0段")) << c.length << " round " << round;
            EXPECT_TRUE(stored.contains(marker)) << c.length << " round " << round;
            EXPECT_GT(stored.size(), c.length) << c.length << " round " << round;
            EXPECT_TRUE(world.messageBoxes.empty()) << c.length << " round " << round;
        }
    }
}

// One answer nested 3,000 levels deep, looked at in the source view, then a normal answer: the
// normal answer shows and the close saves it.
TEST_F(CloseSave, NormalAnswerAfterADeeplyNestedOneIsShownAndSaved) {
    W& w = open();
    WideText nested;
    for (int i = 0; i < 3000; ++i) nested += u"<div>";
    nested += u"最深处";
    for (int i = 0; i < 3000; ++i) nested += u"</div>";
    w.ArticleEditor.SetHtml(nested);
    w.ArticleEditor.SetSourceMode(1);
    EXPECT_TRUE(w.ArticleEditor.SourceView.GetText().contains(u"最深处"));
    w.ArticleEditor.SetSourceMode(0);
    w.ArticleEditor.SetHtml(u"<p>正常的回答</p>");
    EXPECT_EQ(w.ArticleEditor.GetHtml(), u"<p>\r\n\t正常的回答\r\n</p>");
    EXPECT_TRUE(closeByTheBox());
    EXPECT_EQ(storedArticle(), u"<p>\r\n\t正常的回答\r\n</p>");
    EXPECT_TRUE(world.messageBoxes.empty());
}

// The page's process is gone: the close saves the article as the page last held it, nobody is
// asked. Both what the program put in and what was typed since (told by the page) are kept.
TEST_F(CloseSave, DeadRendererSavesTheArticleAsThePageLastHeldIt) {
    const struct {
        const char16_t* typed;  // put in as typing puts it, or nothing
        const char16_t* saved;
    } cases[] = {
        {nullptr, u"<p>本次修改</p>"},
        {u"又打了几个字", u"本次修改又打了几个字"},
    };
    for (const auto& c : cases) {
        W& w = open();
        w.ArticleEditor.SetHtml(u"<p>本次修改</p>");
        if (c.typed) {
            (void)w.ArticleEditor.Browser.runScript(
                u"editor.focus(); editor.cmd.range.selectNodeContents(editor.edit.doc.body).collapse(false);"
                u" editor.cmd.select(); editor.edit.doc.execCommand('insertText', false, '" +
                WideText(c.typed) + u"'); true;");
            ASSERT_TRUE(PumpUntil(
                [&] { return w.ArticleEditor.PageArticle().value_or(WideText{}).contains(c.typed); }, 10000));
        }
        stopRenderer(SIGKILL);
        renderer_ = 0;
        EXPECT_TRUE(closeByTheBox());
        EXPECT_TRUE(storedArticle().contains(c.saved)) << ToUtf8(storedArticle());
        EXPECT_TRUE(world.messageBoxes.empty());
    }
}

// The page's process is gone and nothing of the article is known (the page was emptied): the
// close asks before the window goes; "no" keeps the window and the session, "yes" closes and keeps
// the stored article as it was.
TEST_F(CloseSave, DeadRendererWithNothingKnownAsksBeforeTheWindowCloses) {
    W& first = open();
    first.ArticleEditor.SetHtml(u"<p>保存过的文章</p>");
    ASSERT_TRUE(closeByTheBox());
    const WideText stored = storedArticle();
    ASSERT_TRUE(stored.contains(u"保存过的文章"));

    W& w = open();
    w.ArticleEditor.SetHtml(u"");
    stopRenderer(SIGKILL);
    world.messageBoxAnswers = {box::IdNo};
    EXPECT_FALSE(closeByTheBox());
    ASSERT_EQ(world.messageBoxes.size(), 1u);
    EXPECT_EQ(world.messageBoxes[0].text, W::ArticleReadFailedAtCloseText);
    EXPECT_EQ(world.messageBoxes[0].flags, box::YesNo | box::IconQuestion);
    EXPECT_EQ(storedArticle(), stored);

    world.messageBoxAnswers = {box::IdYes};
    EXPECT_TRUE(closeByTheBox());
    EXPECT_EQ(world.messageBoxes.size(), 2u);
    EXPECT_EQ(storedArticle(), stored);
}

// A renderer that does not answer (stopped): the close waits its limit, then saves the article as
// the page last held it, without a question.
TEST_F(CloseSave, StoppedRendererSavesTheArticleAsThePageLastHeldIt) {
    W& w = open();
    w.ArticleEditor.SetHtml(u"<p>恢复后的文章</p>" + WideText(20'000, u'字'));
    // Stopped once the page has taken the article, not in the middle of its work.
    ASSERT_TRUE(PumpUntil([&] { return w.ArticleEditor.GetHtml().has_value(); }));
    stopRenderer(SIGSTOP);
    EXPECT_TRUE(closeByTheBox());
    EXPECT_TRUE(world.messageBoxes.empty());
    EXPECT_TRUE(storedArticle().contains(u"恢复后的文章"));
}

// A renderer that does not answer while the page holds what it has not told (the program's copy
// is empty): the close asks; after a "no" the renderer answers again and the next close saves the
// page's article without a question.
TEST_F(CloseSave, StoppedRendererWithNothingKnownAsksAndTheNextCloseSaves) {
    W& first = open();
    first.ArticleEditor.SetHtml(u"<p>保存过的文章</p>");
    ASSERT_TRUE(closeByTheBox());
    const WideText stored = storedArticle();

    W& w = open();
    w.ArticleEditor.SetHtml(u"");
    // Put in without a telling, as words typed in the moment before the page stood still.
    ASSERT_EQ(
        w.ArticleEditor.Browser.runScript(
            u"editor.edit.doc.body.innerHTML = '<p>恢复后的文章</p>'; korvaneTelling.watcher.takeRecords();"
            u" true;"),
        u"true");
    stopRenderer(SIGSTOP);
    world.messageBoxAnswers = {box::IdNo};
    EXPECT_FALSE(closeByTheBox());
    ASSERT_EQ(world.messageBoxes.size(), 1u);
    EXPECT_EQ(world.messageBoxes[0].text, W::ArticleReadFailedAtCloseText);
    EXPECT_EQ(storedArticle(), stored);
    resumeRenderer();
    // The renderer works off what queued up while it stood still (seconds on a loaded machine).
    ASSERT_TRUE(PumpUntil([&] { return w.ArticleEditor.GetHtml().has_value(); }));
    EXPECT_TRUE(closeByTheBox());
    EXPECT_EQ(world.messageBoxes.size(), 1u);
    EXPECT_TRUE(storedArticle().contains(u"恢复后的文章"));
}

// One end, one save: the picture panel's keys and the window's go into the settings file in one
// write, whether a close ended the session or a destroy that no close came before.
TEST_F(CloseSave, OneEndWritesTheSettingsFileOnce) {
    const struct {
        const char* end;
        bool byTheBox;
    } cases[] = {{"the close box", true}, {"a destroy without a close", false}};
    for (const auto& c : cases) {
        W& w = open();
        w.PicturePanel.CentreCheck.SetChecked(w.PicturePanel.CentreCheck.checked ? 0 : 1);
        const int32_t centre = w.PicturePanel.CentreCheck.checked;
        w.LeftPaneHidden = w.LeftPaneHidden ? 0 : 1;
        const int32_t leftPaneHidden = w.LeftPaneHidden;
        int writes = 0;
        hooks::SetFileWriteFault([&writes](hooks::FileWriteStage stage, const WideText& path) {
            writes += stage == hooks::FileWriteStage::Open && path.endsWith(u"软件配置.ini");
            return false;
        });
        if (c.byTheBox)
            EXPECT_TRUE(closeByTheBox()) << c.end;
        else
            w.Destroy();
        ProcessPendingMessages();
        hooks::SetFileWriteFault({});
        EXPECT_EQ(writes, 1) << c.end;
        rg_KorvaneNeiCunPeiZhiJiLei stored;
        stored.Load(wide("软件配置.ini"));
        EXPECT_EQ(stored.GetValue(u"配图界面", u"Korvane选中框居中显示", {}), centre ? u"真" : u"假")
            << c.end;
        EXPECT_EQ(stored.GetValue(u"主界面", u"隐藏左侧", {}), WideText::number(leftPaneHidden)) << c.end;
    }
}

// The end's save walks the state once, whatever ends the session: after a close whose write
// failed and which the user let go on, the destroy that follows walks nothing again: a second walk
// would try the file once more.
TEST_F(CloseSave, AnEndWalksTheStateOnce) {
    const struct {
        const char* end;
        bool byTheBox;
    } cases[] = {{"the close box", true}, {"an end signal", false}};
    for (const auto& c : cases) {
        W& w = open();
        w.LeftPaneHidden = w.LeftPaneHidden ? 0 : 1;
        const size_t boxesBefore = world.messageBoxes.size();
        int attempts = 0;
        hooks::SetFileWriteFault([&attempts](hooks::FileWriteStage stage, const WideText& path) {
            if (stage != hooks::FileWriteStage::Open || !path.endsWith(u"软件配置.ini")) return false;
            ++attempts;
            return true;
        });
        world.messageBoxAnswers = {box::IdYes};
        if (c.byTheBox)
            plat::CloseForm(w.window());
        else
            w.CloseForEndSignal();
        ProcessPendingMessages();
        hooks::SetFileWriteFault({});
        EXPECT_FALSE(w.WindowExists()) << c.end;
        EXPECT_EQ(attempts, 1) << c.end;
        ASSERT_EQ(world.messageBoxes.size(), boxesBefore + 1) << c.end;
        EXPECT_EQ(world.messageBoxes.back().text, W::SaveFailedAtCloseText) << c.end;
    }
}

// A data folder removed or moved away while the workbench runs is made again by the end, whole:
// the settings, the article and the reference document, though none of them changed meanwhile.
TEST_F(CloseSave, AFolderGoneWhileRunningIsMadeAgainWhole) {
    namespace fs = std::filesystem;
    for (const bool moved : {false, true}) {
        W& first = open();
        first.ArticleEditor.SetHtml(u"<p>用户的文章</p>");
        first.ReferenceDocument = u"用户的参考文档";
        ASSERT_TRUE(closeByTheBox());
        const std::string settings = read("软件配置.ini");
        const std::string article = read("ini/[开始创作]文章内容");
        const std::string reference = read("ini/[开始创作]参考文档");
        ASSERT_TRUE(storedArticle().contains(u"用户的文章"));
        ASSERT_EQ(FromUtf16LeBytes(reference), u"用户的参考文档");

        open();
        const fs::path away = root_.string() + ".moved";
        if (moved)
            fs::rename(root_, away);
        else
            fs::remove_all(root_);
        EXPECT_TRUE(closeByTheBox()) << moved;
        EXPECT_EQ(read("软件配置.ini"), settings) << moved;
        EXPECT_EQ(read("ini/[开始创作]文章内容"), article) << moved;
        EXPECT_EQ(read("ini/[开始创作]参考文档"), reference) << moved;
        EXPECT_TRUE(world.messageBoxes.empty()) << moved;
        fs::remove_all(away);
    }
}

}  // namespace
