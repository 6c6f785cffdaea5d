// The platform's own primitives: surfaces with shapes, text and bitmaps, a label, a bordered container.
#include "platform/application.h"
#include "platform/drawing_surface.h"
#include "shot_registry.h"

namespace {

// Design units to pixels, the same as in the other shots.
int px(double design) { return plat::DesignToPixels(design); }

const bool registered = RegisterShot({"platform_primitives", 320, 200, [](plat::Window& form, auto& keep) {
    form.setBackgroundColour(plat::SystemColour(plat::ColourButtonFace));
    auto surface = std::make_shared<plat::DrawingSurface>();
    // The surface is visible and thin-bordered with id 101; it must exist before any of the
    // drawing calls below, which paint it once at build time.
    surface->create(form, px(10), px(10), px(180), px(120), 101, plat::style::Visible | plat::style::ThinBorder,
                    nullptr);
    surface->setBackground(0xFFFFFF);
    surface->clear();
    surface->setPen(0x0000FF);
    surface->setBrush(0xFF8000);
    surface->rectangle(px(5), px(5), px(60), px(40));
    // Pen and brush stay in effect until they are changed: the dotted green pen with the null
    // brush outlines the second rectangle without filling it, and the black pen after it serves
    // both the line and the rounded rectangle.
    surface->setPen(0x008000, 1, plat::PenStyle::Dotted);
    surface->setNullBrush();
    surface->rectangle(px(70), px(5), px(120), px(40));
    surface->setPen(0x000000);
    surface->line(px(5), px(50), px(170), px(50));
    surface->setBrush(0xE0E0E0);
    surface->roundRect(px(125), px(5), px(170), px(40), px(10), px(10));
    plat::FontSpec font;
    font.pixelHeight = px(12);
    surface->setFont(font);
    surface->setTextColour(0x202020);
    surface->textOut(px(5), px(58), u"微软雅黑 Aa 12");
    // Checkerboard: a pixel is coloured where its 4-unit cell column plus its cell row is odd; at
    // one pixel per unit, x 5, y 0 gives 1 + 0 = 1, so it is coloured.
    plat::Bitmap checker(px(16), px(16), 0xFFFFFF);
    for (int y = 0; y < checker.height(); ++y)
        for (int x = 0; x < checker.width(); ++x)
            if (((x / px(4)) + (y / px(4))) % 2) checker.setPixel(x, y, 0xFF3060C0);
    surface->drawBitmap(checker, px(5), px(80));
    // The second draw stretches the same bitmap to 32 by 32 design units and passes white as a
    // further argument.
    surface->drawBitmap(checker, px(30), px(80), px(32), px(32), 0xFFFFFF);
    keep.push_back(surface);

    // The label and the container take ids 2 and 3, apart from the surface's 101; the label reuses
    // the font set on the surface.
    plat::Window label = plat::Window::createChild(plat::WindowKind::Label, form, px(200), px(10), px(110), px(40), 2,
                                                   plat::style::Visible | plat::style::ThinBorder, nullptr);
    label.setBackgroundColour(0xFFFFE0);
    label.setTextColour(0x800000);
    label.setFont(font);
    label.setText(u"标签 label");

    plat::Window box = plat::Window::createChild(plat::WindowKind::Container, form, px(200), px(60), px(110), px(70), 3,
                                                 plat::style::Visible | plat::style::ThinBorder, nullptr);
    box.setBackgroundColour(0xD8E8F8);
}});

}  // namespace
