#pragma once
#include <cstdint>

#include "util/byte_buffer.h"
#include "util/containers.h"
#include "util/non_repeating_random.h"
#include "util/object_base.h"

// Many texts back to back in one text, with a start and a length per element: a long list costs one
// allocation instead of one per element. One thread at a time.
class rg_KorvaneWenBenShuZuLei : public Generated<rg_KorvaneWenBenShuZuLei> {
public:
    WideText PackedText;
    WideText CommonPrefix;  // put in front of every element that Get returns
    ByteBuffer Offsets;     // per element: int32 start, int32 length, little-endian
    int32_t NextStart = 0;
    int32_t LastLength = 0;
    // State for drawing elements at random without repetition; nothing draws from it yet.
    int32_t PickLast = -1;
    rg_KorvaneSuiJiShuBuChongFuLei PickOrder;
    int32_t PickCount = 0;
    IntSet PickedSet;

    // Empties the elements (storage released); a non-zero expected count reserves room. Keeps the prefix.
    void Clear(int32_t expectedCount = 0);
    void Append(const WideText& text);
    // Clear, empty the prefix, append every element in order.
    void AssignFrom(const TextArray& texts);
    // Element `index` with the prefix in front; an element past the end reads as empty.
    [[nodiscard]] WideText Get(int32_t index) const;
    [[nodiscard]] int32_t Count() const { return static_cast<int32_t>(Offsets.size() / 8); }

    // The object member makes equality one of identity.
    [[nodiscard]] bool equals(const ObjectBase& other) const override { return &other == this; }

    QUORELLA_OBJECT(rg_KorvaneWenBenShuZuLei, PackedText, CommonPrefix, Offsets, NextStart, LastLength,
                    PickLast, PickOrder, PickCount, PickedSet)
};
