#pragma once
#include "util/wide_text.h"

// The text rules of the article's editing buttons and boxes.

// Removes the "1.2 " numbers that open a line or a tag's text; the blanks before them stay.
[[nodiscard]] WideText RemoveSubtitleNumbers(const WideText& html);

// What replaces the selection [start, end) of `text` when the keyword `keyword` is chosen: with no
// selection, full-width commas separate it from its neighbours unless one is there already (a
// placeholder such as "[主标题]" goes in bare).
[[nodiscard]] WideText KeywordInsertion(const WideText& text, int start, int end, const WideText& keyword);
