/*
 * Builds the JavaScript the web page editor sends to its KindEditor page, escapes HTML by the two
 * quoting rules those scripts use, reads a script's string answer back and prepares a font-scaled
 * copy of an article. Every builder passes its HTML through EscapeForReplaceScript or
 * EscapeForInsertScript. Both start from EscapeCommon, so backslashes are doubled before any quote
 * escape adds its own. RunScriptForText undoes the answer's JSON quoting and escapes, and readPage
 * and PasteWord build on it.
 */
#include "editor/editor_page_script.h"

#include <algorithm>
#include <vector>

#include "platform/browser/browser_window.h"
#include "util/escapes.h"
#include "util/text_helpers.h"
#include "web/html_page_parser.h"
#include "widgets/window_helpers.h"

namespace EditorPageScript {

// Selects all of the content inside the editor's frame, copies it, then clears the selection
// again; a missing frame or content only logs to the console, and the script gives no value.
const WideText CopyAsRichText =
    u"(function () {\n"
    u"    var frame = document.querySelector('.ke-edit-iframe');\n"
    u"    if (!frame) {\n"
    u"        console.error('未找到具有.ke-edit-iframe类的iframe');\n"
    u"        return;\n"
    u"    }\n"
    u"    var doc = frame.contentDocument || frame.contentWindow.document;\n"
    u"    var content = doc.querySelector('.ke-content');\n"
    u"    if (!content) {\n"
    u"        console.error('未找到具有.ke-content类的元素');\n"
    u"        return;\n"
    u"    }\n"
    u"    var range = doc.createRange();\n"
    u"    range.selectNodeContents(content);\n"
    u"    var selection = doc.getSelection();\n"
    u"    selection.removeAllRanges();\n"
    u"    selection.addRange(range);\n"
    u"    try {\n"
    u"        if (doc.execCommand('copy')) {\n"
    u"            console.log('富文本已复制到剪贴板');\n"
    u"        } else {\n"
    u"            console.log('复制富文本失败');\n"
    u"        }\n"
    u"    } catch (err) {\n"
    u"        console.log('无法复制富文本', err);\n"
    u"    }\n"
    u"    selection.removeAllRanges();\n"
    u"})();";

// Opens KindEditor's Word paste dialog by clicking its toolbar button, when that button exists.
const WideText OpenWordPasteDialog =
    u"(function () {\n"
    u"    var button = document.querySelector('.ke-outline[data-name=\"wordpaste\"]');\n"
    u"    if (button) {\n"
    u"        button.click();\n"
    u"    } else {\n"
    u"        console.log('元素未找到');\n"
    u"    }\n"
    u"})();";

// The value is the last expression, "<left>x<top>"; with no paste area the script throws and gives
// no answer, and PasteWord then does not find its two pieces.
const WideText LocatePasteArea =
    u"var element = document.querySelector('.ke-textarea');\n"
    u"var rect = element.getBoundingClientRect();\n"
    u"rect.left+'x'+rect.top;";

WideText ReplaceArticle(const WideText& html) {
    return u"editor.html('" + EscapeForReplaceScript(html) + u"');korvaneArticleReplaced();";
}

WideText InsertAtCaret(const WideText& html) {
    // The trailing true makes a plain true the script's value.
    return u"korvaneInsertHtml(\"" + EscapeForInsertScript(html) + u"\");true;";
}

WideText InsertAfterParagraph(const WideText& paragraph, const WideText& html) {
    return u"korvaneInsertAfterParagraph(\"" + EscapeForInsertScript(paragraph) + u"\", \"" +
           EscapeForInsertScript(html) + u"\");";
}

WideText InsertAfterSelection(const WideText& html) {
    return u"korvaneInsertAfterSelection(\"" + EscapeForInsertScript(html) + u"\");";
}

WideText AppendAfterContent(const WideText& html) {
    return u"korvaneAppendHtml(\"" + EscapeForInsertScript(html) + u"\");";
}

}  // namespace EditorPageScript

