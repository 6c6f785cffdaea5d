/*
 * Implements DrawingSurface on a QImage buffer held in a State that the surface shares with its
 * window, so drawing works whether or not the window exists. Each primitive opens a
 * PrimitiveScope, which records one line when recording is on. It then makes the buffer on first
 * use through ensureImage, paints with GDI-style pixel coverage and calls present(), which asks
 * the window to repaint unless a deferred paint is running. A paint function left by DeferPaint
 * runs before recording() or capture() read the buffer. copyTo lets two equal-sized surfaces share
 * one image until either draws again.
 */
#include "platform/drawing_surface.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <cstdio>
#include <string>

#include "platform/deferred_paint.h"
#include "platform/drawing_surface_state.h"
#include "platform/native_widget.h"

namespace plat {

using detail::ToQColor;
using detail::ToQString;

// Negative sizes clamp to 0, and an unchanged size does nothing. A buffer not yet made stays null,
// so only the size is stored for ensureImage. Persistent mode keeps the old pixels at the
// top-left: growing 100x50 to 200x80 keeps that 100x50 block and fills the rest with background,
// while shrinking crops.
void DrawingSurface::State::resize(int newWidth, int newHeight) {
    newWidth = std::max(0, newWidth);
    newHeight = std::max(0, newHeight);
    if (width == newWidth && height == newHeight) return;
    width = newWidth;
    height = newHeight;
    if (image.isNull()) return;
    if (mode == Mode::BackBuffered) {
        // Cleared anyway: the next drawing makes the buffer again, at the new size.
        image = QImage();
        return;
    }
    // Moving the pixels out leaves image null, so ensureImage builds a fresh one at the new size;
    // if the new size is empty it fails and the old content is dropped.
    const QImage kept = std::move(image);
    image = QImage();
    if (!ensureImage()) return;
    QPainter p(&image);
    p.drawImage(0, 0, kept);
}

// A new buffer is filled with the background and counts as opaque, so a surface that was never
// drawn on shows the background.
bool DrawingSurface::State::ensureImage() {
    if (!image.isNull()) return true;
    if (width <= 0 || height <= 0) return false;
    image = QImage(width, height, QImage::Format_ARGB32);
    image.fill(ToQColor(background));
    opaque = true;
    return true;
}

// The copy keeps the callable alive while it runs, even if the paint clears or replaces
// deferredPaint.
void DrawingSurface::State::runDeferredPaint() {
    if (!deferredPaint) return;
    // The owner's drawing takes the request back from every surface it left it on.
    const std::function<void()> paint = deferredPaint;
    paint();
}

namespace {

// Converts an exclusive right/bottom to QRect's inclusive corners: spanRect(0, 0, 10, 5) is 10x5
// and covers columns 0..9 and rows 0..4.
QRect spanRect(int left, int top, int right, int bottom) {
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// Pixels of that colour become transparent.
QImage keyedOut(const QImage& source, ColourRef key) {
    // Only the RGB bits are compared and alpha is ignored; a match becomes the fully transparent
    // 0. Converting to ARGB32 lets each row be read as QRgb words.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const QRgb keyRgb = qRgb(RedOf(key), GreenOf(key), BlueOf(key));
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((row[x] & 0xFFFFFF) == (keyRgb & 0xFFFFFF)) row[x] = 0;
    }
    return image;
}

const QImage& imageOf(const Bitmap& bitmap) {
    return *static_cast<const QImage*>(bitmap.nativeImage());
}

// The low 24 bits as six uppercase hex digits, in ColourRef's own byte order: 0x0000FF prints as
// 0000FF.
std::string hexColour(ColourRef colour) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(colour & 0xFFFFFF));
    return text;
}

// Comma-joined without spaces: {1, 2, 3} gives "1,2,3".
std::string numbers(std::initializer_list<int> values) {
    std::string out;
    for (const int v : values) {
        if (!out.empty()) out += ',';
        out += std::to_string(v);
    }
    return out;
}

