/*
 * Two text rules of the article's editing controls: stripping the decimal subtitle numbers that
 * open a line or a tag's text, and choosing the commas around a keyword inserted at the caret.
 */
#include "article/article_edits.h"

WideText RemoveSubtitleNumbers(const WideText& html) {
    // Only a number that opens a line or a tag's text, past the blanks that indent it (they stay);
    // a decimal inside body text ("增长了 2.5 倍") stays too.
    const auto isBlank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\u3000'; };
    const auto isSpace = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    const auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    const size_t n = html.size();
    WideText out;
    out.reserve(n);
    size_t i = 0;
    while (i < n) {
        const bool opening = i == 0 || html[i - 1] == u'\r' || html[i - 1] == u'\n' || html[i - 1] == u'>';
        if (opening) {
            size_t j = i;
            while (j < n && isBlank(html[j])) ++j;
            size_t k = j;
            while (k < n && isDigit(html[k])) ++k;
            // The number needs digits, a dot, at least one more digit and then whitespace, which
            // may be a line break that goes with it: "  3.1 Intro" gives "  Intro", while "3.
            // Intro" and "3.1Intro" stay as they are.
            if (k > j && k < n && html[k] == u'.') {
                size_t m = k + 1;
                while (m < n && isDigit(html[m])) ++m;
                size_t e = m;
                while (e < n && isSpace(html[e])) ++e;
                if (m > k + 1 && e > m) {
                    out.append(html, i, j - i);
                    i = e;
                    continue;
                }
            }
        }
        out.push_back(html[i]);
        ++i;
    }
    return out;
}

WideText KeywordInsertion(const WideText& text, int start, int end, const WideText& keyword) {
    WideText inserted = keyword;
    // With no selection, text "甲乙", caret 1 and keyword "词" give "，词，". At position 0 or at the
    // end, only the inner comma is added. `end` matters only through this equality.
    if (start == end && keyword.find(u"[主标题]") == WideText::npos) {
        const int length = static_cast<int>(text.size());
        if (start > 0 && start <= length && text[start - 1] != u'，') inserted = u"，" + inserted;
        if (start >= 0 && start < length && text[start] != u'，') inserted += u"，";
    }
    return inserted;
}
