// The article as the page holds it, kept in the program's process: typed words outlive the page's
// process, a telling older than the program's latest replacement is dropped, and an empty copy is
// never taken for the article.
#include <signal.h>

#include <algorithm>
#include <chrono>

#include "editor/editor_page_script.h"
#include "editor_fixture.h"
#include "support/time_factor.h"

namespace {

using Clock = std::chrono::steady_clock;

class PageArticle : public EditorFixture {
protected:
    // Words put in at the article's end as typing puts them (the browser's own text insertion; real
    // keys are the process tests'); true once the page told them. The telling comes when the page's
    // own spacing is up (ten times what a telling costs it, longer in a long article), and then
    // takes its cost: the wait counts from the moment the words are in and adds that spacing, as
    // the page says it then.
    bool typeAtTheEnd(const WideText& words) {
        (void)run(
            u"editor.focus(); editor.cmd.selection(); "
            u"editor.cmd.range.selectNodeContents(editor.edit.doc.body).collapse(false); "
            u"editor.cmd.select(); editor.edit.doc.execCommand('insertText', false, '" +
            words + u"'); true;");
        // A look at the last paragraph only: the whole article takes the page seconds to read.
        if (!PumpUntil(
                [&] {
                    return run(u"editor.edit.doc.body.lastChild.textContent.indexOf('" + words +
                               u"') >= 0;") == u"true";
                },
                10000))
            return false;
        const int64_t spacingMs =
            std::max<int64_t>(0, run(u"Math.ceil(10 * korvaneTelling.costMs);").toInt64());
        return PumpUntil([&] { return editor->PageArticle().value_or(WideText{}).contains(words); },
                         static_cast<int>(10000 + spacingMs));
    }
    void killRenderer() {
        const int64_t pid = editor->Browser.renderProcessId();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    }
};

// Paragraphs of CJK text up to about `length` code units, the last one "第一段文字".
WideText Article(size_t length) {
    WideText html;
    for (int paragraph = 0; html.size() < length; ++paragraph)
        html += u"<p>第" + WideText::number(paragraph) + u"段" + WideText(180, u'文') + u"</p>";
    return html + u"<p>第一段文字</p>";
}

// Typed words reach the program's copy once the typing pauses, whole also in a long article; with
// the page's process killed the save's read gives them at once (it does not wait out its limit),
// and so does the source view.
TEST_F(PageArticle, TypedWordsOutliveThePagesProcess) {
    for (const size_t length : {size_t{0}, size_t{2'600'000}}) {
        createReadyEditor();
        const WideText article = Article(length);
        editor->SetHtml(article);
        EXPECT_EQ(editor->PageArticle(), std::optional<WideText>(article));
        ASSERT_TRUE(typeAtTheEnd(u"TypedWords")) << length;
        killRenderer();
        const auto from = Clock::now();
        const std::optional<WideText> saved = editor->GetHtmlForSave();
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from);
        ASSERT_TRUE(saved.has_value()) << length;
        EXPECT_TRUE(saved->contains(u"第一段文字TypedWords")) << length;
        EXPECT_GT(saved->size(), length);
        // The read's own limit lasts the time factor's times longer; the process's end is noticed.
        EXPECT_LT(took.count(), rg_KorvaneWangYeBianJiQiLei::SaveReadBaseMs) << length;
        editor->SetSourceMode(1);
        EXPECT_EQ(editor->SourceView.GetText(), *saved) << length;
        editor = std::make_unique<rg_KorvaneWangYeBianJiQiLei>();
    }
}

// Changes that keep coming, one every 100 ms (the browser's own text insertion, from the page's
// own timer): the page tells the program its article while they still come, not only once they
// stop, so a page's process that dies during steady typing takes no more than about a second of it.
TEST_F(PageArticle, ChangesThatKeepComingAreToldWhileTheyCome) {
    createReadyEditor();
    editor->SetHtml(u"<p>第一段文字</p>");
    const int64_t changes = test_support::ScaledMs(40);
    ASSERT_EQ(
        run(u"editor.focus(); editor.cmd.selection(); "
            u"editor.cmd.range.selectNodeContents(editor.edit.doc.body.lastElementChild).collapse(false); "
            u"editor.cmd.select(); var korvaneTestKeys = 0; var korvaneTestTyping = setInterval(function () {"
            u" editor.edit.doc.execCommand('insertText', false, 'k' + korvaneTestKeys + ';');"
            u" if (++korvaneTestKeys === " +
            WideText::number(changes) + u") { clearInterval(korvaneTestTyping); } }, 100); true;"),
        u"true");
    const auto told = [this](int64_t change) {
        return editor->PageArticle().value_or(WideText{}).contains(u"k" + WideText::number(change) + u";");
    };
    ASSERT_TRUE(PumpUntil([&] { return told(5); }, 30000));
    EXPECT_LT(run(u"korvaneTestKeys;").toInt64(), changes) << "told only once the changes stopped";
    EXPECT_TRUE(PumpUntil([&] { return told(changes - 1); }, 30000));
}

// A telling counts the replacements the page had taken: one that left the page before the
// program's latest replacement arrived there is older than it and is dropped.
TEST_F(PageArticle, ATellingOlderThanTheLatestReplacementIsDropped) {
    createReadyEditor();
    editor->SetHtml(u"<p>replaced</p>");
    ASSERT_EQ(run(u"korvaneTelling.replacements;"), u"2");  // the initial text, then this one
    const struct {
        const char16_t* count;
        const char16_t* told;
        const char16_t* kept;
    } cases[] = {
        {u"korvaneTelling.replacements - 1", u"<p>told before</p>", u"<p>replaced</p>"},
        {u"korvaneTelling.replacements", u"<p>told after</p>", u"<p>told after</p>"},
    };
    int marks = 0;
    editor->Browser.setConsoleObserver([&marks](const WideText& message) { marks += message == u"mark"; });
    for (const auto& c : cases) {
        // The page's messages arrive in order: once the mark is here, so is the telling before it.
        const int before = marks;
        (void)run(u"console.info('" + EditorPageScript::ArticleNotice + u"' + (" + c.count + u") + ':" +
                  c.told + u"'); console.info('mark'); true;");
        ASSERT_TRUE(PumpUntil([&] { return marks > before; }, 5000));
        EXPECT_EQ(editor->PageArticle(), std::optional<WideText>(c.kept)) << Utf8(c.told);
    }
}

// An article the page told empty is no article to save: with the page's process gone the save's
// read has nothing, and the stored article stays.
TEST_F(PageArticle, AnEmptyCopyIsNoArticle) {
    createReadyEditor();
    editor->SetHtml(u"");
    EXPECT_EQ(editor->PageArticle(), std::optional<WideText>(u""));
    killRenderer();
    EXPECT_FALSE(editor->GetHtmlForSave().has_value());
}

}  // namespace
