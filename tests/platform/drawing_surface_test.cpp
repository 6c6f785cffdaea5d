/*
 * Checks the drawing surface and the bitmap layer: the pixel coverage of rectangles, lines, text
 * and keyed or scaled bitmaps, how a surface's buffer relates to its window on screen and to
 * resizes, and Bitmap decoding, rotation and SVG rendering. Each surface test draws, then reads
 * pixels back through capture(), either one at a time or as a row string from row(). The fixture
 * gives every test a cleared white 20 x 20 surface on a 100 x 100 form, so untouched pixels read
 * as '.'.
 */
#include "platform/drawing_surface.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "platform/deferred_paint.h"
#include "platform/window.h"

using plat::Bitmap;
using plat::ColourRef;
using plat::DrawingSurface;

namespace {

// ColourRef keeps red in its low byte, so 0x0000FF reads back from colourAt as red. pixel() and
// setPixel use ARGB, where the same red is 0xFFFF0000, as the SVG tests show.
constexpr ColourRef Red = 0x0000FF;
constexpr ColourRef Blue = 0xFF0000;
constexpr ColourRef White = 0xFFFFFF;

struct SurfaceFixture : ::testing::Test {
    plat::Window form = plat::Window::createForm(100, 100, nullptr);
    DrawingSurface surface;
    void SetUp() override {
        // Style 0 leaves out plat::style::Visible, unlike the surfaces made further down, so these
        // checks read the buffer through surface.capture().
        ASSERT_TRUE(surface.create(form, 0, 0, 20, 20, 101, 0, nullptr));
        surface.setBackground(White);
        // clear fills with the background set just before it, which makes every pixel not drawn
        // afterwards equal White.
        surface.clear();
    }
    void TearDown() override { form.destroy(); }
    // Each call captures the whole surface for a single pixel, and row() makes one such call per
    // column.
    ColourRef at(int x, int y) { return surface.capture().colourAt(x, y); }
    // One character per pixel: R red, B blue, . background, ? anything else.
    std::string row(int y, int width) {
        std::string s;
        for (int x = 0; x < width; ++x) {
            const ColourRef c = at(x, y);
            // Anything other than the three colours prints '?', so anti-aliased or blended pixels
            // make the expected strings fail.
            s += c == Red ? 'R' : c == Blue ? 'B' : c == White ? '.' : '?';
        }
        return s;
    }
};

}  // namespace

// GDI coverage: the outline covers l..r-1 and t..b-1; the brush fills inside it.
TEST_F(SurfaceFixture, RectangleCoversLeftToRightMinusOne) {
    surface.setPen(Red);
    surface.setBrush(Blue);
    // With rectangle(0, 0, 10, 10), the outline takes columns and rows 0 and 9, the brush fills
    // 1..8, and column 10 and row 10 stay white.
    surface.rectangle(0, 0, 10, 10);
    EXPECT_EQ(row(0, 12), "RRRRRRRRRR..");
    for (int y = 1; y <= 8; ++y) EXPECT_EQ(row(y, 12), "RBBBBBBBBR..") << y;
    EXPECT_EQ(row(9, 12), "RRRRRRRRRR..");
    EXPECT_EQ(row(10, 12), "............");
}

TEST_F(SurfaceFixture, RectangleWithoutPenOrBrush) {
    struct Case {
        bool pen, brush;
        std::vector<std::string> rows;  // rows 0..4 of rectangle(0, 0, 4, 4), 5 columns
    };
    // With no pen, the fill of (0, 0, 4, 4) covers only 0..2. With no brush, the outline encloses
    // white pixels.
    const Case cases[] = {
        {false, true, {"BBB..", "BBB..", "BBB..", ".....", "....."}},  // GDI: one pixel smaller
        {true, false, {"RRRR.", "R..R.", "R..R.", "RRRR.", "....."}},
    };
    for (const Case& c : cases) {
        surface.clear();
        // The pen is switched off through PenStyle::None, while the brush has its own setNullBrush
        // call.
        surface.setPen(Red, 1, c.pen ? plat::PenStyle::Solid : plat::PenStyle::None);
        if (c.brush)
            surface.setBrush(Blue);
        else
            surface.setNullBrush();
        surface.rectangle(0, 0, 4, 4);
        for (int y = 0; y < 5; ++y) EXPECT_EQ(row(y, 5), c.rows[y]) << c.pen << c.brush << " row " << y;
    }
}

