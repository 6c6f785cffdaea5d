#pragma once
#include <cstdint>
#include <functional>

#include "platform/drawing_surface.h"
#include "platform/window.h"
#include "util/object_base.h"
#include "util/wide_text.h"

// The editor's "源代码" check box: a box with a tick and its caption, drawn on a surface. A left
// press toggles the tick, redraws, then tells `onClicked`.
class SourceSwitch : public Generated<SourceSwitch>, public plat::WindowListener {
public:
    // The tick, the caption and the tooltip; the window is not part of a copy.
    int32_t Checked = 0;
    WideText Text;
    WideText Tip;
    QUORELLA_OBJECT(SourceSwitch, Checked, Text, Tip)

    SourceSwitch() = default;
    SourceSwitch(const SourceSwitch& other)
        : Generated(), Checked(other.Checked), Text(other.Text), Tip(other.Tip) {}
    SourceSwitch& operator=(const SourceSwitch& other);

    bool Create(const plat::Window& parent, int x, int y, int width, int height, int id);
    [[nodiscard]] const plat::Window& window() const { return surface_.window(); }
    void SetText(const WideText& text);
    [[nodiscard]] const WideText& GetText() const { return Text; }
    void SetTip(const WideText& tip);
    [[nodiscard]] const WideText& GetTip() const { return Tip; }
    void Redraw();

    std::function<void(const plat::Window& sender)> onClicked;

private:
    void onResized(const plat::Window& window, int width, int height) override;
    bool onMouse(const plat::Window& window, const plat::MouseEvent& event) override;

    plat::DrawingSurface surface_;
};
