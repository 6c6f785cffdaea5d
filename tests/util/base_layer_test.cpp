#include <gtest/gtest.h>

#include "util/wide_text.h"

// Ordering is by code unit and a proper prefix sorts first.
TEST(WideText, OrdinalComparison) {
    EXPECT_LT(WideText(u"ab").compare(u"abc"), 0);
    EXPECT_GT(WideText(u"b").compare(u"abc"), 0);
    EXPECT_LT(WideText(u"Z").compare(u"a"), 0);
}