namespace {

// What a script string cannot hold as it is in either rule: the escape character and the two
// line terminators that end a script line inside a string.
WideText EscapeCommon(const WideText& text) {
    WideText out;
    // One eighth extra leaves room for a few escapes without the text growing again.
    out.reserve(text.size() + text.size() / 8);
    for (const char16_t c : text) {
        // Doubling backslashes before the callers escape quotes keeps the backslashes those
        // escapes add from being doubled too.
        if (c == u'\\')
            out += u"\\\\";
        else if (c == 0x2028)
            out += u"\\u2028";
        else if (c == 0x2029)
            out += u"\\u2029";
        else
            out.push_back(c);
    }
    return out;
}

}  // namespace

WideText EscapeForReplaceScript(const WideText& html) {
    WideText text = EscapeCommon(html);
    // Quotes are escaped only after EscapeCommon, for the reason given there.
    text.replaceText(u"'", u"\\'");
    // CR LF goes before the lone CR and LF, so "a\r\nb" gives one \n rather than \r\n.
    text.replaceText(u"\r\n", u"\\n");
    text.replaceText(u"\r", u"\\r");
    text.replaceText(u"\n", u"\\n");
    text.replaceText(u"\t", u"\\t");
    return text;
}

WideText EscapeForInsertScript(const WideText& html) {
    WideText text = EscapeCommon(html);
    text.replaceText(u"\"", u"\\\"");
    // Unlike rule A, a CR LF pair becomes the two escapes \r\n, and tabs stay as they are.
    text.replaceText(u"\r", u"\\r");
    text.replaceText(u"\n", u"\\n");
    return text;
}

WideText RunScriptForText(plat::BrowserWindow& browser, const WideText& script, bool* failed, int waitMs) {
    // Set first, so that each early return reports a failure.
    if (failed) *failed = true;
    if (!browser.window().exists()) return {};
    WideText text = browser.runScript(script, waitMs);
    if (text.isEmpty() || text == u"null") return {};
    if (failed) *failed = false;
    // A "%" written as an escape decodes to itself, so "%uXXXX" in the article stays text.
    text.replaceText(u"%", u"\\u0025");
    DecodeEscapes(text, 0);
    // For the answer "abc" in quotes (five units), mid(1, 3) keeps abc.
    if (text.length() > 1) text = text.mid(1, text.length() - 2);
    return text;
}

WideText ScaleArticleFontSizes(const WideText& html) {
    static const WideText marker = u"font-size:";
    WideText work = html;

    TextArray pieces;
    IntArray positions;
    // Each piece holds the marker and the closing ";", so the number is read from what lies
    // between them.
    CollectTextsBetween(pieces, work, marker, u";", nullptr, 0, 0, &positions, true);
    // From the last piece to the first, so that a replacement of another length keeps the earlier
    // positions valid.
    for (int i = pieces.count() - 1; i >= 0; --i) {
        const WideText piece = pieces.get(i);
        // For "font-size:14px;" (15 units) this reads the 4 units after the marker.
        const int n = piece.mid(marker.length(), piece.length() - marker.length() - 1).toInt();
        // A value below 1 leaves the piece as it is.
        if (n < 1) continue;
        work.replace(static_cast<size_t>(positions.get(i)), piece.size(),
                     u"font-size: " + WideText::number(ScaleByDpi(n)) + u"px;");
    }

    const WideText cellStyle = u" style=\"font-size: " + WideText::number(ScaleByDpi(15)) + u"px;\"";
    rg_KorvaneWangYeJieXiLei parser;
    parser.FindTags(work, u"td");
    std::vector<int> starts;
    // Cells that already name a font size keep it.
    for (int i = 0; i < parser.matchCount(); ++i)
        if (!parser.GetMatch(i).contains(marker)) starts.push_back(parser.match(i)->Start);
    // From the last cell to the first, so that earlier positions stay valid.
    std::sort(starts.rbegin(), starts.rend());
    // Adding 3 puts the attribute right after "<td": a cell at 40 gets it at 43.
    for (const int start : starts) work.insert(static_cast<size_t>(start) + 3, cellStyle);

    // The wrapper gives text outside every sized element the same base size as the cells.
    return u"<div style=\"font-size: " + WideText::number(ScaleByDpi(15)) + u"px;\">" + work + u"</div>";
}
