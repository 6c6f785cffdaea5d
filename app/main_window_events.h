#pragma once
#include "util/wide_text.h"

// Removes the "1.2 " numbers that open a line or a tag's text; the blanks before them stay.
[[nodiscard]] WideText RemoveSubtitleNumbers(const WideText& html);
// The left edge of a popup that opens over a button: right edges aligned, never left of 0.
[[nodiscard]] int PopupLeftForButton(int buttonLeft, int buttonWidth, int popupWidth);
