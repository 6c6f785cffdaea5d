#pragma once
#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// memchr for UTF-16 code units: the first index at or after `from` that holds `unit`, or npos.
// Long texts (whole articles) are scanned eight code units at a time.
[[nodiscard]] inline size_t FindCodeUnit(std::u16string_view text, char16_t unit, size_t from = 0) {
    const char16_t* data = text.data();
    const size_t size = text.size();
    size_t i = from;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(unit));
    for (; i + 8 <= size; i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(chunk, wanted));
        if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
    }
#endif
    for (; i < size; ++i) {
        if (data[i] == unit) return i;
    }
    return std::u16string_view::npos;
}

// The first occurrence of `needle` at or after `from`, or npos; found through its first code unit,
// so it is quick when that code unit is rare in the text ("<" in an answer, "\n" in an article).
[[nodiscard]] inline size_t FindText(std::u16string_view text, std::u16string_view needle, size_t from = 0) {
    if (needle.empty()) return from <= text.size() ? from : std::u16string_view::npos;
    for (size_t i = FindCodeUnit(text, needle[0], from); i != std::u16string_view::npos;
         i = FindCodeUnit(text, needle[0], i + 1)) {
        if (text.substr(i, needle.size()) == needle) return i;
    }
    return std::u16string_view::npos;
}
