#include "windows/text_view_hook.h"

#include "platform/outside_world.h"
#include "platform/system_helpers.h"

namespace {

ViewOnlyTextViewer& Viewer() {
    static ViewOnlyTextViewer viewer;
    return viewer;
}

}  // namespace

void ShowViewOnlyText(const WideText& caption, const WideText& text, const plat::Window& owner) {
    if (Viewer()) {
        // A copy: the viewer may replace itself while it shows.
        const ViewOnlyTextViewer viewer = Viewer();
        viewer(caption, text, owner);
        return;
    }
    ShowMessageBox(text, plat::message_box::Ok, caption, owner);
}

void SetViewOnlyTextViewer(ViewOnlyTextViewer viewer) {
    Viewer() = std::move(viewer);
}
