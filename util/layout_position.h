#pragma once
#include <cstdint>

#include "util/object_base.h"

// The layout-position record of the input boxes, the page parser, the wrapped-text estimate and the
// colour chooser. Users read and write the members directly.
class rg_KorvaneWeiZhiLei : public Generated<rg_KorvaneWeiZhiLei> {
public:
    int32_t Linked = 1;  // a size change also moves the far corner (right = left + width - 1, ...)
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    int32_t Width = 0;   // cell width: the average character width in the input boxes
    int32_t Height = 0;  // cell height: the line height in the input boxes
    int32_t First = 0;
    int32_t Second = 0;
    int32_t Start = 0;  // the page parser: start of a match
    int32_t End = 0;    // the page parser: end of a match

    void CopyFrom(const rg_KorvaneWeiZhiLei& other) { *this = other; }

    QUORELLA_OBJECT(rg_KorvaneWeiZhiLei, Linked, Left, Top, Right, Bottom, Width, Height, First, Second,
                    Start, End)
};

// The pixel height the text needs when wrapped at `widthPx`: per "\r\n" line its ANSI byte count plus
// one, over the characters per row, rounded up. The record gives the character width and the line
// height (6 and 12 without one); at least one character per row, a character width of at least 1.
[[nodiscard]] int32_t EstimateWrappedTextHeight(const WideText& text, int32_t widthPx,
                                                const rg_KorvaneWeiZhiLei* layout = nullptr);
