/*
 * Replaces lists of keywords in a text in one pass. ReplaceKeywordLists collects every hit of
 * every search word into three parallel lists: start, length and word index.
 * ApplyReplacementRanges settles their overlaps and copies the text with each kept hit swapped for
 * its replacement word. The three lists stay aligned by index, so an entry's start, length and
 * word belong together throughout.
 */
#include "article/keyword_lists.h"

#include <algorithm>

#include "util/fast_search.h"
#include "util/paced_message_pump.h"
#include "util/range_sort.h"
#include "util/text_helpers.h"

namespace {

constexpr char16_t kTitlePlaceholder[] = u"[标题]";

bool IsSkipped(const WideText& word, const TextArray& skipWords) {
    for (const WideText& skip : skipWords) {
        if (skip == word) return true;
    }
    return false;
}

}  // namespace

void ReplaceKeywordLists(WideText& text, const WideText& searchList, const WideText& replacementList,
                         const WideText& separator, const WideText* title, const WideText& skipList) {
    TextArray words;
    SplitText(searchList, words, separator, false, false);
    TextArray replacements;
    SplitText(replacementList, replacements, separator, false, false);
    // Pairs each search word with exactly one replacement. Missing replacements become empty, so
    // their words are deleted, and extra replacements are dropped.
    replacements.resize(words.size());
    TextArray skipWords;
    if (!skipList.isEmpty()) SplitText(skipList, skipWords, u"|", false, false);

    rg_KorvaneKuaiSuXinZhaoWenBenLei index;
    index.Build(text);
    IntArray starts;
    IntArray lengths;
    IntArray wordIndexes;
    PacedMessagePump pump;
    for (int i = 0; i < words.count(); ++i) {
        pump.step();
        const WideText& word = words[i];
        // Skipping is by exact equality with a skip entry, so an entry that differs only in case
        // does not stop the word from being searched.
        if (word.isEmpty() || IsSkipped(word, skipWords)) continue;
        // Searching again from hit + 1 also collects overlapping occurrences of the same word,
        // e.g. "aa" in "aaa" at 0 and at 1; the overlap is settled when the ranges are resolved.
        for (int hit = index.Find(word, 0); hit >= 0; hit = index.Find(word, hit + 1)) {
            starts.push_back(hit);
            lengths.push_back(word.length());
            wordIndexes.push_back(i);
        }
    }
    ApplyReplacementRanges(text, nullptr, replacements, starts, lengths, wordIndexes, title, 0);
}

void ApplyReplacementRanges(WideText& text, WideText* result, const TextArray& replacements, IntArray& starts,
                            IntArray& lengths, IntArray& wordIndexes, const WideText* title,
                            int32_t clearFlag) {
    SortAndResolveRanges(starts, lengths, true, 3, &wordIndexes);

    WideText out;
    out.reserve(text.size() + text.size() / 10);
    int cursor = 0;
    for (int i = 0; i < starts.count(); ++i) {
        // Clamping keeps the copy moving forward and inside the text. A start before the cursor (8
        // with cursor 10) is taken as 10, and an end past the text is cut at its length.
        const int start = std::clamp(starts[i], cursor, text.length());
        out.append(text, cursor, start - cursor);
        // With an empty replacement list every hit is simply cut out of the text.
        if (!replacements.empty()) {
            const WideText word = replacements.get(wordIndexes.get(i));
            // Without a title, the placeholder goes into the output as written.
            if (title != nullptr && word.contains(kTitlePlaceholder)) {
                out += Replaced(word, kTitlePlaceholder, *title);
            } else {
                out += word;
            }
        }
        cursor = std::clamp(start + lengths.get(i), cursor, text.length());
    }
    out.append(text, cursor);

    if (result != nullptr) {
        *result = std::move(out);
    } else {
        text = std::move(out);
    }
    if (clearFlag != 0) {
        starts.clear();
        lengths.clear();
        wordIndexes.clear();
    }
}
