#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/font.h"
#include "platform/window.h"

namespace plat {

enum class PenStyle { Solid, Dotted, None };

// A drawing surface with GDI pixel coverage: rectangle(l, t, r, b) covers columns l..r-1 and rows
// t..b-1, a line leaves out its end pixel, text is placed by its top-left corner with a
// transparent background, shapes are not anti-aliased. Drawing goes to a buffer the size of the
// client area; the window shows the buffer. The buffer and the drawing state live in this object,
// so drawing works (and does nothing visible) before the window exists or after it is gone.
class DrawingSurface {
public:
    enum class Mode {
        BackBuffered,  // buffer recreated (and cleared) on resize
        Persistent,    // content kept across resizes
    };

    DrawingSurface();
    ~DrawingSurface();
    DrawingSurface(const DrawingSurface&) = delete;
    DrawingSurface& operator=(const DrawingSurface&) = delete;

    bool create(const Window& parent, int x, int y, int width, int height, int id, uint32_t styleBits,
                WindowListener* listener, Mode mode = Mode::BackBuffered);
    [[nodiscard]] Window& window() { return window_; }
    [[nodiscard]] const Window& window() const { return window_; }
    [[nodiscard]] Size size() const;  // of the buffer (the client area)

    void setBackground(ColourRef colour);
    [[nodiscard]] ColourRef background() const;
    void setFont(const FontSpec& font);
    [[nodiscard]] const FontSpec& font() const;
    void setTextColour(ColourRef colour);
    void setPen(ColourRef colour, int width = 1, PenStyle style = PenStyle::Solid);
    void setBrush(ColourRef colour);
    void setNullBrush();

    void clear();  // the whole buffer in the background colour
    void line(int x1, int y1, int x2, int y2);
    void rectangle(int left, int top, int right, int bottom);
    void fillRect(int left, int top, int right, int bottom, ColourRef colour);
    void roundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
    void textOut(int x, int y, const WideText& text);
    [[nodiscard]] Size textExtent(const WideText& text) const;

    // Natural size, scaled to width x height, or stretched over the whole buffer. A colour key other
    // than 0 leaves out pixels of that colour; images with alpha are blended.
    void drawBitmap(const Bitmap& bitmap, int x, int y, ColourRef colourKey = 0);
    void drawBitmap(const Bitmap& bitmap, int x, int y, int width, int height, ColourRef colourKey = 0);
    void stretchBitmap(const Bitmap& bitmap, ColourRef colourKey = 0);

    // The buffer onto another surface's buffer at (0, 0), shown there at once.
    void copyTo(DrawingSurface& other) const;
    [[nodiscard]] Bitmap capture() const;
    void drawCaptured(const Bitmap& bitmap);

    // Shows the buffer in the window (drawing calls schedule this themselves).
    void present();

    // For tests: while on, every primitive (clear, line, rectangle, fillRect, roundRect, textOut,
    // drawBitmap, stretchBitmap) appends one line, e.g.
    //   textOut 12,3 "ab" pen=C0C0C0 brush=none text=000000
    // with its arguments and the pen (COLORREF in hex, "none", or ":dotted" added), brush and text
    // colour in use. Turning it on empties the list.
    void setRecording(bool on);
    [[nodiscard]] const std::vector<std::string>& recording() const;

    struct State;

private:
    Window window_;
    std::shared_ptr<State> state_;
};

}  // namespace plat

using rg_painter = plat::DrawingSurface;
