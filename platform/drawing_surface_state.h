#pragma once
// The buffer and drawing state of a DrawingSurface, shared with its window. Internal.
#include <QFont>
#include <QImage>
#include <functional>
#include <string>
#include <vector>

#include "platform/drawing_surface.h"

namespace plat {

struct DrawingSurface::State {
    // The client area, ARGB32; null until something is drawn (or after a resize of a back buffer),
    // which shows as the background colour.
    QImage image;
    int width = 0;
    int height = 0;
    // Every pixel of the buffer is opaque: it starts filled with the (opaque) background and the
    // primitives draw over it. Only a bitmap copied in as it is (drawCaptured) can make it less.
    bool opaque = true;
    // Set while the owner put off drawing; runs before the buffer is shown, captured or read.
    std::function<void()> deferredPaint;
    bool paintingDeferred = false;  // inside deferredPaint: the window shows the buffer right after
    Mode mode = Mode::BackBuffered;
    ColourRef background = 0xFFFFFF;
    FontSpec font;
    QFont qfont;
    ColourRef textColour = 0;
    ColourRef penColour = 0;
    int penWidth = 1;
    PenStyle penStyle = PenStyle::Solid;
    ColourRef brushColour = 0xFFFFFF;
    bool nullBrush = false;
    bool recording = false;
    int primitiveDepth = 0;  // a primitive built from others records once
    std::vector<std::string> recorded;

    void resize(int width, int height);
    // The buffer, made at the current size on first use; false when the size is empty.
    bool ensureImage();
    void runDeferredPaint();
};

}  // namespace plat
