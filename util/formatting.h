#pragma once
#include <cstdint>

#include "util/wide_text.h"

// A double as every double is written: "%.15G", and "0" for any value from -1e-6 to 1e-6.
[[nodiscard]] WideText FormatDouble(double value);
// Rounded half away from zero to `decimals` places, with 1e-6 added before cutting.
[[nodiscard]] double RoundToDecimals(double value, int decimals);

// "1023 B", "1.55 KB", ... up to " EB", dividing by 1024 per unit; two decimals.
[[nodiscard]] WideText FormatByteSize(uint64_t byteCount);
// " 毫秒", " 秒", " 分", " 小时", " 天", " 月" (30 days), " 年" (12 months); two decimals.
[[nodiscard]] WideText FormatDuration(uint64_t milliseconds);
// "%d" with "0"s in front up to `width` digits (a value below 1 counts as one digit).
[[nodiscard]] WideText ZeroPadNumber(int32_t value, int32_t width);
// "x" below 0, two digits from 0 to 9, "%d" from 10 up.
[[nodiscard]] WideText TwoDigitDateField(int32_t value);
