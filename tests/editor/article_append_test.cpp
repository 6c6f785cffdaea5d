// A part added at the end of the article as the page holds it now (a round of an expansion): after
// the last thing a reader sees, everything the page held kept, the caret and the scroll where the
// user left them; the same in the source view and in an article the page has not taken yet.
#include "editor_fixture.h"

namespace {

const WideText Part = u"<h3>\r\n\t新一节\r\n</h3>\r\n<p>\r\n\t新段文字\r\n</p>";

WideText WithoutBlanks(WideText text) {
    for (const char16_t* blank : {u"\r", u"\n", u"\t", u" "}) text.replaceText(blank, u"");
    return text;
}

class ArticleAppend : public EditorFixture {
protected:
    WideText article() { return editor->GetHtml().value_or(WideText{}); }
    // The caret to the end of the article, as Ctrl+End puts it.
    void caretToTheEnd() {
        (void)run(
            u"editor.focus(); var s = editor.edit.doc.getSelection();"
            u" s.selectAllChildren(editor.edit.doc.body); s.collapseToEnd();"
            u" s.modify('move', 'forward', 'documentboundary'); editor.cmd.selection(); true;");
    }
    void typeAtCaret(const WideText& words) {
        (void)run(u"editor.edit.doc.execCommand('insertText', false, '" + words + u"'); true;");
    }
};

// Each row: the article, what the user typed at its end before the part came, and the article
// expected after the part went in and "晚" was typed (blanks aside): the caret stayed where it was.
TEST_F(ArticleAppend, GoesAfterTheLastContent) {
    createReadyEditor();
    const WideText part = WithoutBlanks(Part);
    const struct {
        const char* name;
        WideText html;
        WideText typed;
        WideText expected;
    } rows[] = {
        // The caret of an empty article is at its start, and stays there.
        {"an empty article", u"", u"", u"<h3>晚" + part.mid(4)},
        {"ending in text", u"<p>甲段文字</p>", u"早", u"<p>甲段文字早晚</p>" + part},
        {"ending in a picture", u"<p>甲段文字</p><p><img src=\"http://127.0.0.1:1/p.png\" /></p>", u"早",
         u"<p>甲段文字</p><p><imgsrc=\"http://127.0.0.1:1/p.png\"/>早晚</p>" + part},
        {"ending in a list", u"<p>甲段文字</p><ul><li>一项</li><li>二项</li></ul>", u"早",
         u"<p>甲段文字</p><ul><li>一项</li><li>二项早晚</li></ul>" + part},
        {"an empty paragraph left at the end", u"<p>甲段文字</p><p><br /></p>", u"",
         u"<p>甲段文字</p>" + part + u"<p>晚</p>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        editor->SetHtml(row.html);
        caretToTheEnd();
        if (!row.typed.isEmpty()) typeAtCaret(row.typed);
        ASSERT_TRUE(editor->AppendHtml(Part));
        typeAtCaret(u"晚");
        EXPECT_EQ(WithoutBlanks(article()), row.expected) << Utf8(article());
    }
}

// Running text after running text (an answer kept as the model wrote it) stays apart from it.
TEST_F(ArticleAppend, RunningTextStaysApart) {
    createReadyEditor();
    editor->SetHtml(u"第一节");
    ASSERT_TRUE(editor->AppendHtml(u"第二节"));
    const WideText after = article();
    EXPECT_TRUE(after.contains(u"第一节")) << Utf8(after);
    EXPECT_FALSE(after.contains(u"第一节第二节")) << Utf8(after);
    EXPECT_GT(after.indexOf(u"第二节"), after.indexOf(u"第一节")) << Utf8(after);
}

// The view stays where the user reads, and the program's kept copy holds the part at once and
// after the page told its article.
TEST_F(ArticleAppend, TheScrollStaysAndThePageTellsIt) {
    createReadyEditor();
    WideText html;
    for (int i = 0; i < 80; ++i) html += u"<p>第" + WideText::number(i) + u"段文字</p>";
    editor->SetHtml(html);
    const WideText scrollTo = u"editor.edit.win.scrollTo(0, 400); String(editor.edit.win.scrollY);";
    const WideText scrolled = run(scrollTo);
    ASSERT_NE(scrolled, u"0");
    ASSERT_TRUE(editor->AppendHtml(Part));
    EXPECT_EQ(run(u"String(editor.edit.win.scrollY);"), scrolled);
    EXPECT_TRUE(editor->PageArticle().value_or(WideText{}).contains(u"新段文字"));
    caretToTheEnd();
    typeAtCaret(u"打字");
    EXPECT_TRUE(PumpUntil(
        [this] {
            const WideText kept = editor->PageArticle().value_or(WideText{});
            return kept.contains(u"新段文字") && kept.contains(u"打字");
        },
        10000))
        << Utf8(editor->PageArticle().value_or(WideText{}));
}

// The source view takes the part at its end after a blank line, the caret staying with the user's
// text wherever it was.
TEST_F(ArticleAppend, TheSourceView) {
    createReadyEditor();
    editor->SetSourceMode(1);
    const struct {
        const char* name;
        WideText text;
        bool caretAtTheEnd;
        WideText expected;
    } rows[] = {
        {"empty", u"", true, Part},
        {"caret at the end, after the last line break", u"<p>甲</p>\r\n", true,
         u"<p>甲</p>\r\n\r\n\r\n" + Part},
        {"caret at the start", u"<p>甲</p>", false, u"<p>甲</p>\r\n\r\n" + Part},
        {"nothing but blanks", u"\r\n", true, u"\r\n" + Part},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        editor->SourceView.SetText(row.text);
        const intptr_t length = editor->SourceView.Send(sci::GetTextLength);
        editor->SourceView.Send(sci::GotoPos, row.caretAtTheEnd ? static_cast<uintptr_t>(length) : 0u);
        const intptr_t caret = editor->SourceView.Send(sci::GetCurrentPos);
        ASSERT_TRUE(editor->AppendHtml(Part));
        EXPECT_EQ(editor->SourceView.GetText(), row.expected);
        EXPECT_EQ(editor->SourceView.Send(sci::GetCurrentPos), caret);
    }
}

// An article the page has not taken yet (no window) gets the part as text, after a blank line.
TEST(ArticleAppendHeldBack, AsText) {
    rg_KorvaneWangYeBianJiQiLei editor;
    editor.SetHtml(u"");
    ASSERT_TRUE(editor.AppendHtml(Part));
    EXPECT_EQ(editor.HeldBackHtml, Part);
    editor.SetHtml(u"<p>甲</p>\r\n");
    ASSERT_TRUE(editor.AppendHtml(Part));
    EXPECT_EQ(editor.HeldBackHtml, u"<p>甲</p>\r\n\r\n\r\n" + Part);
}

}  // namespace
