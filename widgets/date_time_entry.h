#pragma once
#include <cstdint>

#include "util/wide_text.h"

// The text and selection the date and time entry works on: the combo box's edit part, or a plain
// model of one in tests.
class SegmentedText {
public:
    virtual ~SegmentedText() = default;
    [[nodiscard]] virtual int selectionStart() const = 0;
    [[nodiscard]] virtual WideText text() const = 0;
    virtual void select(int start, int length) = 0;
    virtual void replaceSelection(const WideText& replacement) = 0;
    virtual void scrollCaret() = 0;
};

// A text with a selection in memory.
class TextWithSelection : public SegmentedText {
public:
    WideText value;
    int start = 0;
    int length = 0;

    [[nodiscard]] int selectionStart() const override { return start; }
    [[nodiscard]] WideText text() const override { return value; }
    void select(int from, int count) override;
    void replaceSelection(const WideText& replacement) override;
    void scrollCaret() override {}
};

// Where a segment lies and what it may hold.
struct DateTimeSegment {
    int separator = -1;  // index of the separator before it, -1 for the first segment
    int start = 0;
    int length = 0;
    int end = 0;  // index of the separator after it, or the text's length
    int minimum = 0;
    int maximum = 0;
    int digits = 2;
    bool isYear = false;
};

// The segment at position `caret` of a "yyyy/mm/dd hh:mm:ss" or "hh:mm:ss" text; the year's upper
// bound is `currentYear`.
[[nodiscard]] DateTimeSegment FindDateTimeSegment(const WideText& text, int caret, int currentYear);

// One key of the segmented entry: -1 selects the caret's segment, 37/39 move to the previous or
// next segment, 38/40 step the value with wrap-around, 48..57 type a digit over the segment.
// `typedDigits` counts the digits typed into the segment so far. 0 for -1, else 1.
int EditDateTimeText(SegmentedText& target, int key, int32_t& typedDigits, int currentYear);

// The local year now: the year segment's upper bound.
[[nodiscard]] int CurrentLocalYear();
