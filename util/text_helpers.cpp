/*
 * Trims with a wider blank set, strips one or two leading code units, cuts text between markers,
 * splits at separators, joins with optional random separators, and does a few small conversions.
 * The two splitters share one loop, splitAt, which hands each piece to storePiece to be trimmed
 * and possibly dropped. TextBetween cuts through the clamping helper cut. CollectTextsBetween
 * calls TextBetween again and again, feeding each returned position back in until it turns
 * negative.
 */
#include "util/text_helpers.h"

#include <algorithm>

#include "util/paced_message_pump.h"
#include "util/path_helpers.h"
#include "util/random_numbers.h"

void TrimText(WideText& text, int mode) {
    if (mode < 0 || mode > 3) return;
    const int n = text.length();
    // Mode 3 keeps only the non-blank units, so " a b " becomes "ab"; the other modes keep inner
    // blanks.
    if (mode == 3) {
        WideText out;
        out.reserve(text.size());
        for (char16_t c : text)
            if (!IsTrimBlank(c)) out.push_back(c);
        text.swap(out);
    } else {
        // For " a b ", mode 0 gives begin 1, end 4 and "a b"; mode 1 gives "a b " and mode 2 gives
        // " a b".
        int begin = 0;
        int end = n;
        if (mode != 2)
            while (begin < end && IsTrimBlank(text[begin])) ++begin;
        if (mode != 1)
            while (end > begin && IsTrimBlank(text[end - 1])) --end;
        // Nothing to trim, so no new text is built.
        if (begin == 0 && end == n) return;
        text = WideText(std::u16string_view(text).substr(begin, end - begin));
    }
    if (text.empty()) WideText().swap(text);
}

WideText TrimmedCopy(const WideText& text, int mode) {
    WideText copy(text);
    TrimText(copy, mode);
    return copy;
}

int StripLeadingChar(WideText& text, char16_t c) {
    if (text.empty() || text.front() != c) return 0;
    text.erase(0, 1);
    // Removing a lone c also returns 0, so 0 alone does not tell whether a unit was removed.
    return text.empty() ? 0 : 1;
}

int StripTrailingChar(WideText& text, char16_t c) {
    if (text.empty() || text.back() != c) return 0;
    text.pop_back();
    return text.empty() ? 0 : 1;
}

void StripTwoCharPrefix(WideText& text, const WideText& prefix) {
    // With an empty prefix the first two units always go; the erase is clamped, so a one-unit text
    // is emptied and an empty one is left as it is.
    if (!prefix.empty() && text.left(2) != prefix) return;
    text.erase(0, std::min<size_t>(2, text.size()));
}

namespace {

// Clamps both bounds into 0..length so the offsets TextBetween adds never index outside the
// source; for length 10, cut(-3, 4) gives units 0..3 and cut(6, 2) gives empty.
WideText cut(const WideText& source, int from, int to) {
    const int n = source.length();
    from = std::clamp(from, 0, n);
    to = std::clamp(to, 0, n);
    return to > from ? WideText(std::u16string_view(source).substr(from, to - from)) : WideText();
}

// Trimming and dropping rules shared by both splitters.
void storePiece(TextArray& out, std::u16string_view piece, bool trimPieces, bool dropEmptyPieces) {
    WideText text(piece);
    if (trimPieces) text = text.trimmed();
    // The emptiness test trims even when trimPieces is off, so a blank-only piece is dropped while
    // a kept piece keeps its blanks.
    if (dropEmptyPieces && text.trimmed().empty()) return;
    out.push_back(std::move(text));
}

// The splitters' loop: at every occurrence of `separator`, or with `anyChar` of any of its code units.
int splitAt(const WideText& text, TextArray& out, std::u16string_view separator, bool anyChar,
            bool trimPieces, bool dropEmptyPieces) {
    out.clear();
    // Tested before the empty text, so an empty separator yields one piece even for an empty text.
    if (separator.empty()) {
        out.push_back(text);
        return out.count();
    }
    if (text.empty()) return 0;
    const std::u16string_view view(text);
    // find_first_of matches a single unit, so in any-char mode only one unit is skipped past each
    // hit.
    const size_t separatorLength = anyChar ? 1 : separator.size();
    size_t from = 0;
    while (true) {
        const size_t hit = anyChar ? view.find_first_of(separator, from) : view.find(separator, from);
        if (hit == std::u16string_view::npos) {
            // The tail after the last hit is always stored, subject to dropping: "a,b," split at
            // "," gives "a", "b" and "".
            storePiece(out, view.substr(from), trimPieces, dropEmptyPieces);
            break;
        }
        storePiece(out, view.substr(from, hit - from), trimPieces, dropEmptyPieces);
        from = hit + separatorLength;
    }
    return out.count();
}

}  // namespace

