#pragma once
#include <cstdint>

#include "util/byte_buffer.h"
#include "util/containers.h"
#include "util/wide_text.h"

// Cutting, joining, trimming and replacing texts. No state between calls; any thread.

// Blank for TrimText: code units 0..32, 160 (no-break space) and U+3000. The base trim of WideText
// does not count 160.
[[nodiscard]] inline bool IsTrimBlank(char16_t c) {
    return c <= 32 || c == 160 || c == 0x3000;
}

// Mode 0 both ends, 1 start only, 2 end only, 3 every blank anywhere; other modes change nothing.
void TrimText(WideText& text, int mode);
[[nodiscard]] WideText TrimmedCopy(const WideText& text, int mode);

// Removes the first (last) code unit when it equals `c`. 1 when one was removed and the text is
// still non-empty, else 0.
int StripLeadingChar(WideText& text, char16_t c);
int StripTrailingChar(WideText& text, char16_t c);
// Removes the first two code units when the prefix is empty or equals them.
void StripTwoCharPrefix(WideText& text, const WideText& prefix);

// The text between two markers. `position` is the search start on entry and, on return, the index
// just after the end marker, or -2 when nothing was found. A negative start offset and a positive end
// offset widen the cut. `positions`, when given, receives the start marker's index on success.
// Backward: the end marker is found first, then the nearest start marker that ends at least one code
// unit before it.
[[nodiscard]] WideText TextBetween(const WideText& source, const WideText& startMarker,
                                   const WideText& endMarker, int32_t& position, bool backward = false,
                                   bool ignoreCase = false, int startOffset = 0, int endOffset = 0,
                                   IntArray* positions = nullptr);

// Every non-empty piece between the markers, in order, matching the markers without ASCII case.
// `position` (omitted: 0) is advanced like TextBetween's and ends at -2; a negative one returns at once.
// `positions` is emptied first. With keepMarkers each piece is stored with its markers around it.
// Pumps the calling thread's messages while it works. An empty start marker collects nothing: it would
// find the same piece for ever.
void CollectTextsBetween(TextArray& out, const WideText& text, const WideText& startMarker,
                         const WideText& endMarker, int32_t* position = nullptr, int startOffset = 0,
                         int endOffset = 0, IntArray* positions = nullptr, bool keepMarkers = false);

// Fills `out` (cleared first) with the pieces between separators and returns their count. Trimming is
// the base trim; dropping removes pieces that are empty or, untrimmed, blank only. An empty text gives
// no piece; an empty separator stores the whole text as the one piece.
int SplitText(const WideText& text, TextArray& out, const WideText& separator, bool trimPieces = false,
              bool dropEmptyPieces = false);
// As SplitText, every code unit of `separators` separating.
int SplitTextAtAnyChar(const WideText& text, TextArray& out, const WideText& separators,
                       bool trimPieces = false, bool dropEmptyPieces = false);

// Joins the elements. With separatorBeforeEvery the separator goes between every two elements, empty
// ones included; without it only between non-empty parts. A non-empty `separatorChoices` picks each
// element's separator at random. Prefix and suffix wrap every element, empty ones too.
[[nodiscard]] WideText JoinTexts(const TextArray& items, const WideText& separator, bool separatorBeforeEvery,
                                 bool fileTitlesOnly = false, const TextArray& separatorChoices = {},
                                 const WideText& prefix = {}, const WideText& suffix = {});

// A copy with `search` replaced from `start` on, at most `count` times (below 0: all; 0: none).
[[nodiscard]] WideText Replaced(const WideText& text, const WideText& search, const WideText& replacement,
                                int start = 0, int count = -1, bool ignoreCase = false);

// 1 when some code unit of `text` is in `charSet`, else 0. The set comes first.
[[nodiscard]] int ContainsAnyChar(const WideText& charSet, const WideText& text);
// `length` bytes from `start` (fewer when the buffer ends); empty for a start outside or a negative length.
[[nodiscard]] ByteBuffer MiddleBytes(const ByteBuffer& buffer, int start, int length);
[[nodiscard]] WideText BoolToDigit(bool value);
// The single code unit 30 that stands for "\r\n" inside stored text values.
[[nodiscard]] WideText RecordSeparatorText();
