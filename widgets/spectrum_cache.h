#pragma once
#include <cstdint>
#include <map>

#include "platform/bitmap.h"

// The colour chooser's rendered grids by window size (MakeLong(width, height)), shared by every
// opening for the life of the process. Only plain grids are stored: the enlarged hovered cell is
// drawn over a grid after it was taken from or put into the cache.
using SpectrumGridMap = std::map<int32_t, plat::Bitmap>;
[[nodiscard]] SpectrumGridMap& SpectrumBitmapCache();
