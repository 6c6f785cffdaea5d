// The widget foundation: every SVG icon of the program through the icon cache, and a control frame
// painting its four visual states.
#include <memory>

#include "platform/application.h"
#include "platform/drawing_surface.h"
#include "platform/system_helpers.h"
#include "shot_registry.h"
#include "widgets/control_frame.h"
#include "widgets/font_description.h"
#include "widgets/icon_pack.h"
#include "widgets/window_helpers.h"

namespace {

// Design units to pixels.
int px(double design) {
    return plat::DesignToPixels(design);
}

// A frame that paints its resolved colours and its state's name.
class StateSwatch : public Generated<StateSwatch, ControlFrame> {
public:
    QUORELLA_OBJECT_DERIVED(StateSwatch, ControlFrame)
    StateSwatch() : Generated(70, 30) {}
    // Events are detached in the destructor, before the frame's own destruction runs.
    ~StateSwatch() override { detachEvents(); }
    // Each StateColours holds one colour per visual state; the border colours are all
    // ColourDefault and reach ResolveBorderColour together with the text colours.
    StateColours back{0xEAFFEA, 0xD0F0D0, 0x90C090, ColourButtonFace};
    StateColours text{0x008000, ColourDefault, 0xFFFFFF, 0x808080};
    StateColours border{ColourDefault, ColourDefault, ColourDefault, ColourDefault};

protected:
    // Fills the background, draws an unfilled outline over the full size, then writes the state's
    // name 6 scaled pixels in; each colour is resolved from visualState and the parent's colour,
    // and visualState & 3 keeps the name index within the four entries.
    void Paint(rg_painter& face) override {
        const plat::Size size = face.size();
        face.setBackground(static_cast<plat::ColourRef>(ResolveBackColour(back, visualState, parentColour)));
        face.clear();
        face.setPen(
            static_cast<plat::ColourRef>(ResolveBorderColour(border, text, visualState, parentColour)));
        face.setNullBrush();
        face.rectangle(0, 0, size.width, size.height);
        face.setFont(FontSpecFromDescription(DefaultFontDescription));
        face.setTextColour(static_cast<plat::ColourRef>(ResolveTextColour(text, visualState, parentColour)));
        static const char16_t* names[] = {u"正常", u"悬停", u"按下", u"禁用"};
        face.textOut(ScaleByDpi(6), ScaleByDpi(6), names[visualState & 3]);
    }
};

const bool registered = RegisterShot(
    {"widget_foundation", 460, 230, [](plat::Window& form, auto& keep) {
         // The scale is reset before the icons and frames below measure with it.
         ResetScaleByDpiForTesting();
         form.setBackgroundColour(0xFFFFFF);
         // Controls draw from their first shown notice on.
         form.show(true);
         auto surface = std::make_shared<plat::DrawingSurface>();
         surface->create(form, px(10), px(10), px(440), px(150), 101, plat::style::Visible, nullptr);
         surface->setBackground(0xFFFFFF);
         surface->clear();
         int slot = 0;
         // Ids 500 to 549 are drawn fourteen per row, 31 by 36 design units apart, skipping
         // SoundStillRunning to SoundPictureInserted; slot counts only the icons drawn, so slot 14
         // starts the second row at x 4, y 40 without gaps.
         for (int id = 500; id <= 549; ++id) {
             if (id >= SoundStillRunning && id <= SoundPictureInserted) continue;
             ByteBuffer source;
             const plat::Bitmap icon =
                 plat::Bitmap::decode(RenderIconImage(source, id, 24, 24, IconFormatPng, 0, 0));
             surface->drawBitmap(icon, px(4 + (slot % 14) * 31), px(4 + (slot / 14) * 36));
             ++slot;
         }
         keep.push_back(surface);
         // Four swatches with states 0 to 3, 80 units apart at y 175 with ids 200 to 203;
         // visualState is set before Create.
         for (int state = 0; state < 4; ++state) {
             auto swatch = std::make_shared<StateSwatch>();
             swatch->visualState = state;
             swatch->Create(form, px(10 + state * 80), px(175), -1, -1, 200 + state);
             keep.push_back(swatch);
         }
     }});

}  // namespace
