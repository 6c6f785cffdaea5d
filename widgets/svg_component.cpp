/*
 * Stores SVG bytes and turns them into encoded images on request. load only keeps a copy, and each
 * render call draws the stored bytes afresh at the requested size. Where needed, it flattens the
 * drawing onto a background before encoding it as BMP, TGA or PNG.
 */
#include "widgets/svg_component.h"

#include "platform/bitmap.h"

bool SvgDocument::load(const ByteBuffer& svg) {
    // Cleared first, so a failed load also drops the earlier document.
    source_.clear();
    if (svg.empty()) return false;
    source_ = svg;
    return true;
}

ByteBuffer SvgDocument::render(int width, int height, int32_t format, int32_t background) const {
    // Nothing loaded, or a width or height of 0 or below, gives empty bytes.
    if (source_.empty() || width <= 0 || height <= 0) return {};
    plat::Bitmap drawing = plat::RenderSvg(source_, width, height, std::nullopt);
    // An empty bitmap from the renderer also gives empty bytes.
    if (drawing.empty()) return {};
    // Without a background the drawing keeps its alpha, except in a BMP, which has none: white then.
    if (background != 0 || format == IconFormatBmp) {
        // The background is a COLORREF (0x00BBGGRR): take its channels by name so that white stays white.
        const plat::ColourRef back = background != 0 ? static_cast<plat::ColourRef>(background) : 0xFFFFFFu;
        const int backRed = plat::RedOf(back), backGreen = plat::GreenOf(back), backBlue = plat::BlueOf(back);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint32_t argb = drawing.pixel(x, y);
                const int a = (argb >> 24) & 0xFF;
                const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
                // Each channel is blended over the background with rounding. Example: red 200 at
                // alpha 128 over white gives (200 x 128 + 255 x 127 + 127) / 255 = 227.
                const uint32_t red = (r * a + backRed * (255 - a) + 127) / 255;
                const uint32_t green = (g * a + backGreen * (255 - a) + 127) / 255;
                const uint32_t blue = (b * a + backBlue * (255 - a) + 127) / 255;
                // Every flattened pixel is opaque, so no transparency reaches the encoder.
                drawing.setPixel(x, y, 0xFF000000u | red << 16 | green << 8 | blue);
            }
        }
    }
    switch (format) {
        case IconFormatBmp:
            return drawing.encode(plat::Bitmap::Format::Bmp24);
        case IconFormatTga:
            return drawing.encode(plat::Bitmap::Format::Tga);
        default:
            return drawing.encode(plat::Bitmap::Format::Png);
    }
}
