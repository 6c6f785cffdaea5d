/*
 * Drives a segmented date and time entry. FindDateTimeSegment cuts the text at the separators
 * around a caret, and setBounds gives the segment its range from the separator's index.
 * EditDateTimeText turns one key into a select, move, step or typed-digit edit through the
 * SegmentedText interface, which TextWithSelection implements in memory.
 */
#include "widgets/date_time_entry.h"

#include <algorithm>

#include "util/date_time.h"
#include "util/formatting.h"

// A negative count selects to the end; a count past the end is clipped, so a 10-unit text with
// select(12, 3) gets start 10, length 0.
void TextWithSelection::select(int from, int count) {
    const int size = value.length();
    start = std::clamp(from, 0, size);
    length = count < 0 ? size - start : std::clamp(count, 0, size - start);
}

void TextWithSelection::replaceSelection(const WideText& replacement) {
    value = value.left(start) + replacement + value.mid(start + length);
    start += replacement.length();
    length = 0;
}

namespace {

// Returns the hit of the first separator in list order, not the nearest one. Date separators come
// first, so a caret in the month stops at its slash, while in the day (no slash after it) the
// space is found.
int firstOf(const WideText& text, int from, std::initializer_list<const char16_t*> separators) {
    for (const char16_t* s : separators) {
        const int at = text.indexOf(s, from);
        if (at >= 0) return at;
    }
    return -1;
}

int lastOf(const WideText& text, int at, std::initializer_list<const char16_t*> separators) {
    if (at < 0) return -1;
    for (const char16_t* s : separators) {
        const int found = text.lastIndexOf(s, at);
        if (found >= 0) return found;
    }
    return -1;
}

// Segments are told apart by their separator's fixed index. A text with "/" or "-", or with no
// ":", is read as "yyyy/mm/dd hh:mm:ss", so separators at 4, 7, 10, 13 and 16 open month, day,
// hour, minute and second. Otherwise it is read as "hh:mm:ss" with colons at 2 and 5. An unknown
// index leaves the range 0..0.
void setBounds(DateTimeSegment& segment, const WideText& text, int currentYear) {
    const bool date = text.contains(u"/") || text.contains(u"-") || !text.contains(u":");
    segment.digits = 2;
    segment.minimum = 0;
    segment.maximum = 0;
    if (date) {
        switch (segment.separator) {
            case -1:
                segment.minimum = 1990;
                segment.maximum = currentYear;
                segment.digits = 4;
                segment.isYear = true;
                break;
            case 4:
                segment.minimum = 1;
                segment.maximum = 12;
                break;
            case 7:
                segment.minimum = 1;
                segment.maximum = 31;
                break;
            case 10:
                segment.maximum = 23;
                break;
            case 13:
            case 16:
                segment.maximum = 59;
                break;
            default:
                break;
        }
    } else if (segment.separator == -1) {
        segment.maximum = 23;
    } else if (segment.separator == 2 || segment.separator == 5) {
        segment.maximum = 59;
    }
}

void selectSegment(SegmentedText& target, const DateTimeSegment& segment, int32_t& typedDigits) {
    target.select(segment.start, segment.length < 0 ? -1 : segment.length);
    target.scrollCaret();
    typedDigits = 0;
}

}  // namespace

// Example: "2024/05/06 12:30:00" with caret 6 finds "/" at 7 as the end and "/" at 4 as the
// separator, giving start 5, length 2, range 1..12. Caret 0 gives separator -1, the four-digit
// year.
DateTimeSegment FindDateTimeSegment(const WideText& text, int caret, int currentYear) {
    DateTimeSegment segment;
    const int at = firstOf(text, std::max(caret, 0), {u"/", u"-", u" ", u":"});
    segment.end = at >= 0 ? at : text.length();
    segment.separator = lastOf(text, segment.end - 1, {u":", u" ", u"-", u"/"});
    segment.start = segment.separator + 1;
    segment.length = segment.end - segment.separator - 1;
    setBounds(segment, text, currentYear);
    return segment;
}

int EditDateTimeText(SegmentedText& target, int key, int32_t& typedDigits, int currentYear) {
    const WideText text = target.text();
    const int caret = target.selectionStart();
    const DateTimeSegment segment = FindDateTimeSegment(text, caret, currentYear);
    switch (key) {
        case -1:
            selectSegment(target, segment, typedDigits);
            return 0;
        // Searching from the separator itself finds it as the end, so the segment before it is
        // selected; on the first segment nothing moves.
        case 37:
            if (segment.separator != -1)
                selectSegment(target, FindDateTimeSegment(text, segment.separator, currentYear), typedDigits);
            return 1;
        case 39:
            if (segment.end != text.length())
                selectSegment(target, FindDateTimeSegment(text, segment.end + 1, currentYear), typedDigits);
            return 1;
        // Wraps at the bounds: month 12 up gives 1, month 1 down gives 0 and so 12, and year 1990
        // down gives currentYear.
        case 38:
        case 40: {
            int value = text.mid(segment.start, segment.length).toInt() + (key == 38 ? 1 : -1);
            if (value > segment.maximum) value = segment.minimum;
            if (value < segment.minimum) value = segment.maximum;
            target.select(segment.start, segment.length);
            target.replaceSelection(ZeroPadNumber(value, segment.digits));
            target.select(segment.start, segment.digits);
            typedDigits = 0;
            return 1;
        }
        default:
            break;
    }
    if (key < 48 || key > 57) return 1;
    const int digit = key - 48;
    // The first digit stands alone; the next is appended to what the segment holds. In a month,
    // "1" writes "01", then "2" gives 1*10+2 = 12. A "5" after "01" gives 15, out of range, so
    // "05" is written and counting restarts from it. A year takes any value.
    const int value = typedDigits > 0 ? text.mid(segment.start, segment.length).toInt() * 10 + digit : digit;
    if ((value >= segment.minimum && value <= segment.maximum) || segment.isYear) {
        target.replaceSelection(ZeroPadNumber(value, segment.digits));
    } else {
        typedDigits = 0;
        target.replaceSelection(ZeroPadNumber(digit, 2));
    }
    // Reselects from the first caret so the next digit replaces the segment again; after `digits`
    // digits the count wraps to 0.
    target.select(caret, segment.digits);
    if (++typedDigits >= segment.digits) typedDigits = 0;
    return 1;
}

int CurrentLocalYear() {
    return GetDateTimePart(kPartYear, NowAsDateTime());
}
