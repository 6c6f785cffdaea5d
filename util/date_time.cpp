/*
 * Converts between OLE-style date values (days since 1899-12-30 in local time, with the time of
 * day as the fraction) and calendar fields or Unix time. SplitDateTime and MakeDateTime do the
 * calendar arithmetic through the two civil-day helpers, which count days from 1970-01-01. The
 * Unix conversions add the local time zone, through localtime_r in one direction and mktime in the
 * other. DateTimeToUnixMillis splits the value into fields, rebuilds them as wall-clock
 * milliseconds read as if UTC, and then lets localWallToUnixMillis apply the zone and daylight
 * saving.
 */
#include "util/date_time.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace {

constexpr double kMinOleDate = -657434.0;      // 100-01-01
constexpr double kMaxOleDate = 2958465.99999;  // 9999-12-31 23:59:59
// Days from 1970-01-01 to 1899-12-30.
constexpr int64_t kOleEpochDays = -25569;

// Howard Hinnant's days_from_civil and civil_from_days.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March so that the leap day falls last; January and February belong to
    // the previous year, so 2000-02-10 is computed as the twelfth month of 1999.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    // Floor division, so days before 0000-03-01 fall in a negative era and doe stays in 0..146096.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

// Local wall-clock milliseconds since 1970 (as if UTC) -> true Unix milliseconds.
int64_t localWallToUnixMillis(int64_t wallMillis) {
    // Both steps use floor division: -1 ms becomes second -1 with 999 millis, and second -1
    // becomes day -1 with 86399 seconds into it.
    const int64_t seconds = wallMillis >= 0 ? wallMillis / 1000 : (wallMillis - 999) / 1000;
    const int64_t millis = wallMillis - seconds * 1000;
    int y, m, d;
    const int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    civilFromDays(days, y, m, d);
    const int64_t secOfDay = seconds - days * 86400;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    tm.tm_hour = static_cast<int>(secOfDay / 3600);
    tm.tm_min = static_cast<int>(secOfDay / 60 % 60);
    tm.tm_sec = static_cast<int>(secOfDay % 60);
    // A value of -1 lets mktime decide whether daylight saving applies at that wall time.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    return static_cast<int64_t>(t) * 1000 + millis;
}

}  // namespace

bool SplitDateTime(DateTimeValue value, DateTimeFields& f) {
    if (!std::isfinite(value) || value < kMinOleDate || value > kMaxOleDate) return false;
    // Negative values count days backwards but the fraction forwards, as the OLE date does.
    const double whole = std::trunc(value);
    const double fraction = std::fabs(value - whole);
    int64_t days = static_cast<int64_t>(whole);
    // Rounded to whole milliseconds; a fraction that rounds up to a full day moves to 00:00 of the
    // next day, so 0.9999999999 gives day 1 at 0 ms.
    int64_t millisOfDay = std::llround(fraction * 86400000.0);
    if (millisOfDay >= 86400000) {
        millisOfDay -= 86400000;
        ++days;
    }
    const int64_t unixDays = days + kOleEpochDays;
    civilFromDays(unixDays, f.year, f.month, f.day);
    f.hour = static_cast<int>(millisOfDay / 3600000);
    f.minute = static_cast<int>(millisOfDay / 60000 % 60);
    f.second = static_cast<int>(millisOfDay / 1000 % 60);
    f.millisecond = static_cast<int>(millisOfDay % 1000);
    // unixDays % 7 may be negative, and the +7 keeps the sum non-negative; day 0 gives (0+7+4)%7+1
    // = 5, which is Thursday when Sunday is 1, and day -1 gives 4.
    f.weekday = static_cast<int>(((unixDays % 7) + 7 + 4) % 7) + 1;  // 1970-01-01 was a Thursday
    return true;
}

DateTimeValue MakeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    const int64_t days =
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kOleEpochDays;
    const double fraction =
        (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + millisecond) / 86400000.0;
    // Mirrors SplitDateTime: before the epoch the day counts backwards but the time forwards, so
    // 1899-12-29 06:00 gives -1 - 0.25 = -1.25.
    return days >= 0 ? days + fraction : days - fraction;
}

DateTimeValue NowAsDateTime() {
    using namespace std::chrono;
    const int64_t ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return UnixMillisToDateTime(ms);
}

DateTimeValue UnixMillisToDateTime(int64_t unixMillis) {
    const std::time_t t =
        static_cast<std::time_t>(unixMillis >= 0 ? unixMillis / 1000 : (unixMillis - 999) / 1000);
    std::tm tm{};
    localtime_r(&t, &tm);
    const int ms = static_cast<int>(unixMillis - static_cast<int64_t>(t) * 1000);
    return MakeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
}

int64_t DateTimeToUnixMillis(DateTimeValue value) {
    DateTimeFields f;
    // A value that cannot be converted gives 0, the same result as 1970-01-01 00:00 UTC.
    if (!SplitDateTime(value, f)) return 0;
    const int64_t days = daysFromCivil(f.year, static_cast<unsigned>(f.month), static_cast<unsigned>(f.day));
    const int64_t wall =
        days * 86400000 + f.hour * 3600000LL + f.minute * 60000LL + f.second * 1000LL + f.millisecond;
    return localWallToUnixMillis(wall);
}

int64_t DateTimeToUnixSeconds(DateTimeValue value) {
    const int64_t ms = DateTimeToUnixMillis(value);
    // Floors rather than truncating, so -1 ms gives -1 s.
    return ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
}

int32_t GetDateTimePart(int32_t part, DateTimeValue value) {
    DateTimeFields f;
    if (!SplitDateTime(value, f)) return -1;
    switch (part) {
        case kPartYear:
            return f.year;
        case kPartQuarter:
            // Months 1-3 give 1, months 4-6 give 2, and so on.
            return (f.month - 1) / 3 + 1;
        case kPartMonth:
            return f.month;
        case kPartDay:
            return f.day;
        case kPartHour:
            return f.hour;
        case kPartMinute:
            return f.minute;
        case kPartSecond:
            return f.second;
        case kPartWeekday:
            return f.weekday;
        // Part value 3 has no case and lands here with -1.
        default:
            return -1;
    }
}
