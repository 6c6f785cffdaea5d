#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/drawing_surface.h"
#include "util/byte_buffer.h"
#include "util/containers.h"
#include "util/wide_text.h"

// The process-wide cache of measured text widths and heights, per font description text. Keyed by
// the description text only and by a 64-bit hash of the measured text, so two texts whose hashes
// collide share one entry (the first measured wins). Used on the UI thread only; never cleared.
struct TextMeasureCache {
    TextToIntMap fontIndex;
    std::vector<Int64ToIntMap> widths;
    std::vector<Int64ToIntMap> heights;
};
[[nodiscard]] TextMeasureCache& GlobalTextMeasureCache();

// Whose measured height is a control's line height; its first character stands in for empty lines.
inline const WideText TextMeasureSample = u"中aA国";

// S = S x 31 + i x b(i) over the bytes (i from 1, a 32-bit product), then the 31-bit buffer hash
// plus n x S, all wrapping.
[[nodiscard]] int64_t HashBytes64(const ByteBuffer& bytes);

// The extent of a text in the surface's selected font; what the cache asks on a miss.
using TextExtentQuery = std::function<plat::Size(const WideText&)>;

// An empty description is replaced in place by the default one. The surface must have the
// described font selected; the description only names the cache entry.
int32_t MeasureTextWidth(const TextExtentQuery& extent, const WideText& text, WideText& font);
int32_t MeasureTextWidth(const rg_painter& surface, const WideText& text, WideText& font);
int32_t MeasureTextHeight(const TextExtentQuery& extent, const WideText& text, const WideText& font);
int32_t MeasureTextHeight(const rg_painter& surface, const WideText& text, const WideText& font);

// Measures each line (the pieces of `textToSplit` at "\r\n" when it is not empty, else `lines`),
// appending to widths and heights; total is the sum of the heights plus the gap between lines.
// Returns the widest line's width.
int32_t MeasureTextLines(const TextExtentQuery& extent, WideText& font, TextArray& lines, IntArray& widths,
                         IntArray& heights, int32_t& total, int32_t gap, const WideText& textToSplit);
int32_t MeasureTextLines(const rg_painter& surface, WideText& font, TextArray& lines, IntArray& widths,
                         IntArray& heights, int32_t& total, int32_t gap, const WideText& textToSplit);
