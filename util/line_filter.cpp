/*
 * Rewrites text line by line on top of the line reader. RewrapLines joins, trims and decorates
 * lines, and TakeFirstNonEmptyLine finds the first line with visible content after tag stripping
 * and can cut it out. Both call Begin({}), so the first kind of line break found in the text
 * decides the split.
 */
#include "util/line_filter.h"

#include "util/escapes.h"
#include "util/html_tag_filter.h"
#include "util/line_reader.h"
#include "util/pattern_list.h"
#include "util/text_helpers.h"

namespace {

// Blank for decoration: unlike TrimText, a no-break space counts as content here.
bool isBlankLine(const WideText& line) {
    for (const char16_t c : line)
        if (c > 32 && c != 0x3000) return false;
    return true;
}

}  // namespace

void RewrapLines(WideText& text, int32_t joinMode, int32_t trimMode, const WideText& prefix,
                 const WideText& suffix, bool decorateBlankLines, const WideText& includePatterns,
                 const WideText& excludePatterns) {
    rg_KorvaneDouRuYiHangLei reader;
    reader.SourceText = text;
    reader.Begin({});

    WideText out;
    out.reserve(text.size() + text.size() / 8);
    const WideText joiner = joinMode == 1 ? u"\r\n" : u"\r\n\r\n";
    WideText line;
    while (reader.LastIndex >= reader.ReadPosition) {
        reader.NextLine(line);
        if (joinMode != 0) {
            // Blank lines are skipped before any joiner is added, so no doubled separators appear.
            // The joiner is added before the line is trimmed.
            if (TrimmedCopy(line, 0).isEmpty()) continue;
            if (!out.isEmpty()) out += joiner;
        }
        switch (trimMode) {
            case 1:
                TrimText(line, 1);
                break;
            case 2:
                TrimText(line, 2);
                break;
            case 3:
                TrimText(line, 0);
                break;
            default:
                break;
        }
        // In mode 0 every line after the first, blank or not, is preceded by "\r\n".
        if (joinMode == 0 && !out.isEmpty()) out += u"\r\n";

        bool decorated = true;
        // Include is checked before exclude, and either one can clear decoration.
        if (!includePatterns.isEmpty() && !MatchesPatternList(line, includePatterns, 0, {}, u"|"))
            decorated = false;
        if (!excludePatterns.isEmpty() && MatchesPatternList(line, excludePatterns, 0, {}, u"|"))
            decorated = false;
        if (!decorateBlankLines && isBlankLine(line)) decorated = false;

        if (decorated) out += prefix;
        out += line;
        if (decorated) out += suffix;
    }
    text.swap(out);
}

WideText TakeFirstNonEmptyLine(WideText& text, bool keepLine) {
    WideText working = text;
    // Breaks are normalised first so the reader splits on "\r\n" and the erase positions refer to
    // `working`, which then replaces text.
    NormalizeLineBreaks(working, u"\r\n");

    rg_KorvaneDouRuYiHangLei reader;
    reader.SourceText = working;
    reader.Begin({});
    WideText line;
    while (reader.LastIndex >= reader.ReadPosition) {
        const int lineStart = reader.ReadPosition;
        const int lineEnd = reader.NextLine(line);  // just after the line break, or the text's end
        WideText trimmed = TrimmedCopy(line, 0);
        if (trimmed.isEmpty()) continue;
        WideText content = trimmed;
        // Tags are stripped from the trimmed copy, so a line holding only markup such as "<br>"
        // counts as empty.
        FilterHtmlTags(content);
        TrimText(content, 0);
        if (content.isEmpty()) continue;
        if (!keepLine) {
            int firstNonBlank = 0;
            while (firstNonBlank < line.length() && IsTrimBlank(line[firstNonBlank])) ++firstNonBlank;
            const int from = lineStart + firstNonBlank;
            // The min keeps the erase within the text when the line ran to its end.
            const int to = std::min(lineEnd, working.length());
            working.erase(from, to - from);
            // text is replaced only when a line is cut out; with keepLine it keeps its original
            // line breaks.
            text.swap(working);
        }
        return content;
    }
    return {};
}
