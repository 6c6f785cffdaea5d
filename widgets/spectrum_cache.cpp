/*
 * A function-local static map, built on first call and kept until exit.
 */
#include "widgets/spectrum_cache.h"

SpectrumGridMap& SpectrumBitmapCache() {
    static SpectrumGridMap cache;
    return cache;
}
