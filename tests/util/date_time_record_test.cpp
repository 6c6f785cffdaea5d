#include "util/date_time_record.h"

#include <gtest/gtest.h>

// OLE dates become six fields (clamped to the representable years, rounded to the second) and the
// default pattern writes year, month and day with two digits at least and "x" when unset.
TEST(DateTimeRecord, FillsFieldsFromOleDateAndFormats) {
    struct Case {
        double date;
        int year, month, day, hour, minute, second;
        const char16_t* formatted;
    };
    const Case cases[] = {
        {45720.5, 2025, 3, 4, 12, 0, 0, u"20250304"},
        {0.0, 1899, 12, 30, 0, 0, 0, u"18991230"},
        {-1.25, 1899, 12, 29, 6, 0, 0, u"18991229"},
        {3000000.0, 9999, 12, 31, 0, 0, 0, u"99991231"},
        {-700000.0, 100, 1, 1, 0, 0, 0, u"1000101"},
        {45720.0 + 59.6 / 86400.0, 2025, 3, 4, 0, 1, 0, u"20250304"},
        {45720.0 + 86399.7 / 86400.0, 2025, 3, 5, 0, 0, 0, u"20250305"},
    };
    for (const auto& c : cases) {
        rg_KorvaneRiJiShiJianLei r;
        r.SetFromOleDate(c.date);
        EXPECT_EQ(r.year, c.year) << c.date;
        EXPECT_EQ(r.month, c.month) << c.date;
        EXPECT_EQ(r.day, c.day) << c.date;
        EXPECT_EQ(r.hour, c.hour) << c.date;
        EXPECT_EQ(r.minute, c.minute) << c.date;
        EXPECT_EQ(r.second, c.second) << c.date;
        EXPECT_EQ(r.Format(), WideText(c.formatted)) << c.date;
    }
}

TEST(DateTimeRecord, UnsetFieldsFormatAsX) {
    rg_KorvaneRiJiShiJianLei r;
    EXPECT_EQ(r.Format(), WideText(u"xxx"));
    r.year = 2024;
    r.month = 11;
    EXPECT_EQ(r.Format(), WideText(u"202411x"));
    r.day = 5;
    EXPECT_EQ(r.Format(), WideText(u"20241105"));
    rg_KorvaneRiJiShiJianLei copy(r);
    EXPECT_TRUE(copy == r);
}
