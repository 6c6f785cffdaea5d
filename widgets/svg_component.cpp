#include "widgets/svg_component.h"

#include <stb_image_write.h>

#include <vector>

#include "platform/svg_raster.h"

namespace {

void appendBytes(void* context, void* data, int size) {
    static_cast<ByteBuffer*>(context)->append(data, static_cast<size_t>(size));
}

}  // namespace

bool SvgDocument::load(const ByteBuffer& svg) {
    source_.clear();
    if (svg.empty()) return false;
    source_ = svg;
    return true;
}

ByteBuffer SvgDocument::render(int width, int height, int32_t format, int32_t background) const {
    if (source_.empty() || width <= 0 || height <= 0) return {};
    const plat::Bitmap drawing = plat::RenderSvgOnTransparent(source_, width, height);
    if (drawing.empty()) return {};
    // The background is a COLORREF (0x00BBGGRR): take its channels by name so that white stays white.
    const bool opaque = background != 0 || format == IconFormatBmp;
    const uint32_t back = background != 0 ? static_cast<uint32_t>(background) : 0xFFFFFFu;
    const int backRed = back & 0xFF, backGreen = (back >> 8) & 0xFF, backBlue = (back >> 16) & 0xFF;

    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t argb = drawing.pixel(x, y);
            int a = (argb >> 24) & 0xFF, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
            if (opaque) {
                r = (r * a + backRed * (255 - a) + 127) / 255;
                g = (g * a + backGreen * (255 - a) + 127) / 255;
                b = (b * a + backBlue * (255 - a) + 127) / 255;
                a = 255;
            }
            uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<uint8_t>(r);
            p[1] = static_cast<uint8_t>(g);
            p[2] = static_cast<uint8_t>(b);
            p[3] = static_cast<uint8_t>(a);
        }
    }
    return EncodeRgbaPixels(rgba.data(), width, height, format);
}

ByteBuffer EncodeRgbaPixels(const uint8_t* rgba, int width, int height, int32_t format) {
    ByteBuffer out;
    if (format == IconFormatBmp) {
        std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
        for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
            rgb[i * 3] = rgba[i * 4];
            rgb[i * 3 + 1] = rgba[i * 4 + 1];
            rgb[i * 3 + 2] = rgba[i * 4 + 2];
        }
        stbi_write_bmp_to_func(appendBytes, &out, width, height, 3, rgb.data());
    } else if (format == IconFormatTga) {
        stbi_write_tga_to_func(appendBytes, &out, width, height, 4, rgba);
    } else {
        stbi_write_png_to_func(appendBytes, &out, width, height, 4, rgba, width * 4);
    }
    return out;
}
