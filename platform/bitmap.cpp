/*
 * Wraps a QImage in a value type whose pixels are kept as straight-alpha ARGB32. decode turns
 * bytes into that form, with stb_image as a fallback for formats Qt cannot read. The pixel
 * accessors, rotation and scaling work on that one format. encode and saveFile write it back out
 * through stb's writers, and RenderSvg paints SVG documents into a new Bitmap. Every method goes
 * through impl_, which is never null, not even after a move.
 */
#include "platform/bitmap.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <QTransform>
#include <cstring>
#include <limits>

#include "platform/native_widget.h"
#include "util/file_basics.h"

namespace plat {

struct Bitmap::Impl {
    QImage image;
};

Bitmap::Bitmap() : impl_(std::make_unique<Impl>()) {}

Bitmap::Bitmap(int width, int height, ColourRef fill) : impl_(std::make_unique<Impl>()) {
    if (width <= 0 || height <= 0) return;
    impl_->image = QImage(width, height, QImage::Format_ARGB32);
    impl_->image.fill(detail::ToQColor(fill));
}

Bitmap::Bitmap(const Bitmap& other) : impl_(std::make_unique<Impl>(*other.impl_)) {}
Bitmap& Bitmap::operator=(const Bitmap& other) {
    if (this != &other) *impl_ = *other.impl_;
    return *this;
}
// The moved-from object is left holding a fresh empty Impl rather than null, so its methods still
// work and report an empty image.
Bitmap::Bitmap(Bitmap&& other) noexcept : impl_(std::make_unique<Impl>()) {
    std::swap(impl_, other.impl_);
}
Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
    std::swap(impl_, other.impl_);
    return *this;
}
Bitmap::~Bitmap() = default;

Bitmap Bitmap::decode(const ByteBuffer& bytes) {
    Bitmap result;
    // QImage::fromData and the stb calls take an int length, so a buffer larger than INT_MAX is
    // refused rather than truncated.
    if (bytes.empty() || bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return result;
    QImage image = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()));
    if (image.isNull()) {
        // Qt 6.4 on Debian ships no TGA reader.
        int width = 0, height = 0, channels = 0;
        // Qt's own reader refuses images over its allocation limit; so does the fallback, so that a
        // small file cannot unpack into gigabytes.
        if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                                   &channels) ||
            static_cast<int64_t>(width) * height * 4 > int64_t{QImageReader::allocationLimit()} * 1024 * 1024)
            return result;
        stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                                                &channels, 4);
        if (!pixels) return result;
        // This QImage only borrows stb's buffer, so copy() must take the pixels before
        // stbi_image_free releases it.
        image = QImage(pixels, width, height, width * 4, QImage::Format_RGBA8888).copy();
        stbi_image_free(pixels);
    }
    // Every decoded image ends in ARGB32, which is what pixel, setPixel and hasAlpha rely on when
    // they read rows as QRgb values.
    result.impl_->image = image.convertToFormat(QImage::Format_ARGB32);
    return result;
}

Bitmap Bitmap::fromFile(const WideText& path) {
    return decode(ReadFileBytes(path));
}

bool Bitmap::empty() const {
    return impl_->image.isNull();
}
int Bitmap::width() const {
    return impl_->image.width();
}
int Bitmap::height() const {
    return impl_->image.height();
}

bool Bitmap::hasAlpha() const {
    const QImage& image = impl_->image;
    // The scan stops at the first pixel that is not fully opaque, and an empty image gives false.
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) != 255) return true;
    }
    return false;
}

uint32_t Bitmap::pixel(int x, int y) const {
    const QImage& image = impl_->image;
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return 0;
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

void Bitmap::setPixel(int x, int y, uint32_t argb) {
    QImage& image = impl_->image;
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return;
    reinterpret_cast<QRgb*>(image.scanLine(y))[x] = argb;
}

ColourRef Bitmap::colourAt(int x, int y) const {
    const uint32_t argb = pixel(x, y);
    return MakeColourRef(qRed(argb), qGreen(argb), qBlue(argb));
}

Bitmap Bitmap::rotated(int degrees) const {
    Bitmap result(*this);
    // For any other angle, including 0 and negative values, the result is a copy of this bitmap.
    if (empty() || (degrees != 90 && degrees != 180 && degrees != 270)) return result;
    result.impl_->image = impl_->image.transformed(QTransform().rotate(degrees));
    return result;
}

Bitmap Bitmap::scaled(int width, int height) const {
    Bitmap result;
    // Aspect ratio is ignored, so the result is exactly width x height, and a non-positive size
    // gives an empty bitmap.
    if (empty() || width <= 0 || height <= 0) return result;
    result.impl_->image = impl_->image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return result;
}

namespace {

// stb's writers may call this several times, and each chunk is appended to the ByteBuffer passed
// as context.
void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<ByteBuffer*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

ByteBuffer Bitmap::encode(Format format) const {
    ByteBuffer out;
    if (empty()) return out;
    const QImage rgba = impl_->image.convertToFormat(QImage::Format_RGBA8888);
    const int w = rgba.width(), h = rgba.height();
    // The rows are packed back to back at w * 4 bytes each, in R, G, B, A order, which is the
    // layout stb's writers take.
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        std::memcpy(&pixels[static_cast<size_t>(y) * w * 4], rgba.constScanLine(y), w * 4);
    switch (format) {
        case Format::Png:
            stbi_write_png_to_func(appendBytes, &out, w, h, 4, pixels.data(), w * 4);
            break;
        case Format::Bmp:
            stbi_write_bmp_to_func(appendBytes, &out, w, h, 4, pixels.data());
            break;
        case Format::Bmp24: {
            std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
            for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i)
                std::memcpy(&rgb[i * 3], &pixels[i * 4], 3);
            stbi_write_bmp_to_func(appendBytes, &out, w, h, 3, rgb.data());
            break;
        }
        case Format::Tga:
            stbi_write_tga_to_func(appendBytes, &out, w, h, 4, pixels.data());
            break;
    }
    return out;
}

bool Bitmap::saveFile(const WideText& path) const {
    Format format = Format::Png;
    const WideText lower = path.toLowerAscii();
    // Only ".bmp" and ".tga" are recognised, in any ASCII case. Any other name, such as "a.jpg",
    // is written as PNG, and an empty bitmap gives false.
    if (lower.size() >= 4 && lower.right(4) == u".bmp") format = Format::Bmp;
    if (lower.size() >= 4 && lower.right(4) == u".tga") format = Format::Tga;
    const ByteBuffer bytes = encode(format);
    return !bytes.empty() && bytes.writeToFile(ToFsPath(path).string());
}

const void* Bitmap::nativeImage() const {
    return &impl_->image;
}
void* Bitmap::nativeImage() {
    return &impl_->image;
}

Bitmap RenderSvg(const ByteBuffer& svg, int width, int height, std::optional<ColourRef> background) {
    Bitmap result;
    if (svg.empty() || width <= 0 || height <= 0) return result;
    QSvgRenderer renderer(
        QByteArray(reinterpret_cast<const char*>(svg.data()), static_cast<qsizetype>(svg.size())));
    if (!renderer.isValid()) return result;
    // The painter draws into premultiplied pixels, and the result is then converted to straight
    // ARGB32 like every other Bitmap. The renderer stretches the document over the whole width x
    // height.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(background ? detail::ToQColor(*background) : QColor(Qt::transparent));
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    *static_cast<QImage*>(result.nativeImage()) = image.convertToFormat(QImage::Format_ARGB32);
    return result;
}

}  // namespace plat
