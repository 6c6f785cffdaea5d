/*
 * Estimates the pixel height of wrapped text from a layout record's cell size. Rows are counted
 * per line by the ANSI byte length, so a character that converts to two bytes fills two cells.
 */
#include "util/layout_position.h"

#include <algorithm>
#include <cmath>

#include "util/text_codec.h"
#include "util/text_helpers.h"

int32_t EstimateWrappedTextHeight(const WideText& text, int32_t widthPx, const rg_KorvaneWeiZhiLei* layout) {
    if (text.empty()) return 0;
    const int32_t charWidth = std::max(layout ? layout->Width : 6, 1);
    const int32_t lineHeight = layout ? layout->Height : 12;
    const int32_t perRow = std::max(widthPx / charWidth, 1);
    auto rowsFor = [perRow](int64_t byteCount) {
        return std::max<int64_t>(
            1, static_cast<int64_t>(std::ceil(static_cast<double>(byteCount + 1) / perRow)));
    };
    TextArray lines;
    SplitText(text, lines, u"\r\n");
    int64_t rows = 0;
    for (const WideText& line : lines) rows += rowsFor(static_cast<int64_t>(ToAnsi(line).size()));
    // A trailing "\r\n" adds a row counted as two bytes; at 10 per row that is ceil(3 / 10) = 1.
    if (text.endsWith(u"\r\n")) rows += rowsFor(2);
    return static_cast<int32_t>(rows * lineHeight);
}
