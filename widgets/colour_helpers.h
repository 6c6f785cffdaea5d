#pragma once
#include <cstdint>

#include "util/containers.h"
#include "util/wide_text.h"

// Colour conversions between COLORREF (0x00BBGGRR), hue/saturation/luminance on the 0..240 scale of
// the Windows colour dialog and hexadecimal texts. The arithmetic, truncations included, decides
// the colours the chooser shows and owners store.

// Hue (below 240), saturation and luminance, each 0..240.
[[nodiscard]] IntArray ColourToHsl(int32_t colour);
// A hue of 240 or more (or -40 or less) gives the grey of the luminance.
[[nodiscard]] int32_t HslToColour(double hue, double saturation, double luminance);
// A colour for text on a background of the given hue, saturation and luminance.
[[nodiscard]] int32_t ContrastingColour(int32_t hue, int32_t saturation, int32_t luminance);
// "#RRGGBB" in upper case; -1 gives the empty text.
[[nodiscard]] WideText FormatHtmlColour(int32_t colour);
// Hexadecimal digits in the order red, green, blue, after a "#" or the last six characters.
[[nodiscard]] int32_t ParseHtmlColour(const WideText& text);
[[nodiscard]] int32_t MakeLong(int32_t low, int32_t high);
