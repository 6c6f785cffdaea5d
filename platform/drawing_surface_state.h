#pragma once
// The buffer and drawing state of a DrawingSurface, shared with its window. Internal.
#include <QFont>
#include <QImage>
#include <string>
#include <vector>

#include "platform/drawing_surface.h"

namespace plat {

struct DrawingSurface::State {
    QImage image;  // the client area, ARGB32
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
};

}  // namespace plat
