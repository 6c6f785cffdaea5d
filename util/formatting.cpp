/*
 * Turns numbers into display text. FormatDouble and RoundToDecimals feed the byte-size and
 * duration formatters, which scale a count along a unit ladder and then round it to two places.
 * Two small helpers pad integers with leading zeros.
 */
#include "util/formatting.h"

#include <cmath>
#include <cstdio>

WideText FormatDouble(double value) {
    // Values within ±1e-6 print as "0", so a negative zero or a rounding residue such as 1e-9
    // never shows up as "-0" or "1E-09".
    if (value >= -1e-6 && value <= 1e-6) return u"0";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15G", value);
    WideText text;
    // snprintf writes only ASCII here, so widening each char one by one gives the same text.
    for (const char* p = buffer; *p; ++p) text.push_back(static_cast<char16_t>(*p));
    return text;
}

double RoundToDecimals(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    // Example for 2.345 at two places: the product is about 234.49999999999997. Adding 0.5 and
    // 1e-6 lifts it past 235, so the floor is 235 and the result is 2.35.
    const double magnitude = std::floor(std::fabs(value) * scale + 0.5 + 1e-6) / scale;
    return value < 0 ? -magnitude : magnitude;
}

WideText FormatByteSize(uint64_t byteCount) {
    static const char16_t* const kUnits[] = {u" KB", u" MB", u" GB", u" TB", u" PB", u" EB"};
    double value = static_cast<double>(byteCount);
    if (value < 1024) return FormatDouble(value) + u" B";
    int unit = 0;
    value /= 1024;
    // The unit index stops at 5 (" EB") so kUnits is never overrun. Example: 1587 bytes / 1024 =
    // 1.5498, which rounds to 1.55 and gives "1.55 KB".
    while (value >= 1024 && unit < 5) {
        value /= 1024;
        ++unit;
    }
    return FormatDouble(RoundToDecimals(value, 2)) + kUnits[unit];
}

WideText FormatDuration(uint64_t milliseconds) {
    double value = static_cast<double>(milliseconds);
    const char16_t* unit = u" 毫秒";
    struct Step {
        double divisor;
        double below;
        const char16_t* unit;
    };
    static const Step kSteps[] = {
        {1000, 60, u" 秒"}, {60, 60, u" 分"}, {60, 24, u" 小时"},
        {24, 30, u" 天"},   {30, 12, u" 月"}, {12, 0, u" 年"},
    };
    // Under 1000 ms the value stays in milliseconds. Otherwise each step divides and stops once
    // the value is below its limit; " 年" has limit 0 and ends the ladder. Example: 90000 ms / 1000
    // = 90 (not below 60), / 60 = 1.5, giving "1.5 分".
    if (value >= 1000) {
        for (const Step& step : kSteps) {
            value /= step.divisor;
            unit = step.unit;
            if (step.below == 0 || value < step.below) break;
        }
    }
    return FormatDouble(RoundToDecimals(value, 2)) + unit;
}

WideText ZeroPadNumber(int32_t value, int32_t width) {
    int digits = 1;
    if (value > 0) {
        digits = 0;
        for (int32_t v = value; v > 0; v /= 10) ++digits;
    }
    WideText text;
    // No padding when width does not exceed the digit count. Example: 7 at width 3 gives "007".
    if (width > digits) text.assign(static_cast<size_t>(width - digits), u'0');
    return text + WideText::number(value);
}

WideText TwoDigitDateField(int32_t value) {
    if (value < 0) return u"x";
    if (value < 10) return u"0" + WideText::number(value);
    return WideText::number(value);
}
