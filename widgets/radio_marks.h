#pragma once
#include <cstdint>
#include <vector>

#include "platform/bitmap.h"
#include "util/containers.h"

// The round radio marks, rendered from the SVG resources 543 to 546 once per side length and kept
// for the whole process. `firstIndex` (one entry per side below RadioMarkTableSize) holds the list
// position of a side's second bitmap, so that 0 means "not rendered yet".
struct RadioMarkCache {
    IntArray firstIndex;
    std::vector<plat::Bitmap> bitmaps;
};
constexpr int32_t RadioMarkTableSize = 1000;
[[nodiscard]] RadioMarkCache& RadioMarkBitmaps();

enum RadioMarkLook : int32_t {
    RadioUnchecked = 0,
    RadioUncheckedHover = 1,
    RadioChecked = 2,
    RadioCheckedHover = 3,
};

// The mark of a side in pixels; sides of RadioMarkTableSize or more are rendered each time
// without caching, sides below 1 give an empty bitmap.
[[nodiscard]] plat::Bitmap RadioMark(int32_t side, RadioMarkLook look);
