/*
 * Builds an index of every position of each code unit in a text, with ASCII letters folded to
 * lower case, and answers substring searches by intersecting those position lists. Build fills
 * PositionTable, which maps a code unit to the slot of its list in PositionLists, with slot 0
 * meaning the unit is absent. Find walks the list of the pattern's rarest unit and checks the
 * other units at their offsets. ReplaceAll builds one index per call, so its matching is ASCII
 * case-insensitive.
 */
#include "util/fast_search.h"

#include <algorithm>
#include <vector>

void rg_KorvaneKuaiSuXinZhaoWenBenLei::Build(const WideText& text) {
    // The table is zeroed only when an earlier Build left lists behind.
    if (!PositionLists.empty()) {
        std::fill(PositionTable.begin(), PositionTable.end(), 0);
        PositionLists.clear();
    }
    if (PositionTable.size() != 65536) PositionTable.assign(65536, 0);
    FoldFlag = 1;
    TextLength = text.length();
    // A first pass counts each folded unit so that every list can be reserved at its exact size.
    std::vector<int32_t> counts(65536, 0);
    int32_t distinct = 0;
    for (char16_t c : text)
        if (counts[toLowerAscii(c)]++ == 0) ++distinct;
    PositionLists.reserve(static_cast<size_t>(distinct) + 1);
    // Slot 0 is an empty placeholder, so list slots start at 1 and a 0 in the table means the unit
    // is absent.
    PositionLists.emplace_back();
    for (int32_t i = 0; i < TextLength; ++i) {
        const char16_t c = toLowerAscii(text[i]);
        int32_t& slot = PositionTable[c];
        if (slot == 0) {
            slot = PositionLists.count();
            PositionLists.emplace_back().reserve(static_cast<size_t>(counts[c]));
        }
        PositionLists[slot].push_back(i);
    }
}

int32_t rg_KorvaneKuaiSuXinZhaoWenBenLei::Find(const WideText& pattern, int32_t start) const {
    const int32_t m = pattern.length();
    if (m == 0 || PositionTable.size() != 65536) return -1;
    const int32_t from = std::max(start, 0);
    // The position lists of the pattern's code units; a unit that never occurs rules out every match.
    std::vector<const IntArray*> lists(static_cast<size_t>(m));
    int32_t anchor = 0;
    for (int32_t k = 0; k < m; ++k) {
        const char16_t unit = FoldFlag ? toLowerAscii(pattern[k]) : pattern[k];
        const int32_t slot = PositionTable[unit];
        if (slot == 0 || slot >= PositionLists.count() || PositionLists[slot].empty()) return -1;
        lists[k] = &PositionLists[slot];
        if (lists[k]->size() < lists[anchor]->size()) anchor = k;
    }
    // Candidates come from the rarest code unit of the pattern, in ascending order, so the first one
    // whose other units all stand at their places is the first match. Each list is only walked forwards.
    std::vector<IntArray::const_iterator> cursors(static_cast<size_t>(m));
    for (int32_t k = 0; k < m; ++k) cursors[k] = lists[k]->begin();
    const IntArray& anchorList = *lists[anchor];
    // An anchor position p means a match starting at p - anchor, and starting at from + anchor
    // skips candidates before from; for pattern "ab" with 'b' rarer, anchor is 1 and a 'b' at 7
    // gives candidate 6.
    for (auto it = std::lower_bound(anchorList.begin(), anchorList.end(), from + anchor);
         it != anchorList.end(); ++it) {
        const int32_t candidate = *it - anchor;
        // Candidates only grow, so once one no longer fits before the end, none will.
        if (candidate > TextLength - m) return -1;
        bool matches = true;
        for (int32_t k = 0; k < m && matches; ++k) {
            if (k == anchor) continue;
            auto& cursor = cursors[k];
            cursor = std::lower_bound(cursor, lists[k]->end(), candidate + k);
            // An exhausted list means no later candidate can match either.
            if (cursor == lists[k]->end()) return -1;
            matches = *cursor == candidate + k;
        }
        if (matches) return candidate;
    }
    return -1;
}

void ReplaceAll(WideText& text, const WideText& search, const WideText& replacement) {
    if (search.empty() || text.empty()) return;
    rg_KorvaneKuaiSuXinZhaoWenBenLei index;
    index.Build(text);
    std::vector<int32_t> matches;
    // Matches are collected in ascending order before the text is rebuilt.
    for (int32_t p = index.Find(search, 0); p >= 0; p = index.Find(search, p + 1)) matches.push_back(p);
    if (matches.empty()) return;
    const int32_t n = text.length();
    WideText out;
    out.reserve(text.size());
    int32_t done = 0;
    for (int32_t p : matches) {
        if (p - done > 0) out.append(text, done, p - done);
        out += replacement;
        done = p + search.length();
    }
    if (done < n) out.append(text, done, n - done);
    text.swap(out);
}
