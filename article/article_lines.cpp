#include "article/article_lines.h"

#include "article/keyword_lists.h"
#include "util/escapes.h"
#include "util/fast_search.h"
#include "util/globals.h"
#include "util/line_filter.h"
#include "util/perl_regex.h"
#include "util/regular_expression.h"
#include "util/text_helpers.h"

namespace {

constexpr char16_t kPlaceholderStart[] = u"[#p#";
constexpr char16_t kPlaceholderEnd[] = u"]";

// Paragraph elements with both markers, and where each starts.
void CollectParagraphElements(const WideText& text, TextArray& elements, IntArray& starts) {
    CollectTextsBetween(elements, text, u"<p", u"</p>", nullptr, -2, 4, &starts);
}

const PerlRegex& NumberingRegex() {
    static const PerlRegex regex(NumberedHeadingPattern);
    return regex;
}

bool ContainsCharOf(std::u16string_view text, const WideText& charSet) {
    for (char16_t c : text) {
        if (charSet.find(c) != WideText::npos) return true;
    }
    return false;
}

// The blanks a numbering match may start with; its number or bracket is none of them.
bool IsBlankBeforeNumber(char16_t c) {
    return c <= u' ' || c == u'\u0085' || c == u'\u00A0' || c == u'\u1680' ||
           (c >= u'\u2000' && c <= u'\u200A') || c == u'\u2028' || c == u'\u2029' || c == u'\u202F' ||
           c == u'\u205F' || c == u'\u3000';
}

// Removes a list numbering at the start of the line (or after a tag's ">"); false when it has none.
bool RemoveNumbering(WideText& line) {
    for (const PerlRegex::Match& m : NumberingRegex().findAll(line)) {
        const std::u16string_view found = m.group(line, 0);
        const bool hasNumber =
            ContainsCharOf(found, NumberingDigits) || ContainsCharOf(found, NumberingSymbols);
        if ((hasNumber && ContainsCharOf(found, NumberingPunctuation)) ||
            ContainsCharOf(found, NumberingSymbols)) {
            // The blanks the match takes before the number may hold line breaks; they stay, or a
            // paragraph's "\r\n" would lose its "\n".
            WideText kept;
            for (char16_t c : found) {
                if (!IsBlankBeforeNumber(c)) break;
                if (c == u'\r' || c == u'\n') kept += c;
            }
            const WideText numbering(found);
            line.replaceText(numbering, kept, 1);
            return true;
        }
    }
    return false;
}

bool IsVisibleText(const WideText& node) {
    if (ArticleLayoutRegex.createdFlag == 0) ArticleLayoutRegex.Compile(u"([^\\s\u3000])", false);
    return ArticleLayoutRegex.Replace(node, u"") != node;
}

// Trims the first visible text of the line; when that text directly follows a picture, every copy
// of the picture's tag gets a "<br />" after it so that the text starts below the picture.
// False when the line has no visible text between tags.
bool TrimFirstVisibleText(WideText& line) {
    TextArray nodes;
    IntArray markerStarts;
    CollectTextsBetween(nodes, line, u">", u"<", nullptr, 0, 0, &markerStarts);
    // The positions also list the ">" of the empty pieces that were not collected.
    IntArray nodeStarts;
    for (int markerStart : markerStarts) {
        if (markerStart + 1 < line.length() && line[markerStart + 1] != u'<')
            nodeStarts.push_back(markerStart + 1);
    }
    for (int i = 0; i < nodes.count() && i < nodeStarts.count(); ++i) {
        const WideText& node = nodes[i];
        if (!IsVisibleText(node)) continue;
        const int nodeStart = nodeStarts[i];
        const int tagStart = line.lastIndexOf(u"<", nodeStart - 1);
        const WideText openingTag = line.mid(tagStart + 1, nodeStart - tagStart - 1);
        if (openingTag.left(3).toLowerAscii() == u"img") {
            line.replaceText(openingTag, openingTag + u"<br />");
        }
        line.replaceText(node, TrimmedCopy(node, 0), 1, 0, true);
        return true;
    }
    return false;
}

// Puts "\r\n" after every occurrence of `tag` (ASCII case ignored), the tag kept as it is spelled.
void BreakLineAfter(WideText& text, std::u16string_view tag) {
    int found = text.indexOf(tag, 0, true);
    if (found < 0) return;
    WideText out;
    out.reserve(text.size() + text.size() / 16);
    int cursor = 0;
    const int tagLength = static_cast<int>(tag.size());
    while (found >= 0) {
        out.append(text, cursor, found + tagLength - cursor);
        out += u"\r\n";
        cursor = found + tagLength;
        found = text.indexOf(tag, cursor, true);
    }
    out.append(text, cursor);
    text = std::move(out);
}

}  // namespace

