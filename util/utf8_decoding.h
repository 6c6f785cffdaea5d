#pragma once
#include <cstddef>
#include <cstdint>

// Decodes the UTF-8 sequence that starts with the non-ASCII byte s[i] into one or two UTF-16 code
// units at `o`, moving both on. A sequence that is cut, overlong, a surrogate or beyond U+10FFFF
// gives U+FFFD for the bytes read. Shared by the text codec and the answer converter's one pass.
inline void DecodeUtf8Sequence(const unsigned char* s, size_t n, size_t& i, char16_t*& o) {
    const unsigned char b = s[i];
    if ((b & 0xF0) == 0xE0 && i + 2 < n && (s[i + 1] & 0xC0) == 0x80 && (s[i + 2] & 0xC0) == 0x80) {
        // Three bytes, the shape of CJK text: decoded directly when valid.
        const uint32_t c = ((b & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
        if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
            *o++ = static_cast<char16_t>(c);
            i += 3;
            return;
        }
    }
    uint32_t c;
    size_t extra;
    uint32_t minimum;
    if ((b & 0xE0) == 0xC0) {
        c = b & 0x1F, extra = 1, minimum = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        c = b & 0x0F, extra = 2, minimum = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        c = b & 0x07, extra = 3, minimum = 0x10000;
    } else {
        *o++ = u'\xFFFD';
        ++i;
        return;
    }
    size_t j = 1;
    for (; j <= extra && i + j < n && (s[i + j] & 0xC0) == 0x80; ++j) c = (c << 6) | (s[i + j] & 0x3F);
    i += j;
    if (j != extra + 1 || c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        *o++ = u'\xFFFD';
    } else if (c >= 0x10000) {
        c -= 0x10000;
        *o++ = static_cast<char16_t>(0xD800 + (c >> 10));
        *o++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
        *o++ = static_cast<char16_t>(c);
    }
}
