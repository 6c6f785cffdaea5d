#pragma once
#include <cstdint>

#include "util/byte_buffer.h"

// Encoded image formats of rendered icons.
enum IconImageFormat : int32_t {
    IconFormatPng = 0,
    IconFormatBmp = 1,  // 24 bits per pixel, no alpha
    IconFormatTga = 2,  // 32 bits per pixel with 8 alpha bits
};

// The SVG drawing component: loads a document from bytes and renders it at a pixel size on a
// background colour into encoded image bytes. The background is a COLORREF; 0 means none
// (transparent), except that a BMP without background is drawn on opaque white. Any other format
// value encodes PNG.
class SvgDocument {
public:
    // False for empty bytes; a document that does not parse renders as nothing.
    bool load(const ByteBuffer& svg);
    [[nodiscard]] bool loaded() const { return !source_.empty(); }
    // Empty when nothing is loaded or the size is not positive.
    [[nodiscard]] ByteBuffer render(int width, int height, int32_t format, int32_t background) const;

private:
    ByteBuffer source_;
};
