// The colour chooser: at full saturation with a hovered, pinned cell, and with the saturation
// slider at its end (an all-grey grid).
#include <memory>

#include "platform/input_events.h"
#include "platform/window.h"
#include "shot_registry.h"
#include "widgets/colour_chooser.h"

namespace {

using Chooser = rg_KorvaneYanSeXuanZeChuangKouLei;

// Opens a chooser for one shot. The chooser goes into keep so it lives until main has captured and
// cleared keep. CaptureInstead then makes main photograph the chooser's own form instead of the
// shot's form.
std::shared_ptr<Chooser> openChooser(plat::Window& form, std::vector<std::shared_ptr<void>>& keep,
                                     int32_t colour) {
    auto chooser = std::make_shared<Chooser>();
    // The pointer is stored before ShowNextTo, so the chooser is already held by keep when it is
    // shown.
    keep.push_back(chooser);
    chooser->ShowNextTo(form, colour);
    CaptureInstead(chooser->form());
    return chooser;
}

const bool pinnedCell = RegisterShot(
    {"colour_chooser", 200, 60, [](plat::Window& form, auto& keep) {
         const auto chooser = openChooser(form, keep, 0x3366CC);
         const plat::Rect cell = chooser->CellRect(9, 14);
         // The point is the integer middle of the cell. For example, edges at 90 and 108 give x =
         // 99.
         const plat::Point inside{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
         // DrawGrid is told the pointer is at the cell's centre, so the grid is drawn with that
         // cell hovered before the release arrives.
         chooser->DrawGrid(inside.x, inside.y);
         plat::MouseEvent release;
         release.action = plat::MouseAction::RightUp;
         release.position = inside;
         // The cast reaches onMouse through the WindowListener base. The synthetic right-button
         // release therefore goes through the same handler a real one would, aimed at the grid
         // surface's window and at the cell's centre.
         static_cast<plat::WindowListener&>(*chooser).onMouse(chooser->gridSurface().window(), release);
     }});

const bool greyGrid = RegisterShot({"colour_chooser_grey", 200, 60, [](plat::Window& form, auto& keep) {
                                        // The same helper serves the grey shot. Only the colour it
                                        // opens with differs, and the slider is then moved after
                                        // the chooser is shown.
                                        const auto chooser = openChooser(form, keep, -1);
                                        chooser->saturationSlider.SetPosition(241);
                                    }});

}  // namespace
