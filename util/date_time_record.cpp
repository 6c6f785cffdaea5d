/*
 * Holds a date-time as six separate fields, filled from an OLE date value and rendered by
 * substituting them into DefaultDatePattern.
 */
#include "util/date_time_record.h"

#include <algorithm>
#include <cmath>

#include "util/date_time.h"
#include "util/formatting.h"
#include "util/globals.h"

void rg_KorvaneRiJiShiJianLei::SetFromOleDate(double date) {
    // Every field is reset first, so NaN or a failed split leaves all six at -1.
    year = month = day = hour = minute = second = -1;
    if (std::isnan(date)) return;
    date = std::clamp(date, -657434.0, 2958465.0);
    // The calendar day is the whole part (negative dates count days backwards), the time of day
    // the fraction's magnitude.
    double whole = std::trunc(date);
    // Rounded to whole seconds here, and only the whole day goes to SplitDateTime, so its
    // millisecond rounding cannot shift the date; a fraction of 0.99999999 rolls over to 00:00:00
    // of the next day.
    int64_t secondsOfDay = std::llround(std::fabs(date - whole) * 86400.0);
    if (secondsOfDay >= 86400) {
        secondsOfDay -= 86400;
        whole += 1;
    }
    DateTimeFields f;
    if (!SplitDateTime(whole, f)) return;
    year = f.year;
    month = f.month;
    day = f.day;
    hour = static_cast<int32_t>(secondsOfDay / 3600);
    minute = static_cast<int32_t>(secondsOfDay / 60 % 60);
    second = static_cast<int32_t>(secondsOfDay % 60);
}

WideText rg_KorvaneRiJiShiJianLei::Format() const {
    WideText result = DefaultDatePattern;
    result.replaceText(u"[年]", TwoDigitDateField(year));
    result.replaceText(u"[月]", TwoDigitDateField(month));
    result.replaceText(u"[日]", TwoDigitDateField(day));
    result.replaceText(u"[时]", TwoDigitDateField(hour));
    result.replaceText(u"[分]", TwoDigitDateField(minute));
    result.replaceText(u"[秒]", TwoDigitDateField(second));
    return result;
}
