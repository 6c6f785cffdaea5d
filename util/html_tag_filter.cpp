/*
 * Strips HTML tags in two passes over an ASCII lower-cased copy. The first pass removes the
 * elements of contentList together with their content; the second removes single tags chosen by
 * the remove or keep list. Each pass only collects start/length ranges in the copy's positions,
 * and applyRanges then merges them and rebuilds the text, so positions stay valid while scanning.
 * The copy is lowered again after the first pass because the text has changed.
 */
#include "util/html_tag_filter.h"

#include <algorithm>

#include "util/containers.h"
#include "util/html_tag_text.h"
#include "util/range_sort.h"
#include "util/text_helpers.h"

namespace {

bool opensTag(const WideText& lower, int at) {
    // A "<" needs a following code unit. The letter test runs on the lowered copy, so A-Z count as
    // well.
    if (at < 0 || at + 1 >= lower.length() || lower[at] != u'<') return false;
    const char16_t next = lower[at + 1];
    return (next >= u'a' && next <= u'z') || next == u'/' || next == u'!' || next == u'?';
}

// The next "<" at or after `from` that opens a tag, or -1.
int nextTagStart(const WideText& lower, int from) {
    // Skips each "<" that is not followed by a tag-opening character and keeps searching after it.
    for (int at = lower.indexOf(u"<", from); at >= 0; at = lower.indexOf(u"<", at + 1))
        if (opensTag(lower, at)) return at;
    return -1;
}

// The last "<" that opens a tag in [from, before), or -1.
int lastTagStartBefore(const WideText& lower, int from, int before) {
    // Scans backwards from just before `before`, so the latest tag start wins.
    for (int at = before - 1; at >= from; --at)
        if (opensTag(lower, at)) return at;
    return -1;
}

bool isListed(const WideText& name, const TextArray& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Merges the ranges (overlapping and touching ones into one) and rebuilds the text with one
// replacement per merged range.
void applyRanges(WideText& text, IntArray& starts, IntArray& lengths, const WideText& replacement) {
    if (starts.empty()) return;
    SortAndResolveRanges(starts, lengths, false, 0);
    WideText out;
    out.reserve(text.size());
    int copied = 0;
    for (int i = 0; i < starts.count(); ++i) {
        // Clamping to `copied` keeps a range that still begins inside the previous one from
        // copying text twice or going backwards; ends are held within the text.
        const int start = std::clamp(starts[i], copied, text.length());
        const int end = std::clamp(starts[i] + lengths.get(i), start, text.length());
        out.append(text, copied, start - copied);
        out += replacement;
        copied = end;
    }
    // Copies the text after the last range unchanged.
    out.append(text, copied, text.size() - copied);
    text.swap(out);
}

}  // namespace

void FilterHtmlTags(WideText& text, const WideText& removeList, const WideText& keepList,
                    const WideText& contentList, const WideText& replacement) {
    WideText lower = text.toLowerAscii();
    IntArray starts;
    IntArray lengths;

    if (!contentList.isEmpty()) {
        TextArray names;
        SplitText(contentList, names, u",", true, true);
        for (const WideText& name : names) {
            const WideText opening = u"<" + name;
            const WideText closing = u"</" + name + u">";
            int from = 0;
            for (;;) {
                const int start = lower.indexOf(opening, from);
                if (start < 0) break;
                // An element without a closing tag stops the search for that name, and nothing
                // from it is removed.
                const int close = lower.indexOf(closing, start + opening.length());
                if (close < 0) break;
                const int end = close + closing.length();
                starts.add(start);
                lengths.add(end - start);
                // The search resumes after the closing tag, so an element of the same name nested
                // inside ends at the first closing tag.
                from = end;
            }
        }
        applyRanges(text, starts, lengths, replacement);
        // With "-1" only the content pass runs.
        if (removeList == u"-1") return;
        lower = text.toLowerAscii();
        starts.clear();
        lengths.clear();
    }
    if (removeList == u"-1") return;

    TextArray removeNames;
    TextArray keepNames;
    SplitText(removeList, removeNames, u",", true, true);
    SplitText(keepList, keepNames, u",", true, true);

    int from = 0;
    for (;;) {
        const int s = nextTagStart(lower, from);
        if (s < 0) break;
        // A tag start with no ">" after it ends the scan, and the rest of the text stays.
        int close = lower.indexOf(u">", s + 1);
        if (close < 0) break;
        // A "<" inside the tag (as in a quoted attribute) extends it to a later ">", as long as one
        // exists; without one the tag ends at its first ">".
        int current = s;
        int fallbackEnd = -1;
        for (;;) {
            // Example: `<a title="<b>">`. The first ">" is at 12 and "<b" opens at 10, so current
            // becomes 10 and close moves to the ">" at 14. Scanning [10, 14) finds only 10 itself,
            // so the loop stops and the tag spans 15 code units.
            const int inner = lastTagStartBefore(lower, current, close);
            // current always opens a tag and lies before close, so the result is never -1.
            // Equality means no later tag start remains inside.
            if (inner == current) break;
            if (fallbackEnd < 0) fallbackEnd = close;
            current = inner;
            const int next = lower.indexOf(u">", close + 1);
            if (next < 0) {
                close = fallbackEnd;
                break;
            }
            close = next;
        }
        const int tagLength = close - s + 1;
        // The name comes from the lowered copy, which is why the lists must be written in lower
        // case.
        const WideText name = TagNameOf(lower.mid(s, tagLength));
        bool remove;
        // A non-empty removeList wins, and keepList is then ignored.
        if (!removeList.isEmpty())
            remove = isListed(name, removeNames);
        else if (!keepNames.empty())
            remove = !isListed(name, keepNames);
        else
            remove = true;
        if (remove) {
            starts.add(s);
            lengths.add(tagLength);
        }
        // Scanning resumes after the tag's end, so a "<" inside a tag already taken is not read
        // again.
        from = close + 1;
    }
    applyRanges(text, starts, lengths, replacement);
}
