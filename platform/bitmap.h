#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/geometry.h"
#include "util/byte_buffer.h"
#include "util/wide_text.h"

namespace plat {

// A 32-bit image with straight (not premultiplied) alpha. Copies are cheap and independent.
class Bitmap {
public:
    Bitmap();
    Bitmap(int width, int height, ColourRef fill = 0xFFFFFF);
    Bitmap(const Bitmap& other);
    Bitmap& operator=(const Bitmap& other);
    Bitmap(Bitmap&&) noexcept;
    Bitmap& operator=(Bitmap&&) noexcept;
    ~Bitmap();

    // PNG, BMP, TGA, JPEG or GIF (first frame); empty when the bytes are none of these.
    [[nodiscard]] static Bitmap decode(const ByteBuffer& bytes);
    [[nodiscard]] static Bitmap fromFile(const WideText& path);

    [[nodiscard]] bool empty() const;
    [[nodiscard]] int width() const;
    [[nodiscard]] int height() const;
    [[nodiscard]] bool hasAlpha() const;  // some pixel is not fully opaque

    // 0xAARRGGBB; outside the image 0.
    [[nodiscard]] uint32_t pixel(int x, int y) const;
    void setPixel(int x, int y, uint32_t argb);
    // The colour part of a pixel as COLORREF.
    [[nodiscard]] ColourRef colourAt(int x, int y) const;

    // Clockwise by 90, 180 or 270 degrees; other angles give an unchanged copy.
    [[nodiscard]] Bitmap rotated(int degrees) const;
    [[nodiscard]] Bitmap scaled(int width, int height) const;

    enum class Format {
        Png,
        Bmp,    // 32 bits per pixel with alpha
        Bmp24,  // 24 bits per pixel, alpha dropped
        Tga,
    };
    [[nodiscard]] ByteBuffer encode(Format format) const;
    bool saveFile(const WideText& path) const;  // format from the extension

    // For the platform's own files: the QImage behind the bitmap.
    [[nodiscard]] const void* nativeImage() const;
    [[nodiscard]] void* nativeImage();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Renders an SVG document at width x height on a background colour, or onto fully transparent
// pixels without one; empty when it does not parse.
[[nodiscard]] Bitmap RenderSvg(const ByteBuffer& svg, int width, int height,
                               std::optional<ColourRef> background);

}  // namespace plat
