/*
 * Renders the deterministic offline picture: a hash of the engine name and the request text seeds
 * every colour and shape, so equal inputs give equal PNG bytes. RenderOfflinePicture sizes the
 * canvas with OfflinePictureSize and paints a vertical gradient from two hash-derived colours. It
 * then scatters six discs driven by a linear congruential sequence, draws a dark box with the word
 * in white on top, and encodes the RGB buffer as PNG through stb_image_write. The backend's
 * generate refuses blank text before rendering and reports an empty encoding as a failure.
 */
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "server/offline_backend.h"

namespace {

// Folds each UTF-16 unit in as two bytes, low then high, so both halves of every unit change the
// hash. The seed parameter lets one hash seed the next, which is how RenderOfflinePicture chains
// the engine name into the text.
uint64_t Fnv1a(const WideText& text, uint64_t hash = 1469598103934665603ull) {
    for (char16_t unit : text) {
        hash = (hash ^ (unit & 0xFF)) * 1099511628211ull;
        hash = (hash ^ (unit >> 8)) * 1099511628211ull;
    }
    return hash;
}

struct Rgb {
    uint8_t r, g, b;
};

// Each channel takes 7 bits from its own byte of `bits` plus 40, so it lies in 40..167; for
// example, a low byte of 0xFF gives r = 40 + 0x7F = 167.
Rgb ColourFrom(uint64_t bits) {
    // Mid-range channels keep the white lettering readable on every picture.
    return {static_cast<uint8_t>(40 + (bits & 0x7F)), static_cast<uint8_t>(40 + ((bits >> 8) & 0x7F)),
            static_cast<uint8_t>(40 + ((bits >> 16) & 0x7F))};
}

// 5 x 7 glyphs of the word drawn on every offline picture.
const std::array<std::array<uint8_t, 7>, 6> Glyphs = {{
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},  // O
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10},  // F
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F},  // L
    {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E},  // I
    {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11},  // N
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F},  // E
}};
// Indexes into Glyphs in drawing order, so a repeated index draws the same glyph twice.
const int Word[] = {0, 1, 1, 2, 3, 4, 5};  // OFFLINE

// Packed RGB buffer, three bytes per pixel, row after row; it starts zeroed (black) until painted.
class Canvas {
public:
    Canvas(int width, int height)
        : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height * 3) {}

    // Coordinates outside the canvas are dropped, so discs and boxes may reach past the edges and
    // their callers need no bounds checks.
    void set(int x, int y, Rgb c) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
        uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 3];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }

    void gradient(Rgb top, Rgb bottom) {
        for (int y = 0; y < height_; ++y) {
            // t runs from 0 on the top row to 1 on the bottom row; a one-row canvas takes the top
            // colour so nothing is divided by zero. The channel differences are ints, so a bottom
            // channel darker than the top still gives a value between the two.
            const double t = height_ > 1 ? static_cast<double>(y) / (height_ - 1) : 0;
            const Rgb c{static_cast<uint8_t>(top.r + (bottom.r - top.r) * t),
                        static_cast<uint8_t>(top.g + (bottom.g - top.g) * t),
                        static_cast<uint8_t>(top.b + (bottom.b - top.b) * t)};
            for (int x = 0; x < width_; ++x) set(x, y, c);
        }
    }

    // Scans the bounding square and keeps the points whose squared distance is within radius
    // squared, edge included.
    void disc(int cx, int cy, int radius, Rgb c) {
        for (int y = cy - radius; y <= cy + radius; ++y) {
            for (int x = cx - radius; x <= cx + radius; ++x) {
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) set(x, y, c);
            }
        }
    }

    void rect(int left, int top, int w, int h, Rgb c) {
        for (int y = top; y < top + h; ++y) {
            for (int x = left; x < left + w; ++x) set(x, y, c);
        }
    }

    // Each glyph takes 6 cells (5 columns plus a blank one), so glyph i starts at column 6*i, and
    // bit 0x10 is its leftmost column. Each lit cell becomes a scale-by-scale square.
    void word(int left, int top, int scale, Rgb c) {
        for (size_t i = 0; i < std::size(Word); ++i) {
            const auto& glyph = Glyphs[Word[i]];
            for (int row = 0; row < 7; ++row) {
                for (int col = 0; col < 5; ++col) {
                    if (glyph[row] & (0x10 >> col)) {
                        rect(left + (static_cast<int>(i) * 6 + col) * scale, top + row * scale, scale, scale,
                             c);
                    }
                }
            }
        }
    }

    // Rows are written with a stride of width*3, and the callback appends each chunk the encoder
    // emits to `out`. If encoding fails, `out` stays empty, which generate reports.
    [[nodiscard]] ByteBuffer png() const {
        ByteBuffer out;
        stbi_write_png_to_func(
            [](void* context, void* data, int size) {
                static_cast<ByteBuffer*>(context)->append(data, static_cast<size_t>(size));
            },
            &out, width_, height_, 3, pixels_.data(), width_ * 3);
        return out;
    }