// Marks one primitive; only the outermost of nested primitives is recorded.
class PrimitiveScope {
public:
    // describe runs only when a line is recorded, so formatting costs nothing otherwise. The depth
    // rises in every case, so primitives called from inside this one (rectangle's dotted lines,
    // the drawBitmap overloads) add no lines of their own.
    template <class Describe>
    PrimitiveScope(DrawingSurface::State& state, const char* name, Describe describe) : state_(state) {
        if (state_.recording && state_.primitiveDepth == 0) {
            std::string line = name;
            const std::string arguments = describe();
            if (!arguments.empty()) line += ' ' + arguments;
            line += " pen=" +
                    (state_.penStyle == PenStyle::None ? std::string("none") : hexColour(state_.penColour));
            if (state_.penStyle == PenStyle::Dotted) line += ":dotted";
            line += " brush=" + (state_.nullBrush ? std::string("none") : hexColour(state_.brushColour));
            line += " text=" + hexColour(state_.textColour);
            state_.recorded.push_back(std::move(line));
        }
        ++state_.primitiveDepth;
    }
    // Runs on every return path, so an early return still restores the depth.
    ~PrimitiveScope() { --state_.primitiveDepth; }
    PrimitiveScope(const PrimitiveScope&) = delete;
    PrimitiveScope& operator=(const PrimitiveScope&) = delete;

private:
    DrawingSurface::State& state_;
};

}  // namespace

// The default font is turned into a QFont at once, so textOut and textExtent work before any
// setFont.
DrawingSurface::DrawingSurface() : state_(std::make_shared<State>()) {
    state_->qfont = detail::ToQFont(state_->font);
}

DrawingSurface::~DrawingSurface() {
    window_.destroy();
}

bool DrawingSurface::create(const Window& parent, int x, int y, int width, int height, int id,
                            uint32_t styleBits, WindowListener* listener, Mode mode) {
    window_.destroy();
    state_->mode = mode;
    // The size is known before the window can report it; the buffer waits for the first drawing.
    const int inset = (styleBits & style::ThinBorder) ? 2 : 0;
    state_->resize(std::max(0, width - inset), std::max(0, height - inset));
    // Made hidden and shown only after the state is attached, so its first paint already finds the
    // buffer.
    window_ = Window::createChild(WindowKind::Surface, parent, x, y, width, height, id,
                                  styleBits & ~style::Visible, listener);
    if (!window_.exists()) return false;
    // The window now co-owns the state, so the state outlives this object for as long as the
    // window holds it.
    window_.ref_->surface = state_;
    if (styleBits & style::Visible) window_.show(true);
    return true;
}

Size DrawingSurface::size() const {
    return Size{state_->width, state_->height};
}

void DrawingSurface::setBackground(ColourRef colour) {
    state_->background = colour;
}
ColourRef DrawingSurface::background() const {
    return state_->background;
}

void DrawingSurface::setFont(const FontSpec& font) {
    state_->font = font;
    state_->qfont = detail::ToQFont(font);
}
const FontSpec& DrawingSurface::font() const {
    return state_->font;
}
void DrawingSurface::setTextColour(ColourRef colour) {
    state_->textColour = colour;
}

void DrawingSurface::setPen(ColourRef colour, int width, PenStyle style) {
    state_->penColour = colour;
    state_->penWidth = std::max(1, width);
    state_->penStyle = style;
}

void DrawingSurface::setBrush(ColourRef colour) {
    state_->brushColour = colour;
    state_->nullBrush = false;
}
void DrawingSurface::setNullBrush() {
    state_->nullBrush = true;
}

void DrawingSurface::present() {
    // A deferred drawing runs while the window paints, which shows the buffer next.
    if (state_->paintingDeferred) return;
    window_.invalidate();
}

void DrawingSurface::setRecording(bool on) {
    state_->recording = on;
    if (on) state_->recorded.clear();
}

// Any pending deferred paint runs first, so the list also holds the drawing that was put off.
const std::vector<std::string>& DrawingSurface::recording() const {
    state_->runDeferredPaint();
    return state_->recorded;
}

