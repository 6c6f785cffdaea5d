#include "util/fast_search.h"

#include <algorithm>
#include <vector>

void rg_KorvaneKuaiSuXinZhaoWenBenLei::Build(const WideText& text) {
    if (!PositionLists.empty()) {
        std::fill(PositionTable.begin(), PositionTable.end(), 0);
        PositionLists.clear();
    }
    if (PositionTable.size() != 65536) PositionTable.assign(65536, 0);
    FoldFlag = 1;
    TextLength = text.length();
    std::vector<int32_t> counts(65536, 0);
    int32_t distinct = 0;
    for (char16_t c : text)
        if (counts[toLowerAscii(c)]++ == 0) ++distinct;
    PositionLists.reserve(static_cast<size_t>(distinct) + 1);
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
    auto unitAt = [&](int32_t k) { return FoldFlag ? toLowerAscii(pattern[k]) : pattern[k]; };
    int32_t k = 0;
    int32_t candidate = -1;
    int32_t from = std::max(start, 0);
    while (true) {
        const int32_t slot = PositionTable[unitAt(k)];
        if (slot == 0) return -1;
        const IntArray& list = PositionLists[slot];
        const int32_t required = k == 0 ? from : candidate + k;
        if (list.empty() || list.back() < required) return -1;
        const int32_t p = *std::lower_bound(list.begin(), list.end(), required);
        if (k == 0) {
            candidate = p;
            k = 1;
        } else if (p == candidate + k) {
            ++k;
        } else {
            from = candidate + 1;
            k = 0;
            candidate = -1;
            continue;
        }
        if (k == m) return candidate;
    }
}

void ReplaceAll(WideText& text, const WideText& search, const WideText& replacement) {
    if (search.empty() || text.empty()) return;
    rg_KorvaneKuaiSuXinZhaoWenBenLei index;
    index.Build(text);
    std::vector<int32_t> matches;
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
