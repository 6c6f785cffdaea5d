#pragma once
#include "platform/browser/browser_window.h"
#include "util/wide_text.h"

// The scripts the web page editor runs in its KindEditor page, and the text rules around them.
namespace EditorPageScript {

// What the page logs once KindEditor has made its editor (toolbar and editing area).
inline const WideText EditorCreatedNotice = u"korvane-editor-created";
// What the page logs when it tells its article: this, the number of the program's replacements it
// had taken ("editor.html('...')" through ReplaceArticle), ":" and the article as ReadArticle gives it.
inline const WideText ArticleNotice = u"korvane-article:";
// The toolbar's table button exists once KindEditor has built the editor.
inline const WideText ReadinessTest = u"document.querySelector('[data-name=\"table\"]').outerHTML;";
// The article as KindEditor gives it, without its depth indents for a deeply nested one.
inline const WideText ReadArticle = u"korvaneArticleHtml();";
// The selection without what no one sees at its ends (the next block's start after a triple click).
inline const WideText ReadSelection = u"korvaneSelectedHtml();";
inline const WideText FocusEditor = u"editor.focus();";
extern const WideText CopyAsRichText;
extern const WideText OpenWordPasteDialog;
extern const WideText LocatePasteArea;
inline const WideText FocusPasteArea = u"document.querySelector('.ke-textarea').contentWindow.focus();";
inline const WideText ConfirmWordPasteDialog =
    u"document.querySelector('.ke-button-common.ke-button').click();";

// "editor.html('...');korvaneArticleReplaced();" with the HTML escaped by rule A: the page counts
// the replacement (see ArticleNotice). The value is a plain true: the editor object the call
// returns would be converted whole, its undo copies of the article included.
[[nodiscard]] WideText ReplaceArticle(const WideText& html);
// "korvaneInsertHtml(\"...\");true;" with the HTML escaped by rule B: the HTML in place of the
// selection, its blocks beside (never inside) an element of running text.
[[nodiscard]] WideText InsertAtCaret(const WideText& html);
// "korvaneInsertAfterParagraph(\"...\", \"...\");" with both texts escaped by rule B: the HTML after
// every occurrence of the paragraph (a line of the article as ReadArticle gives it) in the article
// as the page holds it; its value is the number of occurrences.
[[nodiscard]] WideText InsertAfterParagraph(const WideText& paragraph, const WideText& html);
// "korvaneInsertAfterSelection(\"...\");" with the HTML escaped by rule B: the HTML after the whole
// block that holds the selection's end or the caret (a heading, a paragraph, a list item, a quote),
// the selection kept; the caret at the HTML's end. Its value is "1" once it is in.
[[nodiscard]] WideText InsertAfterSelection(const WideText& html);
// "korvaneAppendHtml(\"...\");" with the HTML escaped by rule B: the HTML after the last content of
// the article as the page holds it; its value is "1" once it is in.
[[nodiscard]] WideText AppendAfterContent(const WideText& html);

}  // namespace EditorPageScript

// Rule A, for a single-quoted script string: backslashes doubled, U+2028/U+2029 written as
// escapes (both end a script line), then ' -> \', CR LF -> \n, CR -> \r, LF -> \n, tab -> \t.
[[nodiscard]] WideText EscapeForReplaceScript(const WideText& html);
// Rule B, for a double-quoted script string: backslashes doubled, U+2028/U+2029 written as
// escapes, then " -> \", CR -> \r, LF -> \n.
[[nodiscard]] WideText EscapeForInsertScript(const WideText& html);

// Runs a script and gives its string value: the JSON answer with its backslash escapes decoded
// ("\n" gives CR LF; "%u" stays text) and, when longer than one code unit, its first and last
// code unit (the quotes) removed. Empty without a browser window, after an error or without an
// answer within `waitMs`; `failed` (when given) tells those, and a "null" answer, from an empty text.
[[nodiscard]] WideText RunScriptForText(plat::BrowserWindow& browser, const WideText& script,
                                        bool* failed = nullptr,
                                        int waitMs = plat::BrowserWindow::ScriptWaitMs);

// The article prepared for a copy at the display factor: every "font-size:<n>...;" with n >= 1
// becomes "font-size: <n x f>px;", every td without a font size gets one of 15 x f pixels, and the
// whole is wrapped in a div of that size (f as ScaleByDpi takes it).
[[nodiscard]] WideText ScaleArticleFontSizes(const WideText& html);
