/*
 * Draws and runs the editor's custom check box. Create makes the drawing surface with this object
 * as its listener. Every change of caption, size or tick goes through Redraw, which repaints the
 * whole control and presents it. A click flips Checked before the redraw and before onClicked
 * runs, so a handler reads the new state.
 */
#include "editor/source_switch.h"

#include "platform/application.h"

namespace {

constexpr plat::ColourRef BoxColour = 0xFFFFFF;
constexpr plat::ColourRef MarkColour = 0x008000;
constexpr plat::ColourRef TextColour = 0x000000;

}  // namespace

SourceSwitch& SourceSwitch::operator=(const SourceSwitch& other) {
    Checked = other.Checked;
    Text = other.Text;
    Tip = other.Tip;
    return *this;
}

bool SourceSwitch::Create(const plat::Window& parent, int x, int y, int width, int height, int id) {
    // Passing this makes the object the surface's listener, so it gets the resize and mouse calls
    // below.
    if (!surface_.create(parent, x, y, width, height, id, plat::style::Visible, this)) return false;
    surface_.window().setCursorShape(plat::CursorShape::Hand);
    // A tip set before creation is only stored; it is applied here.
    if (!Tip.isEmpty()) surface_.window().setToolTip(Tip);
    Redraw();
    return true;
}

void SourceSwitch::SetText(const WideText& text) {
    Text = text;
    Redraw();
}

void SourceSwitch::SetTip(const WideText& tip) {
    Tip = tip;
    // Before creation the tip is only kept for Create.
    if (surface_.window().exists()) surface_.window().setToolTip(Tip);
}

void SourceSwitch::Redraw() {
    // Before Create only the stored text changes; the first drawing comes from Create.
    if (!surface_.window().exists()) return;
    const plat::Size size = surface_.size();
    plat::FontSpec font;
    font.pixelHeight = plat::DesignToPixels(12);
    // The parent's colour around the box, as the form's controls have it.
    surface_.setBackground(plat::SystemColour(plat::ColourButtonFace));
    surface_.clear();
    surface_.setFont(font);
    const int side = plat::DesignToPixels(13);
    const int left = plat::DesignToPixels(2);
    // The box is centred vertically: with a height of 30 and a side of 13, top is 8.
    const int top = (size.height - side) / 2;
    surface_.setPen(MarkColour);
    surface_.setBrush(BoxColour);
    surface_.rectangle(left, top, left + side, top + side);
    if (Checked) {
        // A tick drawn twice for weight.
        for (int d = 0; d < 2; ++d) {
            // The tick's two strokes run from a quarter of the side, through the point at 5/12
            // across and 3/4 down, up to 4/5 across.
            surface_.line(left + side / 4, top + side / 2 + d, left + side * 5 / 12, top + side * 3 / 4 + d);
            surface_.line(left + side * 5 / 12, top + side * 3 / 4 + d, left + side * 4 / 5,
                          top + side / 4 + d);
        }
    }
    const plat::Size extent = surface_.textExtent(Text);
    surface_.setTextColour(TextColour);
    surface_.textOut(left + side + plat::DesignToPixels(5), (size.height - extent.height) / 2, Text);
    surface_.present();
}

void SourceSwitch::onResized(const plat::Window&, int, int) {
    Redraw();
}

bool SourceSwitch::onMouse(const plat::Window& window, const plat::MouseEvent& event) {
    // Other mouse events return false and are not handled here.
    if (event.action != plat::MouseAction::LeftDown) return false;
    Checked = Checked ? 0 : 1;
    Redraw();
    // The handler runs after the redraw, so the new tick already shows when it is told.
    if (onClicked) onClicked(window);
    return true;
}
