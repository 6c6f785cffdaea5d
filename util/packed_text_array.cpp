/*
 * Append writes each text onto PackedText and records its start and length as two int32s in
 * Offsets; Get reads that pair back and cuts the element out.
 */
#include "util/packed_text_array.h"

#include <algorithm>

void rg_KorvaneWenBenShuZuLei::Clear(int32_t expectedCount) {
    NextStart = 0;
    // Swapping with empty objects releases the storage, which clear would keep.
    ByteBuffer().swap(Offsets);
    WideText().swap(PackedText);
    if (expectedCount > 0) {
        // Reserves one 8-byte offset entry and a guess of 16 characters per expected element.
        Offsets.reserve(static_cast<size_t>(expectedCount) * 8);
        PackedText.reserve(static_cast<size_t>(expectedCount) * 16);
    }
    PickLast = -1;
    // Resets the random-pick state along with the elements.
    PickOrder = rg_KorvaneSuiJiShuBuChongFuLei();
    PickedSet.clear();
}

void rg_KorvaneWenBenShuZuLei::Append(const WideText& text) {
    Offsets.appendInt32(NextStart);
    Offsets.appendInt32(text.length());
    PackedText += text;
    NextStart += text.length();
    LastLength = text.length();
}

void rg_KorvaneWenBenShuZuLei::AssignFrom(const TextArray& texts) {
    Clear(texts.count());
    CommonPrefix.clear();
    for (const WideText& text : texts) Append(text);
}

WideText rg_KorvaneWenBenShuZuLei::Get(int32_t index) const {
    // A value that lies past the end of the offsets reads as 0.
    auto readInt32 = [this](int64_t at) -> int32_t {
        if (at < 0 || at + 4 > static_cast<int64_t>(Offsets.size())) return 0;
        const uint8_t* b = Offsets.data() + at;
        return static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 |
                                    uint32_t{b[3]} << 24);
    };
    // Index 2 reads bytes 16 to 23. A negative or past-the-end index reads start 0 and length 0,
    // so the result is just the prefix.
    const int64_t at = static_cast<int64_t>(index) * 8;
    const int32_t start = readInt32(at);
    const int32_t length = readInt32(at + 4);
    WideText element = length > 0 ? PackedText.mid(start, length) : WideText();
    return CommonPrefix.empty() ? element : CommonPrefix + element;
}
