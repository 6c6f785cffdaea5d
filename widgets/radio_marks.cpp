/*
 * Renders the four radio-mark looks from consecutive icon resources. It keeps them per side length
 * in one process-wide cache, which is filled four bitmaps at a time on the first request for a
 * side.
 */
#include "widgets/radio_marks.h"

#include "widgets/icon_pack.h"

namespace {

constexpr int32_t FirstMarkResource = 543;

plat::Bitmap renderMark(int32_t side, int32_t look) {
    return plat::Bitmap::decode(RenderResourceIcon(FirstMarkResource + look, side, side));
}

}  // namespace

RadioMarkCache& RadioMarkBitmaps() {
    static RadioMarkCache cache = [] {
        RadioMarkCache c;
        c.firstIndex.assign(RadioMarkTableSize, 0);
        return c;
    }();
    return cache;
}

plat::Bitmap RadioMark(int32_t side, RadioMarkLook look) {
    if (side < 1) return {};
    if (side >= RadioMarkTableSize) return renderMark(side, look);
    RadioMarkCache& cache = RadioMarkBitmaps();
    if (cache.firstIndex[side] == 0) {
        const auto first = static_cast<int32_t>(cache.bitmaps.size());
        for (int32_t i = 0; i < 4; ++i) cache.bitmaps.push_back(renderMark(side, i));
        cache.firstIndex[side] = first + 1;
    }
    // Example: the first side asked for gets slots 0 to 3 and firstIndex 1, so RadioChecked reads
    // slot 1 - 1 + 2 = 2.
    return cache.bitmaps[static_cast<size_t>(cache.firstIndex[side] - 1 + look)];
}
