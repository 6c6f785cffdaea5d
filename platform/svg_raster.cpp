/*
 * Rasterizes SVG bytes with Qt's SVG renderer into a premultiplied image cleared to transparent,
 * then stores a straight-alpha ARGB32 copy in the bitmap's native image.
 */
#include "platform/svg_raster.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace plat {

Bitmap RenderSvgOnTransparent(const ByteBuffer& svg, int width, int height) {
    Bitmap result;
    if (svg.empty() || width <= 0 || height <= 0) return result;
    QSvgRenderer renderer(QByteArray(reinterpret_cast<const char*>(svg.data()), static_cast<qsizetype>(svg.size())));
    if (!renderer.isValid()) return result;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    // Painting must end before the image is converted.
    painter.end();
    *static_cast<QImage*>(result.nativeImage()) = image.convertToFormat(QImage::Format_ARGB32);
    return result;
}

}  // namespace plat
