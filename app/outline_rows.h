#pragma once
#include <cstdint>

#include "util/wide_text.h"

// The number in Chinese numerals read from the highest place: 10 "一十", 101 "一百零一",
// 10000 "一万"; 0 "零", negatives with "负".
[[nodiscard]] WideText ChineseNumeral(int64_t number);

// The caption of an outline row: "描述" for a description row (kind mark "-"), else the level
// in Chinese numerals + "级".
[[nodiscard]] WideText OutlineLevelLabel(const WideText& kindMark, int32_t level);
