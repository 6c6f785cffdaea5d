#include "widgets/date_time_entry.h"

#include <gtest/gtest.h>

#include "util/text_codec.h"

namespace {

constexpr int Year = 2026;

struct Step {
    int key;
    const char16_t* text;  // the whole text afterwards
    int start;             // the selection afterwards
    int length;
};

// Runs the keys from a caret position (each row checks the state after its key).
void run(const char16_t* initial, int caret, const std::vector<Step>& steps) {
    TextWithSelection edit;
    edit.value = initial;
    edit.start = caret;
    int32_t typed = 0;
    for (const Step& step : steps) {
        const int result = EditDateTimeText(edit, step.key, typed, Year);
        EXPECT_EQ(result, step.key == -1 ? 0 : 1);
        EXPECT_EQ(edit.value, WideText(step.text)) << ToUtf8(initial) << " key " << step.key;
        EXPECT_EQ(edit.start, step.start) << ToUtf8(initial) << " key " << step.key;
        EXPECT_EQ(edit.length, step.length) << ToUtf8(initial) << " key " << step.key;
    }
}

}  // namespace

// A click selects the caret's segment; the arrows step it with wrap-around at its own bounds.
TEST(DateTimeEntry, ArrowsStepTheSegmentWithWrapAround) {
    run(u"2024/05/06 12:30:00", 6, {{-1, u"2024/05/06 12:30:00", 5, 2}, {38, u"2024/06/06 12:30:00", 5, 2}});
    run(u"2024/12/06 12:30:00", 5, {{38, u"2024/01/06 12:30:00", 5, 2}, {40, u"2024/12/06 12:30:00", 5, 2}});
    run(u"2024/05/01 12:30:00", 9, {{40, u"2024/05/31 12:30:00", 8, 2}, {38, u"2024/05/01 12:30:00", 8, 2}});
    run(u"2024/05/01 23:59:59", 11, {{38, u"2024/05/01 00:59:59", 11, 2}});
    run(u"2024/05/01 23:59:59", 14, {{38, u"2024/05/01 23:00:59", 14, 2}});
    run(u"2024/05/01 23:59:59", 18, {{38, u"2024/05/01 23:59:00", 17, 2}});
    run(u"1990-05-01", 0, {{40, u"2026-05-01", 0, 4}, {38, u"1990-05-01", 0, 4}});
    run(u"09:15:00", 0, {{38, u"10:15:00", 0, 2}});
    run(u"23:15:00", 1, {{38, u"00:15:00", 0, 2}});
    run(u"09:59:00", 3, {{38, u"09:00:00", 3, 2}});
}

// Left and right move between segments; the first has no left, the last no right.
TEST(DateTimeEntry, LeftAndRightMoveBetweenSegments) {
    run(u"2024/05/06 12:30:00", 0,
        {{37, u"2024/05/06 12:30:00", 0, 0},
         {-1, u"2024/05/06 12:30:00", 0, 4},
         {39, u"2024/05/06 12:30:00", 5, 2},
         {39, u"2024/05/06 12:30:00", 8, 2},
         {39, u"2024/05/06 12:30:00", 11, 2},
         {39, u"2024/05/06 12:30:00", 14, 2},
         {39, u"2024/05/06 12:30:00", 17, 2},
         {39, u"2024/05/06 12:30:00", 17, 2},
         {37, u"2024/05/06 12:30:00", 14, 2},
         {37, u"2024/05/06 12:30:00", 11, 2}});
}

// Digits overwrite the segment; a number out of range starts anew with the last digit; years are
// not held to their bounds while typing; other keys do nothing.
TEST(DateTimeEntry, DigitsOverwriteTheSegment) {
    run(u"2024/05/06 12:30:00", 5,
        {{-1, u"2024/05/06 12:30:00", 5, 2},
         {48 + 1, u"2024/01/06 12:30:00", 5, 2},
         {48 + 2, u"2024/12/06 12:30:00", 5, 2}});
    run(u"2024/05/06 12:30:00", 5,
        {{-1, u"2024/05/06 12:30:00", 5, 2},
         {48 + 3, u"2024/03/06 12:30:00", 5, 2},
         {48 + 5, u"2024/05/06 12:30:00", 5, 2}});
    run(u"2024/05/06 12:30:00", 0,
        {{-1, u"2024/05/06 12:30:00", 0, 4},
         {48 + 2, u"0002/05/06 12:30:00", 0, 4},
         {48 + 0, u"0020/05/06 12:30:00", 0, 4},
         {48 + 2, u"0202/05/06 12:30:00", 0, 4},
         {48 + 5, u"2025/05/06 12:30:00", 0, 4},
         {48 + 9, u"0009/05/06 12:30:00", 0, 4},
         {65, u"0009/05/06 12:30:00", 0, 4},
         {96 + 1, u"0009/05/06 12:30:00", 0, 4}});
}

TEST(DateTimeEntry, SegmentBoundsFollowTheTextKind) {
    struct Case {
        const char16_t* text;
        int caret;
        int start, length, minimum, maximum, digits;
    };
    const Case cases[] = {
        {u"2024/05/06 12:30:00", 2, 0, 4, 1990, Year, 4},
        {u"2024-05-06", 9, 8, 2, 1, 31, 2},
        {u"2024/05/06 12:30:00", 12, 11, 2, 0, 23, 2},
        {u"12:30:00", 4, 3, 2, 0, 59, 2},
        {u"12:30:00:11", 10, 9, 2, 0, 0, 2},
        {u"", 0, 0, 0, 1990, Year, 4},
    };
    for (const Case& c : cases) {
        const DateTimeSegment s = FindDateTimeSegment(c.text, c.caret, Year);
        EXPECT_EQ(s.start, c.start) << ToUtf8(c.text);
        EXPECT_EQ(s.length, c.length) << ToUtf8(c.text);
        EXPECT_EQ(s.minimum, c.minimum) << ToUtf8(c.text);
        EXPECT_EQ(s.maximum, c.maximum) << ToUtf8(c.text);
        EXPECT_EQ(s.digits, c.digits) << ToUtf8(c.text);
    }
}