void DrawingSurface::clear() {
    const PrimitiveScope scope(*state_, "clear", [&] { return "bg=" + hexColour(state_->background); });
    // A new buffer starts in the background colour; one still shared with another surface (copyTo)
    // is overwritten whole: a new one, not a copy of pixels about to be filled over.
    if (state_->image.isNull()) {
        if (!state_->ensureImage()) return;
    } else {
        // A buffer still shared after copyTo is replaced by a new one, which avoids copying pixels
        // that are about to be overwritten.
        if (!state_->image.isDetached()) state_->image = QImage(state_->image.size(), state_->image.format());
        state_->image.fill(ToQColor(state_->background));
        state_->opaque = true;
    }
    present();
}

void DrawingSurface::fillRect(int left, int top, int right, int bottom, ColourRef colour) {
    const PrimitiveScope scope(*state_, "fillRect", [&] {
        return numbers({left, top, right, bottom}) + " " + hexColour(colour);
    });
    // Empty or inverted spans draw nothing, but the call is still recorded.
    if (right <= left || bottom <= top || !state_->ensureImage()) return;
    QPainter p(&state_->image);
    p.fillRect(spanRect(left, top, right, bottom), ToQColor(colour));
    present();
}

void DrawingSurface::line(int x1, int y1, int x2, int y2) {
    State& s = *state_;
    const PrimitiveScope scope(s, "line", [&] { return numbers({x1, y1, x2, y2}); });
    if (s.penStyle == PenStyle::None || !s.ensureImage()) return;
    const QColor colour = ToQColor(s.penColour);
    // Thicker pens go through QPainter with square caps, so only a one-pixel line leaves out its
    // end pixel.
    if (s.penWidth > 1) {
        QPainter p(&s.image);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(colour, s.penWidth, Qt::SolidLine, Qt::SquareCap));
        p.drawLine(x1, y1, x2, y2);
        present();
        return;
    }
    // Bresenham from the start point up to, not including, the end point.
    const QRgb rgb = colour.rgba();
    const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int error = dx + dy;
    int x = x1, y = y1;
    int step = 0;
    // Trace for (0,0)-(3,1): dx=3, dy=-1, error starts at 2. The loop plots (0,0), (1,0) and
    // (2,1), then stops on reaching (3,1). A dotted pen plots every other step, counted from the
    // start pixel. Pixels outside the buffer are skipped one by one.
    while (!(x == x2 && y == y2)) {
        const bool on = s.penStyle != PenStyle::Dotted || step % 2 == 0;
        if (on && x >= 0 && y >= 0 && x < s.image.width() && y < s.image.height())
            reinterpret_cast<QRgb*>(s.image.scanLine(y))[x] = rgb;
        ++step;
        const int e2 = 2 * error;
        if (e2 >= dy) {
            error += dy;
            x += sx;
        }
        if (e2 <= dx) {
            error += dx;
            y += sy;
        }
    }
    present();
}

