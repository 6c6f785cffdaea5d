#pragma once
#include <cstdint>

#include "util/wide_text.h"

// Rebuilds `text` line by line ("\r\n", "\r" or "\n" end a line; a break at the very end adds no
// empty line).
//   joinMode 0: every line kept, joined by "\r\n"; 1: lines blank after trimming dropped, the rest
//            joined by "\r\n"; other values: blank lines dropped, joined by "\r\n\r\n".
//   trimMode 0: lines unchanged; 1 start, 2 end, 3 both ends trimmed (TrimText blanks).
// A line is wrapped in prefix and suffix unless includePatterns ("|"-separated) is given and the
// line contains none of them, or excludePatterns is given and it contains one (ASCII case
// ignored), or it is blank (only code units up to 32 and U+3000) and decorateBlankLines is clear.
void RewrapLines(WideText& text, int32_t joinMode, int32_t trimMode = 0, const WideText& prefix = {},
                 const WideText& suffix = {}, bool decorateBlankLines = false,
                 const WideText& includePatterns = {}, const WideText& excludePatterns = {});

// The first line that still has content once trimmed and stripped of its HTML tags, returned in
// that stripped form; the empty text when there is none. Unless keepLine is set, that line is taken
// out of `text`: from its first non-blank code unit through its line break (or the end of the text),
// and the text's line breaks become "\r\n". Blanks before the line stay.
WideText TakeFirstNonEmptyLine(WideText& text, bool keepLine = false);