void SplitArticleLines(WideText& text, TextArray& lines) {
    lines.clear();
    NormalizeLineBreaks(text, u"\r\n");
    TextArray elements;
    IntArray starts;
    CollectParagraphElements(text, elements, starts);

    WideText work;
    work.reserve(text.size() + static_cast<size_t>(elements.count()) * 16);
    int cursor = 0;
    for (int i = 0; i < elements.count(); ++i) {
        work.append(text, cursor, starts[i] - cursor);
        work += u"\r\n";
        work += kPlaceholderStart;
        work += WideText::number(i);
        work += kPlaceholderEnd;
        work += u"\r\n";
        cursor = starts[i] + elements[i].length();
    }
    if (cursor < text.length()) work.append(text, cursor);

    ReplaceKeywordLists(work, u"<br>|<br />", u"<br>\r\n|<br />\r\n", u"|");
    SplitText(work, lines, u"\r\n", true, true);

    for (WideText& line : lines) {
        int32_t position = 0;
        const WideText index = TextBetween(line, kPlaceholderStart, kPlaceholderEnd, position);
        if (!index.isEmpty()) line = elements.get(index.toInt());
    }
}

void TypesetArticleLines(WideText& text) {
    // The line reader below splits at one kind of break only, and the blanked paragraphs bring
    // CR LF in: other breaks would leave several lines as one, numberings and all.
    NormalizeLineBreaks(text, u"\r\n");
    ReplaceAll(text, u"&nbsp;", u"<nbsp>");

    TextArray elements;
    IntArray starts;
    CollectParagraphElements(text, elements, starts);
    // Each element becomes a blank stretch of the same length, so later positions stay valid.
    for (int i = 0; i < elements.count(); ++i) {
        const int length = elements[i].length();
        WideText blank = u"\r\n";
        blank.append(static_cast<size_t>(length - 4), u' ');
        blank += u"\r\n";
        text.replace(starts[i], length, blank);
    }
    const WideText blanked = elements.empty() ? WideText() : text;

    RewrapLines(text, 1, 0, {}, {}, false, {}, {});
    // The tags keep their spelling, so every line is still found in the blanked copy below.
    BreakLineAfter(text, u"<br>");
    BreakLineAfter(text, u"<br />");
    TextArray lines;
    SplitText(text, lines, u"\r\n", false, true);

    // Document order: every line goes after the paragraph elements that start before it in the
    // blanked text. Each search starts after the whole previous line, so a short line is never
    // found inside an earlier one; a line that is not found stays after the previous line rather
    // than being lost. Positions only grow, so one merge pass does it.
    TextArray work;
    if (elements.empty()) {
        work = std::move(lines);
    } else {
        work.reserve(elements.size() + lines.size());
        int nextElement = 0;
        int searchFrom = 0;
        int previous = 0;
        for (WideText& line : lines) {
            const int found = blanked.indexOf(line, searchFrom);
            if (found >= 0) {
                previous = found;
                searchFrom = found + line.length();
            }
            while (nextElement < elements.count() && starts[nextElement] < previous) {
                work.push_back(std::move(elements[nextElement++]));
            }
            work.push_back(std::move(line));
        }
        while (nextElement < elements.count()) work.push_back(std::move(elements[nextElement++]));
    }

    text.clear();
    for (int i = 0; i < work.count(); ++i) {
        WideText& line = work[i];
        if (!RemoveNumbering(line) && !TrimFirstVisibleText(line)) TrimText(line, 0);
        text += line;
        if (i + 1 < work.count()) text += u"\r\n";
    }
    ReplaceAll(text, u"<nbsp>", u"&nbsp;");
}