void DrawingSurface::rectangle(int left, int top, int right, int bottom) {
    State& s = *state_;
    const PrimitiveScope scope(s, "rectangle", [&] { return numbers({left, top, right, bottom}); });
    // Corners may come in either order.
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    if (!s.ensureImage()) return;
    QPainter p(&s.image);
    if (s.penStyle == PenStyle::None) {
        // GDI: without a pen the filled area is one pixel smaller on the right and bottom.
        if (!s.nullBrush && right - 1 > left && bottom - 1 > top)
            p.fillRect(spanRect(left, top, right - 1, bottom - 1), ToQColor(s.brushColour));
        present();
        return;
    }
    if (right - left < 1 || bottom - top < 1) return;
    // The outline is capped at half the size, rounded up. A 10x4 rectangle with a pen of 3 gets
    // w=2, and its interior is filled only where it exceeds 2w in both directions, so none is
    // filled here.
    const int w = std::min({s.penWidth, (right - left + 1) / 2, (bottom - top + 1) / 2});
    if (!s.nullBrush && right - left > 2 * w && bottom - top > 2 * w)
        p.fillRect(spanRect(left + w, top + w, right - w, bottom - w), ToQColor(s.brushColour));
    // Ended before the outline, so only one painter is active on the buffer at a time.
    p.end();
    if (s.penStyle == PenStyle::Dotted) {
        // Each line leaves out its end pixel, which is the next line's start, so every corner is
        // drawn once.
        line(left, top, right - 1, top);
        line(right - 1, top, right - 1, bottom - 1);
        line(right - 1, bottom - 1, left, bottom - 1);
        line(left, bottom - 1, left, top);
        return;
    }
    QPainter outline(&s.image);
    const QColor pen = ToQColor(s.penColour);
    outline.fillRect(spanRect(left, top, right, top + w), pen);
    outline.fillRect(spanRect(left, bottom - w, right, bottom), pen);
    outline.fillRect(spanRect(left, top, left + w, bottom), pen);
    outline.fillRect(spanRect(right - w, top, right, bottom), pen);
    present();
}

void DrawingSurface::roundRect(int left, int top, int right, int bottom, int ellipseWidth,
                               int ellipseHeight) {
    State& s = *state_;
    const PrimitiveScope scope(s, "roundRect", [&] {
        return numbers({left, top, right, bottom, ellipseWidth, ellipseHeight});
    });
    if (right - left < 1 || bottom - top < 1 || !s.ensureImage()) return;
    QPainter p(&s.image);
    p.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath path;
    // The width and height are one less so the stroke stays within GDI's l..r-1 span. The ellipse
    // sizes are diameters, halved to radii.
    path.addRoundedRect(QRectF(left, top, right - left - 1, bottom - top - 1), ellipseWidth / 2.0,
                        ellipseHeight / 2.0);
    if (!s.nullBrush) p.fillPath(path, ToQColor(s.brushColour));
    if (s.penStyle != PenStyle::None) {
        // A width of 1 becomes Qt's cosmetic zero-width pen, which draws exactly one pixel.
        QPen pen(ToQColor(s.penColour), s.penWidth == 1 ? 0 : s.penWidth,
                 s.penStyle == PenStyle::Dotted ? Qt::DotLine : Qt::SolidLine);
        p.strokePath(path, pen);
    }
    present();
}

void DrawingSurface::textOut(int x, int y, const WideText& text) {
    State& s = *state_;
    const PrimitiveScope scope(s, "textOut", [&] {
        return numbers({x, y}) + " \"" + ToQString(text).toStdString() + "\"";
    });
    if (text.empty() || !s.ensureImage()) return;
    QPainter p(&s.image);
    p.setFont(s.qfont);
    p.setPen(ToQColor(s.textColour));
    // y is the top of the text, and the ascent moves it to the baseline that drawText expects.
    // Nothing fills behind the glyphs.
    p.drawText(QPoint(x, y + QFontMetrics(s.qfont).ascent()), ToQString(text));
    present();
}

Size DrawingSurface::textExtent(const WideText& text) const {
    const QFontMetrics metrics(state_->qfont);
    // The width is the advance of the whole string, and the height is the font's full line height.
    return Size{metrics.horizontalAdvance(ToQString(text)), metrics.height()};
}

void DrawingSurface::drawBitmap(const Bitmap& bitmap, int x, int y, ColourRef colourKey) {
    const PrimitiveScope scope(*state_, "drawBitmap", [&] {
        return numbers({x, y, bitmap.width(), bitmap.height()}) + " key=" + hexColour(colourKey);
    });
    // Recorded here with the natural size; the inner overload records nothing because the depth is
    // already 1.
    drawBitmap(bitmap, x, y, bitmap.width(), bitmap.height(), colourKey);
}