// A line leaves out its end pixel, in every direction.
TEST_F(SurfaceFixture, LineOmitsItsEndPixel) {
    struct Case {
        int x1, y1, x2, y2;
        std::vector<plat::Point> on, off;
    };
    // The cases cover left-to-right, right-to-left, vertical and diagonal lines. The zero-length
    // line at (2, 2) paints nothing at all.
    const Case cases[] = {
        {0, 0, 5, 0, {{0, 0}, {4, 0}}, {{5, 0}}},
        {5, 2, 0, 2, {{5, 2}, {1, 2}}, {{0, 2}}},
        {3, 0, 3, 4, {{3, 0}, {3, 3}}, {{3, 4}}},
        {0, 0, 4, 4, {{0, 0}, {3, 3}}, {{4, 4}}},
        {2, 2, 2, 2, {}, {{2, 2}}},
    };
    surface.setPen(Red);
    for (const Case& c : cases) {
        surface.clear();
        surface.line(c.x1, c.y1, c.x2, c.y2);
        for (auto p : c.on)
            EXPECT_EQ(at(p.x, p.y), Red) << c.x1 << "," << c.y1 << " at " << p.x << "," << p.y;
        for (auto p : c.off)
            EXPECT_EQ(at(p.x, p.y), White) << c.x1 << "," << c.y1 << " at " << p.x << "," << p.y;
    }
    surface.clear();
    // After the point checks, the whole row confirms that x 0..4 are red and that nothing is
    // painted past the end pixel at x 5 or 6.
    surface.line(0, 0, 5, 0);
    EXPECT_EQ(row(0, 7), "RRRRR..");
}

// The point given is the top-left corner of the text cell: moving it moves the ink by the same
// amount, and the ink stays inside the cell that textExtent reports.
TEST_F(SurfaceFixture, TextIsPlacedByItsTopLeftCorner) {
    plat::FontSpec font;
    font.pixelHeight = 12;
    surface.setFont(font);
    surface.setTextColour(0x000000);
    const plat::Size extent = surface.textExtent(u"Wg");
    EXPECT_GT(extent.width, 5);
    EXPECT_GE(extent.height, 12);
    // inkBox starts from an inverted box, so the first non-white pixel sets all four sides. Right
    // and bottom are exclusive (px + 1). With no ink, left stays 1000 and right stays -1, which
    // the ASSERT_LT below catches.
    const auto inkBox = [&](int x, int y) {
        surface.clear();
        surface.textOut(x, y, u"Wg");
        plat::Rect box{1000, 1000, -1, -1};
        const Bitmap shot = surface.capture();
        for (int py = 0; py < shot.height(); ++py)
            for (int px = 0; px < shot.width(); ++px)
                if (shot.colourAt(px, py) != White) {
                    box.left = std::min(box.left, px);
                    box.top = std::min(box.top, py);
                    box.right = std::max(box.right, px + 1);
                    box.bottom = std::max(box.bottom, py + 1);
                }
        return box;
    };
    const plat::Rect at0 = inkBox(0, 0);
    const plat::Rect at32 = inkBox(3, 2);
    ASSERT_LT(at0.left, at0.right);
    // Moving the start point by (3, 2) must move the ink by exactly (3, 2), with no rounding or
    // baseline shift.
    EXPECT_EQ(at32.left, at0.left + 3);
    EXPECT_EQ(at32.top, at0.top + 2);
    EXPECT_GE(at0.top, 0);
    EXPECT_LE(at0.bottom, extent.height);
    // The ink may reach one pixel past the reported width, but never below the reported height.
    EXPECT_LE(at0.right, extent.width + 1);
}

// Pixels of the colour key are left out; other pixels are copied.
TEST_F(SurfaceFixture, BitmapWithColourKey) {
    Bitmap bitmap(3, 1, Blue);
    bitmap.setPixel(1, 0, 0xFFFF00FF);  // magenta, the key
    // The middle pixel matches key 0xFF00FF and is skipped, so columns 2 and 4 turn blue and
    // column 3 stays white.
    surface.drawBitmap(bitmap, 2, 2, 0xFF00FF);
    EXPECT_EQ(row(2, 6), "..B.B.");
    // Without a key, the magenta pixel is copied like any other.
    surface.drawBitmap(bitmap, 2, 3);
    EXPECT_EQ(at(3, 3), 0xFF00FFu);
    // The size 4 x 2 stretches the 1 x 1 red bitmap over x 0..3 on rows 5 and 6.
    surface.drawBitmap(Bitmap(1, 1, Red), 0, 5, 4, 2);  // scaled
    EXPECT_EQ(row(5, 6), "RRRR..");
    EXPECT_EQ(row(6, 6), "RRRR..");
}

