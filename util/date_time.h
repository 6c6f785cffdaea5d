#pragma once
#include <cstdint>

// A date-time value as the program exchanges it: days since 1899-12-30 in local time,
// the time of day as the fraction.
using DateTimeValue = double;

[[nodiscard]] DateTimeValue NowAsDateTime();
// Whole seconds since 1970-01-01 00:00 UTC, taking the local time-zone bias into account.
[[nodiscard]] int64_t DateTimeToUnixSeconds(DateTimeValue value);
[[nodiscard]] int64_t DateTimeToUnixMillis(DateTimeValue value);
// The local date-time value of a Unix time in milliseconds.
[[nodiscard]] DateTimeValue UnixMillisToDateTime(int64_t unixMillis);

enum DateTimePart : int32_t {
    kPartYear = 0,
    kPartQuarter = 1,
    kPartMonth = 2,
    kPartDay = 4,
    kPartHour = 5,
    kPartMinute = 6,
    kPartSecond = 7,
    kPartWeekday = 8,  // Sunday = 1
};
// -1 when the value cannot be converted or the part is unknown.
[[nodiscard]] int32_t GetDateTimePart(int32_t part, DateTimeValue value);

// The broken-down fields of a date-time value; false when it is out of the representable range.
struct DateTimeFields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0, weekday = 0;
};
bool SplitDateTime(DateTimeValue value, DateTimeFields& fields);
[[nodiscard]] DateTimeValue MakeDateTime(int year, int month, int day, int hour = 0, int minute = 0,
                                         int second = 0, int millisecond = 0);
