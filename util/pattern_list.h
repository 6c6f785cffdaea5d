#pragma once
#include <cstdint>

#include "util/wide_text.h"

// Tests a text against a list of patterns written as one text, e.g. ‘文心Lite|文心Speed’.
// The list is split at every code unit of `separators` (pieces base-trimmed, empty ones dropped).
// A non-empty `crossList` ("|"-separated, pieces kept as written, empty ones too) replaces every
// pattern by the pattern followed by each of its parts, so ‘|版’ tests k and k版.
// Mode 2: a pattern matches when it equals the whole text; any other mode: when it occurs in the
// text (`position` receives where, or -1). ASCII letters compare without case. On a match `matched`
// receives the pattern. Mode 1 needs every pattern to match; the other modes need one. An empty
// list never matches.
[[nodiscard]] bool MatchesPatternList(const WideText& text, const WideText& patterns, int32_t mode = 0,
                                      const WideText& crossList = {}, const WideText& separators = u"|",
                                      int32_t* position = nullptr, WideText* matched = nullptr);

// The keyword test under the name the article layout uses: 1 when the test holds, else 0.
[[nodiscard]] inline int32_t MatchKeywords(const WideText& text, const WideText& keywords, int32_t mode = 0,
                                           const WideText& suffixList = {}, const WideText& separators = u"|",
                                           int32_t* position = nullptr, WideText* matched = nullptr) {
    return MatchesPatternList(text, keywords, mode, suffixList, separators, position, matched) ? 1 : 0;
}