TEST_F(SurfaceFixture, CopyToShowsTheSameFrame) {
    DrawingSurface visible;
    // The shown surface sits at y 30, below the hidden one, so the two do not overlap on the form.
    ASSERT_TRUE(visible.create(form, 0, 30, 20, 20, 103, plat::style::Visible, nullptr));
    surface.setPen(Red);
    surface.setBrush(Blue);
    surface.rectangle(1, 1, 6, 6);
    // copyTo must reproduce the full 20 x 20 frame, compared pixel by pixel.
    surface.copyTo(visible);
    const Bitmap a = surface.capture(), b = visible.capture();
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(a.pixel(x, y), b.pixel(x, y)) << x << "," << y;
}

// On screen a window shows its buffer; where a bitmap copied in as it is left see-through pixels, the
// background shows through them.
TEST_F(SurfaceFixture, ScreenShowsTheBufferAndTheBackgroundThroughIt) {
    DrawingSurface visible;
    ASSERT_TRUE(visible.create(form, 0, 30, 20, 20, 103, plat::style::Visible, nullptr));
    // The background (blue) and the buffer contents (red) differ, so the window capture shows
    // which of the two is visible at each point.
    visible.setBackground(Blue);
    visible.fillRect(0, 0, 20, 20, Red);
    EXPECT_EQ(visible.window().capture().colourAt(3, 3), Red);
    Bitmap seeThrough(20, 20, Red);
    seeThrough.setPixel(3, 3, 0x00000000);
    // drawCaptured takes the bitmap as it is, including the alpha-0 pixel at (3, 3). There the
    // window shows the blue background instead of red.
    visible.drawCaptured(seeThrough);
    const Bitmap shown = visible.window().capture();
    EXPECT_EQ(shown.colourAt(3, 3), Blue);
    EXPECT_EQ(shown.colourAt(5, 5), Red);
    // Cleared, the buffer is whole again.
    visible.clear();
    // After clear, (3, 3) holds the blue background in the buffer itself.
    EXPECT_EQ(visible.window().capture().colourAt(3, 3), Blue);
}

TEST_F(SurfaceFixture, BufferFollowsTheWindowSize) {
    // Resizing the window also resizes the surface's size() to the new 30 x 12.
    surface.window().moveSize(plat::KeepPosition, plat::KeepPosition, 30, 12);
    EXPECT_EQ(surface.size(), (plat::Size{30, 12}));
}

// No buffer until something is drawn; it has the client size, a back buffer drops it on a resize,
// a persistent one keeps its pixels.
TEST(SurfaceBuffer, MadeByTheFirstDrawingAtTheClientSize) {
    plat::Window form = plat::Window::createForm(100, 100, nullptr);
    // Both modes report the client size before anything is drawn. Only the first drawing makes a
    // buffer.
    for (const auto mode : {DrawingSurface::Mode::BackBuffered, DrawingSurface::Mode::Persistent}) {
        DrawingSurface s;
        ASSERT_TRUE(s.create(form, 0, 0, 20, 10, 101, plat::style::Visible, nullptr, mode));
        EXPECT_FALSE(plat::HasBuffer(s));
        EXPECT_EQ(s.size(), (plat::Size{20, 10}));
        s.setBackground(Blue);
        s.fillRect(0, 0, 2, 2, Red);
        EXPECT_TRUE(plat::HasBuffer(s));
        s.window().moveSize(plat::KeepPosition, plat::KeepPosition, 30, 4);
        const bool persistent = mode == DrawingSurface::Mode::Persistent;
        EXPECT_EQ(plat::HasBuffer(s), persistent);
        const Bitmap pixels = s.capture();
        EXPECT_EQ(pixels.width(), 30);
        EXPECT_EQ(pixels.height(), 4);
        // After the resize to 30 x 4, a back buffer has been dropped, so (0, 0) shows the blue
        // background. A persistent one keeps the red drawn at (0, 0). In both modes the new area
        // at (29, 3) is background.
        EXPECT_EQ(pixels.colourAt(0, 0), persistent ? Red : Blue);
        EXPECT_EQ(pixels.colourAt(29, 3), Blue);
    }
    form.destroy();
}

namespace {

// Writes the bitmap through Qt's QImage::save rather than Bitmap::encode. It is used here to feed
// JPEG bytes to the decoder.
ByteBuffer qtEncoded(const Bitmap& bitmap, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    static_cast<const QImage*>(bitmap.nativeImage())->save(&buffer, format);
    return ByteBuffer(bytes.begin(), bytes.end());
}

}  // namespace

