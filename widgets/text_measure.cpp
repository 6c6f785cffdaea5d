/*
 * Measures text through a process-wide cache. Each font description gets an index into parallel
 * width and height tables, and each text gets a 64-bit hash key. A miss asks the extent query once
 * and stores both the width and the height. The painter overloads only wrap the surface in a
 * query, and MeasureTextLines measures each line through the same cache and sums the heights.
 */
#include "widgets/text_measure.h"

#include "util/text_helpers.h"
#include "widgets/font_description.h"

TextMeasureCache& GlobalTextMeasureCache() {
    static TextMeasureCache cache;
    return cache;
}

int64_t HashBytes64(const ByteBuffer& bytes) {
    uint64_t s = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The index counts from 1 and the product is taken in 32 bits, then sign-extended into the
        // 64-bit sum.
        const auto product = static_cast<int32_t>(static_cast<uint32_t>(i + 1) * bytes[i]);
        s = s * 31 + static_cast<uint64_t>(static_cast<int64_t>(product));
    }
    // For empty bytes s stays 0, so the result is the buffer's own hash; for a single byte 2 it is
    // that hash plus 1 x 2.
    const auto h = static_cast<uint64_t>(static_cast<int64_t>(bytes.hash31()));
    return static_cast<int64_t>(h + static_cast<uint64_t>(bytes.size()) * s);
}

namespace {

TextExtentQuery surfaceQuery(const rg_painter& surface) {
    // The lambda keeps a reference to the surface, so a query must not outlive it; each use in
    // this file ends within the call.
    return [&surface](const WideText& text) { return surface.textExtent(text); };
}

// A new description gets the next index and an empty width table and height table, which keeps the
// three containers in step.
int fontIndexOf(TextMeasureCache& cache, const WideText& font) {
    const auto it = cache.fontIndex.find(font);
    if (it != cache.fontIndex.end()) return it->second;
    const int index = static_cast<int>(cache.widths.size());
    cache.widths.emplace_back();
    cache.heights.emplace_back();
    cache.fontIndex.emplace(font, index);
    return index;
}

// The width (wantWidth) or height of a text, asking the surface on a miss and keeping both values.
int32_t measure(const TextExtentQuery& extent, const WideText& text, const WideText& font, bool wantWidth) {
    TextMeasureCache& cache = GlobalTextMeasureCache();
    const int index = fontIndexOf(cache, font);
    const int64_t key = HashBytes64(ByteBuffer(std::u16string_view(text)));
    // The font has already chosen the index; the key is the hash of the text's UTF-16 bytes.
    Int64ToIntMap& table = wantWidth ? cache.widths[index] : cache.heights[index];
    const auto it = table.find(key);
    if (it != table.end()) return it->second;
    const plat::Size size = extent(text);
    // Both tables are filled on a miss, so a width lookup after a height lookup of the same text,
    // or the reverse, finds its value without asking the surface.
    cache.widths[index][key] = size.width;
    cache.heights[index][key] = size.height;
    return wantWidth ? size.width : size.height;
}

}  // namespace

int32_t MeasureTextWidth(const TextExtentQuery& extent, const WideText& text, WideText& font) {
    // Written back through the reference, so the caller's description names the entry actually
    // used.
    if (font.isEmpty()) font = DefaultFontDescription;
    return measure(extent, text, font, true);
}

int32_t MeasureTextWidth(const rg_painter& surface, const WideText& text, WideText& font) {
    return MeasureTextWidth(surfaceQuery(surface), text, font);
}

int32_t MeasureTextHeight(const TextExtentQuery& extent, const WideText& text, const WideText& font) {
    // Unlike the width functions, an empty description is used as given and names an entry of its
    // own.
    return measure(extent, text, font, false);
}

int32_t MeasureTextHeight(const rg_painter& surface, const WideText& text, const WideText& font) {
    return MeasureTextHeight(surfaceQuery(surface), text, font);
}

int32_t MeasureTextLines(const TextExtentQuery& extent, WideText& font, TextArray& lines, IntArray& widths,
                         IntArray& heights, int32_t& total, int32_t gap, const WideText& textToSplit) {
    // With an empty text, `lines` is measured as given; otherwise SplitText fills it first.
    if (!textToSplit.isEmpty()) SplitText(textToSplit, lines, u"\r\n", false, false);
    total = 0;
    int32_t widest = 0;
    for (int i = 0; i < lines.count(); ++i) {
        // An empty line is measured as the sample's first character, so it still takes a line's
        // height.
        const WideText line = lines[i].isEmpty() ? TextMeasureSample.left(1) : lines[i];
        const int32_t width = MeasureTextWidth(extent, line, font);
        const int32_t height = MeasureTextHeight(extent, line, font);
        // The results are appended, so callers that measure again must clear the arrays first.
        widths.add(width);
        heights.add(height);
        widest = std::max(widest, width);
        // Every line but the first adds the gap: three lines of 16 px with gap 2 give 16 + 18 + 18
        // = 52.
        total += height + (i > 0 ? gap : 0);
    }
    return widest;
}

int32_t MeasureTextLines(const rg_painter& surface, WideText& font, TextArray& lines, IntArray& widths,
                         IntArray& heights, int32_t& total, int32_t gap, const WideText& textToSplit) {
    return MeasureTextLines(surfaceQuery(surface), font, lines, widths, heights, total, gap, textToSplit);
}
