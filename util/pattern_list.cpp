/*
 * Splits the pattern list, optionally crosses every pattern with each suffix, then tests the
 * patterns in order: by equality with the whole text in mode 2, by containment otherwise. The loop
 * stops as soon as the result is decided.
 */
#include "util/pattern_list.h"

#include "util/containers.h"
#include "util/text_helpers.h"

bool MatchesPatternList(const WideText& text, const WideText& patterns, int32_t mode,
                        const WideText& crossList, const WideText& separators, int32_t* position,
                        WideText* matched) {
    TextArray list;
    SplitTextAtAnyChar(patterns, list, separators, true, true);
    if (!crossList.isEmpty()) {
        TextArray parts;
        SplitText(crossList, parts, u"|", false, false);
        TextArray crossed;
        crossed.reserve(list.size() * parts.size());
        for (const WideText& pattern : list)
            for (const WideText& part : parts) crossed.add(pattern + part);
        // For patterns {a, b} and the cross list "|x", the list becomes a, ax, b, bx.
        list.swap(crossed);
    }

    bool result = false;
    for (const WideText& pattern : list) {
        if (pattern.isEmpty()) continue;
        bool hit;
        if (mode == 2) {
            hit = text.compare(pattern, true) == 0;
        } else {
            const int32_t at = text.indexOf(pattern, 0, true);
            if (position) *position = at;
            hit = at >= 0;
        }
        if (hit && matched) *matched = pattern;
        result = hit;
        // Mode 1 returns at the first miss and the other modes at the first hit. A loop that runs
        // to the end leaves the last outcome: true in mode 1, false otherwise.
        if (mode == 1 ? !hit : hit) return hit;
    }
    return result;
}
