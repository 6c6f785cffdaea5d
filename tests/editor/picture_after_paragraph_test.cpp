// A picture put after a paragraph of the article as the page holds it now: the paragraph is found as
// a line of the article's text, what was changed or typed meanwhile stays, the caret stays where the
// user left it, and a paragraph changed or removed meanwhile gets nothing.
#include <QTest>
#include <QWidget>
#include <regex>

#include "editor/editor_page_script.h"
#include "editor_fixture.h"
#include "support/native_input.h"

namespace {

const WideText Picture = u"\r\n<p style=\"text-align:center;\"><img src=\"http://127.0.0.1:1/p.png\" /></p>";
const WideText PictureAsRead = u"<img src=\"http://127.0.0.1:1/p.png\" />";

// The article without the inserted pictures' paragraphs.
WideText WithoutPictures(const WideText& text) {
    return FromUtf8(std::regex_replace(
        ToUtf8(text),
        std::regex(R"(<p style="text-align:center;">\s*<img src="http://127\.0\.0\.1:1/p\.png" />\s*</p>)"),
        ""));
}

WideText WithoutBlanks(WideText text) {
    for (const char16_t* blank : {u"\r", u"\n", u"\t", u" "}) text.replaceText(blank, u"");
    return text;
}

class PictureAfterParagraph : public EditorFixture {
protected:
    // The article's text as a picture run reads it.
    WideText article() { return editor->GetHtml().value_or(WideText{}); }
    // The line of the article's text that holds `words`: a paragraph element whole, else the line.
    static WideText lineHolding(const WideText& text, const WideText& words) {
        const int at = text.indexOf(words);
        if (at < 0) return {};
        const int paragraph = text.lastIndexOf(u"<p", at);
        const int lineStart = text.lastIndexOf(u"\n", at) + 1;
        if (paragraph >= 0 && text.lastIndexOf(u"</p>", at) < paragraph) {
            const int end = text.indexOf(u"</p>", at);
            return text.mid(paragraph, end + 4 - paragraph);
        }
        const int lineEnd = text.indexOf(u"\r\n", at);
        WideText line = text.mid(lineStart, lineEnd < 0 ? -1 : lineEnd - lineStart);
        return line.trimmed();
    }
    // A change made in the page as typing makes it.
    void inPage(const WideText& script) {
        (void)run(u"(function () { var d = editor.edit.doc; " + script + u" })(); true;");
    }
    // The widget that takes the page's input (the view's render widget).
    QWidget* pageInput() {
        for (QWidget* child : test_support::widgetOf(editor->Browser.window())->findChildren<QWidget*>())
            if (child->inherits("QWebEngineView")) return child->focusProxy() ? child->focusProxy() : child;
        return nullptr;
    }
    // Keys typed into the page with the caret at the end of the `n`th picture's paragraph.
    void typeAfterPicture(int n, const QString& keys) {
        ASSERT_EQ(
            run(u"editor.focus(); var p = editor.edit.doc.querySelectorAll('img')[" + WideText::number(n) +
                u"].parentNode; editor.cmd.range.selectNodeContents(p).collapse(false); "
                u"editor.cmd.select(); true;"),
            u"true");
        QWidget* input = pageInput();
        ASSERT_NE(input, nullptr);
        QTest::keyClicks(input, keys);
        ASSERT_TRUE(PumpUntil([&] { return article().contains(FromUtf8(keys.toStdString())); }, 10000))
            << Utf8(article());
    }
};

// The article compared without its blanks, the start of the picture's paragraph written as "图".
WideText Compact(const WideText& html) {
    WideText text = WithoutBlanks(html);
    text.replaceText(u"<pstyle=\"text-align:center;\">" + WithoutBlanks(PictureAsRead), u"图");
    return text;
}

// Each row: an article, the words of its line that gets a picture, and the article after the picture
// went in and keys were typed at the end of the picture's paragraph ("图" the picture's paragraph,
// "图键" with the keys in it). The picture goes after the whole block the line is in, never inside
// it; a list or a quote is split after the item, an ordered list numbered on; what is typed after
// the picture is in the picture's paragraph, outside any heading, list or quote.
TEST_F(PictureAfterParagraph, GoesAfterTheWholeBlock) {
    createReadyEditor();
    const struct {
        const char* name;
        WideText html;
        WideText words;
        WideText expected;
    } rows[] = {
        {"a heading", u"<h2>很长的标题</h2><p>段落</p>", u"很长的标题",
         u"<h2>很长的标题</h2>图键<p>段落</p>"},
        {"a heading at the end", u"<p>段落</p><h1>最后的标题</h1>", u"最后的标题",
         u"<p>段落</p><h1>最后的标题</h1>图键"},
        {"a heading holding inline markup", u"<h3>前<strong>粗</strong>后</h3><p>段落</p>",
         u"前<strong>粗</strong>后", u"<h3>前<strong>粗</strong>后</h3>图键<p>段落</p>"},
        {"a heading's first line", u"<h2>上行<br />下行</h2><p>段落</p>", u"上行<br />",
         u"<h2>上行<br/>下行</h2>图键<p>段落</p>"},
        {"a paragraph holding inline markup", u"<p>甲<em>乙</em>丙</p><h2>标题</h2>", u"甲<em>乙</em>丙",
         u"<p>甲<em>乙</em>丙</p>图键<h2>标题</h2>"},
        {"a list item", u"<ul><li>一项</li><li>二项</li><li>三项</li></ul>", u"二项",
         u"<ul><li>一项</li><li>二项</li></ul>图键<ul><li>三项</li></ul>"},
        {"the last list item", u"<ul><li>一项</li><li>二项</li></ul><p>后</p>", u"二项",
         u"<ul><li>一项</li><li>二项</li></ul>图键<p>后</p>"},
        {"an ordered list numbered on", u"<ol><li>一项</li><li>二项</li><li>三项</li></ol>", u"一项",
         u"<ol><li>一项</li></ol>图键<olstart=\"2\"><li>二项</li><li>三项</li></ol>"},
        {"a paragraph of a list item", u"<ul><li><p>一项</p></li><li>二项</li></ul>", u"一项",
         u"<ul><li><p>一项</p></li></ul>图键<ul><li>二项</li></ul>"},
        {"a quote", u"<blockquote>引文</blockquote><p>后</p>", u"引文",
         u"<blockquote>引文</blockquote>图键<p>后</p>"},
        {"a paragraph of a quote", u"<blockquote><p>引一</p><p>引二</p></blockquote>", u"引一",
         u"<blockquote><p>引一</p></blockquote>图键<blockquote><p>引二</p></blockquote>"},
        {"a division holding inline markup", u"<div>前文<b>粗体</b></div><p>后</p>", u"前文<b>粗体</b>",
         u"<div>前文<b>粗体</b></div>图键<p>后</p>"},
        {"a line of a division", u"<div>丙行<br />丁行</div>", u"丙行<br />",
         u"<div>丙行<br/>图键丁行</div>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        editor->SetHtml(row.html);
        const WideText read = article();
        const WideText paragraph = lineHolding(read, row.words);
        ASSERT_FALSE(paragraph.isEmpty()) << Utf8(read);
        ASSERT_EQ(editor->InsertAfterParagraph(paragraph, Picture), 1) << Utf8(paragraph) << "\n"
                                                                       << Utf8(read);
        typeAfterPicture(0, QStringLiteral("Keys"));
        WideText expected = row.expected;
        expected.replaceText(u"键", u"Keys</p>");
        EXPECT_EQ(Compact(article()), expected);
    }
}

// Each row: the article, what changes in the page after the run read it, the paragraph's words,
// how many occurrences get the picture and where the picture must follow.
TEST_F(PictureAfterParagraph, GoesIntoTheArticleAsItIsNow) {
    createReadyEditor();
    const struct {
        const char* name;
        WideText html;
        WideText change;  // script run in the page between the read and the insert
        WideText words;   // the paragraph's words
        int count;
        WideText pictureAfter;  // the text the picture follows in the article read afterwards
    } rows[] = {
        {"unchanged paragraph, words typed in another", u"<p>甲段文字</p><p>乙段文字</p>",
         u"d.body.lastChild.firstChild.appendData('打字');", u"甲段文字", 1, u"甲段文字\r\n</p>"},
        {"the paragraph itself changed",
         u"<p>甲段文字</p><p>乙段文字</p>",
         u"d.body.firstChild.firstChild.appendData('改');",
         u"甲段文字",
         0,
         {}},
        {"the paragraph removed",
         u"<p>甲段文字</p><p>乙段文字</p>",
         u"d.body.removeChild(d.body.firstChild);",
         u"甲段文字",
         0,
         {}},
        {"the same paragraph twice",
         u"<p>甲段文字</p><p>乙段文字</p><p>甲段文字</p>",
         {},
         u"甲段文字",
         2,
         u"甲段文字\r\n</p>"},
        {"a line ending at a line break in a block", u"<div>丙行文字<br />丁行文字</div>",
         u"d.body.firstChild.lastChild.appendData('打字');", u"丙行文字", 1, u"丙行文字<br />"},
        {"a paragraph inside a block",
         u"<div><p>戊段文字</p></div><p>己段文字</p>",
         {},
         u"戊段文字",
         1,
         u"戊段文字\r\n\t</p>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        editor->SetHtml(row.html);
        const WideText read = article();
        const WideText paragraph = lineHolding(read, row.words);
        ASSERT_FALSE(paragraph.isEmpty()) << Utf8(read);
        if (!row.change.isEmpty()) inPage(row.change);
        const WideText before = article();
        EXPECT_EQ(editor->InsertAfterParagraph(paragraph, Picture), row.count) << Utf8(paragraph);
        const WideText after = article();
        if (row.count == 0) {
            EXPECT_EQ(after, before);
            continue;
        }
        // Each picture right after its paragraph, everything the page held kept.
        int pictures = 0;
        for (int at = after.indexOf(PictureAsRead); at >= 0; at = after.indexOf(PictureAsRead, at + 1)) {
            ++pictures;
            const int paragraphEnd = after.lastIndexOf(row.pictureAfter, at);
            ASSERT_GE(paragraphEnd, 0) << Utf8(after);
            // Only the picture's own paragraph and blanks between.
            const int from = paragraphEnd + static_cast<int>(row.pictureAfter.length());
            WideText between = after.mid(from, at - from);
            between.replaceText(u"<p style=\"text-align:center;\">", u"");
            EXPECT_TRUE(between.trimmed().isEmpty()) << Utf8(after);
        }
        EXPECT_EQ(pictures, row.count) << Utf8(after);
        if (row.change.contains(u"打字")) {
            EXPECT_TRUE(after.contains(u"打字")) << Utf8(after);
        }
        EXPECT_TRUE(after.contains(row.words)) << Utf8(after);
        EXPECT_EQ(WithoutBlanks(WithoutPictures(after)), WithoutBlanks(before)) << Utf8(after);
    }
}

// The caret stays where the user left it: what is typed after the picture came goes on at the same
// place, and the page tells the program its article with the typed words and the picture.
TEST_F(PictureAfterParagraph, TheCaretStaysAndThePageTellsIt) {
    createReadyEditor();
    editor->SetHtml(u"<p>甲段文字</p><p>乙段文字</p>");
    const WideText paragraph = lineHolding(article(), u"甲段文字");
    const auto typeAtCaret = [this](const WideText& words) {
        (void)run(u"editor.edit.doc.execCommand('insertText', false, '" + words + u"'); true;");
    };
    (void)run(
        u"editor.focus(); editor.cmd.range.selectNodeContents(editor.edit.doc.body).collapse(false); "
        u"editor.cmd.select(); true;");
    typeAtCaret(u"早");
    ASSERT_EQ(editor->InsertAfterParagraph(paragraph, Picture), 1);
    typeAtCaret(u"晚");
    const WideText after = article();
    EXPECT_TRUE(after.contains(u"乙段文字早晚")) << Utf8(after);
    EXPECT_LT(after.indexOf(PictureAsRead), after.indexOf(u"乙段文字")) << Utf8(after);
    EXPECT_TRUE(PumpUntil(
        [this] {
            const WideText kept = editor->PageArticle().value_or(WideText{});
            return kept.contains(u"乙段文字早晚") && kept.contains(PictureAsRead);
        },
        10000))
        << Utf8(editor->PageArticle().value_or(WideText{}));
}

// A line that is no node's end (the whole article as one line) still gets its picture after it, as
// long as the article is as it was read.
TEST_F(PictureAfterParagraph, TheWholeArticleAsOneLine) {
    createReadyEditor();
    editor->SetHtml(u"<p>甲段文字</p><p>乙段文字</p>");
    WideText whole = article();
    ASSERT_EQ(editor->InsertAfterParagraph(whole, Picture), 1);
    const WideText after = article();
    EXPECT_GT(after.indexOf(PictureAsRead), after.indexOf(u"乙段文字")) << Utf8(after);
    inPage(u"d.body.firstChild.firstChild.appendData('改');");
    EXPECT_EQ(editor->InsertAfterParagraph(whole, Picture), 0);
}

// The source view takes the picture where the paragraph is, the caret staying with the user's text.
TEST_F(PictureAfterParagraph, TheSourceView) {
    createReadyEditor();
    editor->SetSourceMode(1);
    const WideText text = u"<p>\r\n\t甲段文字\r\n</p>\r\n<p>\r\n\t乙段文字\r\n</p>";
    editor->SourceView.SetText(text);
    const intptr_t end = editor->SourceView.Send(sci::GetTextLength);
    editor->SourceView.Send(sci::GotoPos, static_cast<uintptr_t>(end));
    EXPECT_EQ(editor->InsertAfterParagraph(u"<p>\r\n\t甲段文字\r\n</p>", Picture), 1);
    EXPECT_EQ(editor->InsertAfterParagraph(u"<p>\r\n\t丙段文字\r\n</p>", Picture), 0);
    const WideText after = editor->SourceView.GetText();
    EXPECT_EQ(after, u"<p>\r\n\t甲段文字\r\n</p>" + Picture + u"\r\n<p>\r\n\t乙段文字\r\n</p>");
    EXPECT_EQ(editor->SourceView.Send(sci::GetCurrentPos), editor->SourceView.Send(sci::GetTextLength));
}

// An article the page has not taken yet (no window) gets the picture as text: after every
// occurrence once, the inserted text not searched again, the whole article as one line too.
TEST(PictureAfterHeldBackParagraph, EveryOccurrenceOnce) {
    rg_KorvaneWangYeBianJiQiLei editor;
    const WideText p = u"<p>甲段文字</p>";
    editor.SetHtml(p + u"\r\n<p>乙段文字</p>\r\n" + p);
    EXPECT_EQ(editor.InsertAfterParagraph(p, p + Picture), 2);
    EXPECT_EQ(editor.HeldBackHtml, p + p + Picture + u"\r\n<p>乙段文字</p>\r\n" + p + p + Picture);
    EXPECT_EQ(editor.InsertAfterParagraph(u"<p>不在文中</p>", Picture), 0);
    editor.SetHtml(u"<p>短</p>");
    EXPECT_EQ(editor.InsertAfterParagraph(u"<p>短</p>", Picture), 1);
    EXPECT_EQ(editor.HeldBackHtml, u"<p>短</p>" + Picture);
}

}  // namespace