private:
    int width_;
    int height_;
    std::vector<uint8_t> pixels_;
};

}  // namespace

void OfflinePictureSize(const PictureRequestFields& fields, int& width, int& height) {
    // The long side follows the pixel option within a range that keeps rendering cheap.
    const int longSide = fields.maxPixels > 0 ? std::clamp(fields.maxPixels, 256, 1024) : 512;
    // Only indices 0..4 name a ratio; any other index falls back to 1:1. For example, maxPixels
    // 2000 clamps to 1024, and 9:16 then gives height 1024 and width 1024*9/16 = 576. The short
    // side is truncated by integer division.
    static const int Ratios[5][2] = {{1, 1}, {9, 16}, {16, 9}, {3, 4}, {4, 3}};
    const int* ratio = Ratios[fields.aspectRatio >= 0 && fields.aspectRatio < 5 ? fields.aspectRatio : 0];
    if (ratio[0] >= ratio[1]) {
        width = longSide;
        height = longSide * ratio[1] / ratio[0];
    } else {
        height = longSide;
        width = longSide * ratio[0] / ratio[1];
    }
}

ByteBuffer RenderOfflinePicture(const PictureRequestFields& fields) {
    int width = 0;
    int height = 0;
    OfflinePictureSize(fields, width, height);
    // The engine name's hash seeds the text's hash, so the same text gives a different picture
    // under a different engine.
    const uint64_t hash = Fnv1a(fields.text, Fnv1a(fields.engineName));
    Canvas canvas(width, height);
    canvas.gradient(ColourFrom(hash), ColourFrom(hash >> 24));
    uint64_t bits = hash;
    for (int i = 0; i < 6; ++i) {
        // Each step advances the 64-bit sequence, and the centre, radius and colour are taken from
        // different bit ranges of the new state.
        bits = bits * 6364136223846793005ull + 1442695040888963407ull;
        const int cx = static_cast<int>((bits >> 16) % static_cast<uint64_t>(width));
        const int cy = static_cast<int>((bits >> 32) % static_cast<uint64_t>(height));
        // The radius is 8 plus a value below max(9, shorter side / 5); a 512x512 canvas gives
        // modulus 102, so radii run from 8 to 109.
        const int radius =
            8 +
            static_cast<int>((bits >> 48) % static_cast<uint64_t>(std::max(9, std::min(width, height) / 5)));
        canvas.disc(cx, cy, radius, ColourFrom(bits >> 8));
    }
    // The scale is at least 2; a width of 512 gives 8, and so a word 328 pixels wide.
    const int scale = std::max(2, width / 60);
    // 41 columns: the last glyph starts at column 36 and spans 5.
    const int wordWidth = 41 * scale;
    const int left = (width - wordWidth) / 2;
    const int top = (height - 7 * scale) / 2;
    // The backing box reaches two cells past the word on every side, hence a height of 7 + 2 + 2 =
    // 11 cells.
    canvas.rect(left - 2 * scale, top - 2 * scale, wordWidth + 4 * scale, 11 * scale, Rgb{20, 20, 20});
    canvas.word(left, top, scale, Rgb{255, 255, 255});
    return canvas.png();
}

PictureOutcome OfflinePictureBackend::generate(const PictureJob& job) {
    PictureOutcome outcome;
    // Whitespace-only text is refused before any rendering.
    if (job.fields.text.trimmed().isEmpty()) {
        outcome.message = u"配图失败：没有可以配图的文字";
        return outcome;
    }
    outcome.bytes = RenderOfflinePicture(job.fields);
    if (outcome.bytes.empty()) outcome.message = u"配图失败：离线图片生成失败";
    return outcome;
}