void DrawingSurface::drawBitmap(const Bitmap& bitmap, int x, int y, int width, int height,
                                ColourRef colourKey) {
    State& s = *state_;
    const PrimitiveScope scope(s, "drawBitmap", [&] {
        return numbers({x, y, width, height}) + " key=" + hexColour(colourKey);
    });
    if (bitmap.empty() || width <= 0 || height <= 0 || !s.ensureImage()) return;
    // A key of 0 means no keying, so pure black cannot serve as a key.
    const QImage source = colourKey != 0 ? keyedOut(imageOf(bitmap), colourKey) : imageOf(bitmap);
    QPainter p(&s.image);
    // Smooth filtering is used only when the bitmap is scaled.
    p.setRenderHint(QPainter::SmoothPixmapTransform, width != bitmap.width() || height != bitmap.height());
    p.drawImage(QRect(x, y, width, height), source);
    present();
}

void DrawingSurface::stretchBitmap(const Bitmap& bitmap, ColourRef colourKey) {
    const PrimitiveScope scope(*state_, "stretchBitmap", [&] {
        return numbers({bitmap.width(), bitmap.height()}) + " key=" + hexColour(colourKey);
    });
    drawBitmap(bitmap, 0, 0, state_->width, state_->height, colourKey);
}

void DrawingSurface::copyTo(DrawingSurface& other) const {
    State& target = *other.state_;
    // The source buffer is made on demand even in this const method, because the state is reached
    // through a pointer. A target with an empty size gets nothing.
    if (&other == this || target.width <= 0 || target.height <= 0 || !state_->ensureImage()) return;
    if (state_->image.size() == QSize(target.width, target.height)) {
        // Both show the same pixels until either draws again: one buffer, not two.
        target.image = state_->image;
        target.opaque = state_->opaque;
    } else {
        if (!target.ensureImage()) return;
        QPainter p(&target.image);
        // Source composition replaces the target's pixels, alpha included, instead of blending.
        // The target stays opaque only if both buffers were.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, state_->image);
        target.opaque = target.opaque && state_->opaque;
    }
    other.present();
}

Bitmap DrawingSurface::capture() const {
    state_->runDeferredPaint();
    state_->ensureImage();
    Bitmap result;
    *static_cast<QImage*>(result.nativeImage()) = state_->image.copy();
    return result;
}

void DrawingSurface::drawCaptured(const Bitmap& bitmap) {
    if (bitmap.empty() || !state_->ensureImage()) return;
    QPainter p(&state_->image);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, imageOf(bitmap));
    p.end();
    // Source composition copies the bitmap's alpha into the buffer, so a bitmap with an alpha
    // channel clears opaque.
    if (imageOf(bitmap).hasAlphaChannel()) state_->opaque = false;
    present();
}

namespace {

// Found through the window's widget, so DeferPaint and HasBuffer do nothing or return false before
// create.
DrawingSurface::State* stateOf(const DrawingSurface& surface) {
    const detail::NativeWidget* widget = detail::NativeOf(surface.window());
    return widget ? widget->ref()->surface.get() : nullptr;
}

}  // namespace

// Intersects the widget's rect with each ancestor's rect up to the top-level window, in parent
// coordinates. A 50x20 child at (120,0) inside a 100-wide parent gives an empty area and counts as
// clipped. A missing widget also counts as clipped.
bool IsClippedAway(const Window& window) {
    QWidget* w = static_cast<QWidget*>(window.nativeWidget());
    if (!w) return true;
    QRect visible = w->rect();
    for (; !w->isWindow() && !visible.isEmpty(); w = w->parentWidget()) {
        visible.translate(w->pos());
        visible &= w->parentWidget()->rect();
    }
    return visible.isEmpty();
}

void DeferPaint(DrawingSurface& surface, std::function<void()> paint) {
    // A later call replaces the paint still pending.
    if (DrawingSurface::State* state = stateOf(surface)) state->deferredPaint = std::move(paint);
}

bool HasBuffer(const DrawingSurface& surface) {
    const DrawingSurface::State* state = stateOf(surface);
    return state && !state->image.isNull();
}

}  // namespace plat