WideText TextBetween(const WideText& source, const WideText& startMarker, const WideText& endMarker,
                     int32_t& position, bool backward, bool ignoreCase, int startOffset, int endOffset,
                     IntArray* positions) {
    const int n = source.length();
    const int startLength = startMarker.length();
    int s = 0;
    int e = 0;
    bool found = false;
    if (!backward) {
        // An empty start marker anchors at 0, not at position, so a forward search always cuts
        // from the start of the text.
        s = startMarker.empty() ? 0 : source.indexOf(startMarker, position, ignoreCase);
        if (s >= 0) {
            // For "x[ab]y" with "[" and "]" from 0, s is 1 and the end is searched from 2, giving
            // e 4, the cut "ab" and a new position of 5.
            e = endMarker.empty() ? n : source.indexOf(endMarker, s + startLength, ignoreCase);
            found = e >= 0;
        }
    } else {
        // Even backward, the end marker is searched forward from position, and an empty one stands
        // for the text's end.
        e = endMarker.empty() ? n : source.indexOf(endMarker, position, ignoreCase);
        if (e >= 0) {
            if (startMarker.empty()) {
                s = 0;
            } else if (e == 0) {
                s = -1;
            } else {
                // The start marker must end before e - 1 so that a code unit stands between the markers.
                const int last = e - 1 - startLength;
                // For "[a]", e is 2, last is 0, s is 0 and the cut is "a"; for "[]", last is -1
                // and nothing is found.
                s = last < 0 ? -1 : source.lastIndexOf(startMarker, last, ignoreCase);
            }
            // The start marker may not lie before position, so with an empty start marker (s is 0)
            // a backward search succeeds only from a position of 0 or below.
            found = s >= 0 && s >= position;
        }
    }
    if (!found) {
        position = -2;
        return {};
    }
    if (positions) positions->push_back(s);
    position = e + endMarker.length();
    // Offsets are applied after both markers are located; cut clamps them and returns empty when
    // they cross.
    return cut(source, s + startLength + startOffset, e + endOffset);
}

void CollectTextsBetween(TextArray& out, const WideText& text, const WideText& startMarker,
                         const WideText& endMarker, int32_t* position, int startOffset, int endOffset,
                         IntArray* positions, bool keepMarkers) {
    if (positions) positions->clear();
    out.clear();
    int32_t localPosition = 0;
    // Bound to the caller's position when one is given, so the caller sees the final -2 there.
    int32_t& pos = position ? *position : localPosition;
    if (pos < 0 || startMarker.empty()) return;
    PacedMessagePump pump;
    while (true) {
        // Runs once per search, found or not.
        pump.step();
        WideText piece =
            TextBetween(text, startMarker, endMarker, pos, false, true, startOffset, endOffset, positions);
        // The markers are added as the caller spelled them, which may differ in case from the text
        // because matching ignores case.
        if (!piece.empty()) out.push_back(keepMarkers ? startMarker + piece + endMarker : std::move(piece));
        if (pos < 0) break;
    }
}

int SplitText(const WideText& text, TextArray& out, const WideText& separator, bool trimPieces,
              bool dropEmptyPieces) {
    return splitAt(text, out, separator, false, trimPieces, dropEmptyPieces);
}

int SplitTextAtAnyChar(const WideText& text, TextArray& out, const WideText& separators, bool trimPieces,
                       bool dropEmptyPieces) {
    return splitAt(text, out, separators, true, trimPieces, dropEmptyPieces);
}

WideText JoinTexts(const TextArray& items, const WideText& separator, bool separatorBeforeEvery,
                   bool fileTitlesOnly, const TextArray& separatorChoices, const WideText& prefix,
                   const WideText& suffix) {
    WideText result;
    bool first = true;
    for (const WideText& item : items) {
        // A random separator is drawn for every element, the first included, although the first
        // never uses it.
        const WideText& chosen = separatorChoices.empty()
                                     ? separator
                                     : separatorChoices[RandomInRange(0, separatorChoices.count() - 1)];
        const WideText element = fileTitlesOnly ? FileTitleOfPath(item) : item;
        // Without separatorBeforeEvery the test looks at the result so far, prefix and suffix
        // included, and at the element (its file title when fileTitlesOnly is set). Items "a", "",
        // "b" with "," give "a,b", but with prefix "<" and suffix ">" they give "<a><>,<b>".
        if (separatorBeforeEvery ? !first : (!result.empty() && !element.empty())) result += chosen;
        result += prefix;
        result += element;
        result += suffix;
        first = false;
    }
    return result;
}

WideText Replaced(const WideText& text, const WideText& search, const WideText& replacement, int start,
                  int count, bool ignoreCase) {
    WideText copy(text);
    // replaceText takes count before start, the reverse of this function's order.
    copy.replaceText(search, replacement, count, start, ignoreCase);
    return copy;
}

int ContainsAnyChar(const WideText& charSet, const WideText& text) {
    if (text.empty()) return 0;
    // An empty charSet matches nothing and gives 0.
    return std::u16string_view(text).find_first_of(charSet) != std::u16string_view::npos ? 1 : 0;
}

ByteBuffer MiddleBytes(const ByteBuffer& buffer, int start, int length) {
    if (start < 0 || start >= buffer.length() || length < 0) return {};
    // length is cut to what remains after start; a start equal to the length was already rejected
    // above.
    return buffer.mid(start, std::min(length, buffer.length() - start));
}

WideText BoolToDigit(bool value) {
    return value ? WideText(u"1") : WideText(u"0");
}

WideText RecordSeparatorText() {
    return WideText(1, char16_t(30));
}
