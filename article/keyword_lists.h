#pragma once
#include <cstdint>

#include "util/containers.h"
#include "util/pattern_list.h"  // MatchKeywords, the keyword test that goes with these lists
#include "util/wide_text.h"

// Replaces, in one pass, every occurrence of each word of `searchList` by the word at the same place
// of `replacementList` (both split at `separator`, empty words kept so that the lists stay paired;
// missing replacements are empty, so their words are removed). Matching ignores ASCII case.
// Overlapping hits are settled so that each character is replaced at most once: of hits with one
// start the longest wins, a longer hit that starts inside a kept one takes its place, and a hit that
// is not longer is dropped. A "[标题]" in a replacement word becomes `title` when one is given.
// Words equal to an element of the "|"-separated `skipList` are not searched.
// Pumps the calling thread's window messages between words.
void ReplaceKeywordLists(WideText& text, const WideText& searchList, const WideText& replacementList,
                         const WideText& separator, const WideText* title = nullptr,
                         const WideText& skipList = {});

// Builds the result of a replacement from the hits (start, length, index of the replacement word):
// sorts them and settles their overlaps as ReplaceKeywordLists describes, then copies the text with
// each remaining hit replaced by its word (removed when `replacements` is empty). The result goes to
// `result`, or into `text` when `result` is null. With `clearFlag` the three lists are emptied.
void ApplyReplacementRanges(WideText& text, WideText* result, const TextArray& replacements, IntArray& starts,
                            IntArray& lengths, IntArray& wordIndexes, const WideText* title,
                            int32_t clearFlag);