TEST(BitmapTest, DecodesEveryFormatTheProgramReads) {
    Bitmap source(4, 3, Red);
    source.setPixel(0, 0, 0xFF0000FF);  // blue in ARGB
    // The smallest GIF: one pixel of palette colour 0 (red).
    const uint8_t gif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0,    0, 0, 0,
                           0,   ',', 0,   0,   0,   0,   1, 0, 1, 0, 0,    0, 2, 2,    0x44, 1, 0, ';'};
    struct Case {
        const char* name;
        ByteBuffer bytes;
        int width, height;
        bool exact;
    };
    // Pixels are compared only for the lossless formats. JPEG is lossy, the GIF is 1 x 1 and
    // checked on its own below, and garbage must decode to a 0 x 0 bitmap.
    const Case cases[] = {
        {"png", source.encode(Bitmap::Format::Png), 4, 3, true},
        {"bmp", source.encode(Bitmap::Format::Bmp), 4, 3, true},
        {"tga", source.encode(Bitmap::Format::Tga), 4, 3, true},
        {"jpeg", qtEncoded(source, "JPG"), 4, 3, false},
        {"gif", ByteBuffer(std::begin(gif), std::end(gif)), 1, 1, false},
        {"garbage", ByteBuffer{1, 2, 3, 4}, 0, 0, false},
        {"bmp24", source.encode(Bitmap::Format::Bmp24), 4, 3, true},
    };
    for (const Case& c : cases) {
        const Bitmap decoded = Bitmap::decode(c.bytes);
        EXPECT_EQ(decoded.width(), c.width) << c.name;
        EXPECT_EQ(decoded.height(), c.height) << c.name;
        if (c.exact) {
            // The ARGB blue set at (0, 0) must round-trip unchanged, and (3, 2) must keep the red
            // fill.
            EXPECT_EQ(decoded.pixel(0, 0), 0xFF0000FFu) << c.name;
            EXPECT_EQ(decoded.colourAt(3, 2), Red) << c.name;
        }
    }
    // cases[4] is the GIF case.
    EXPECT_EQ(Bitmap::decode(cases[4].bytes).colourAt(0, 0), Red);
}

// Rotation is clockwise: the top-left pixel of a 2 x 1 image ends at the top-right after 90°.
TEST(BitmapTest, RotatesByQuarterTurns) {
    Bitmap source(2, 1, White);
    source.setPixel(0, 0, 0xFFFF0000);
    struct Case {
        int degrees, width, height;
        plat::Point marked;
    };
    // At 270° the marked pixel ends at the bottom (0, 1). The 45° case keeps the size and the
    // pixel, since only quarter turns rotate.
    const Case cases[] = {{90, 1, 2, {0, 0}}, {180, 2, 1, {1, 0}}, {270, 1, 2, {0, 1}}, {45, 2, 1, {0, 0}}};
    for (const Case& c : cases) {
        const Bitmap r = source.rotated(c.degrees);
        EXPECT_EQ(r.width(), c.width) << c.degrees;
        EXPECT_EQ(r.height(), c.height) << c.degrees;
        EXPECT_EQ(r.pixel(c.marked.x, c.marked.y), 0xFFFF0000u) << c.degrees;
    }
}

TEST(BitmapTest, RendersSvgOnItsBackground) {
    const std::string svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect x="0" y="0" width="5" height="10" fill="#ff0000"/></svg>)";
    // The 10 x 10 drawing is scaled to 20 x 20, so its left-half red rect covers x 0..9. That
    // makes (2, 10) red and (17, 10) the green background. A single 'x' is not SVG and yields an
    // empty bitmap.
    const Bitmap image = plat::RenderSvg(ByteBuffer(svg.begin(), svg.end()), 20, 20, 0x00FF00);
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(image.colourAt(2, 10), Red);
    EXPECT_EQ(image.colourAt(17, 10), 0x00FF00u);
    EXPECT_TRUE(plat::RenderSvg(ByteBuffer{'x'}, 20, 20, 0).empty());
}

TEST(BitmapTest, RendersSvgOnTransparentPixelsWithoutBackground) {
    const std::string svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect x="0" y="0" width="5" height="10" fill="#ff0000"/></svg>)";
    // With std::nullopt as the background, uncovered pixels are 0 (fully transparent) and the red
    // rect stays opaque at 0xFFFF0000.
    const Bitmap image = plat::RenderSvg(ByteBuffer(svg.begin(), svg.end()), 20, 20, std::nullopt);
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(image.pixel(2, 10), 0xFFFF0000u);
    EXPECT_EQ(image.pixel(17, 10), 0u);
    // A 24-bit BMP has no alpha to keep.
    EXPECT_FALSE(Bitmap::decode(image.encode(Bitmap::Format::Bmp24)).hasAlpha());
}
