#pragma once
#include <cstdint>

#include "util/object_base.h"

// A control's rectangle as the virtual container records it. Unset fields hold the markers below.
class rg_KorvaneZuJianWeiZhiLei : public Generated<rg_KorvaneZuJianWeiZhiLei> {
public:
    static constexpr int32_t UnsetPosition = static_cast<int32_t>(0x80000000u);
    static constexpr int32_t UnsetSize = -1;

    int32_t x = UnsetPosition;
    int32_t y = UnsetPosition;
    int32_t width = UnsetSize;
    int32_t height = UnsetSize;
    QUORELLA_OBJECT(rg_KorvaneZuJianWeiZhiLei, x, y, width, height)

    rg_KorvaneZuJianWeiZhiLei() = default;
    rg_KorvaneZuJianWeiZhiLei(int32_t left, int32_t top, int32_t w, int32_t h)
        : x(left), y(top), width(w), height(h) {}
};
