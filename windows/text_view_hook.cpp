#include "windows/text_view_hook.h"

#include "util/globals.h"
#include "windows/input_box.h"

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
    (void)owner;  // the shared input box has no owner
    SharedInputBox().ShowModal(text, {}, caption);
}

void SetViewOnlyTextViewer(ViewOnlyTextViewer viewer) {
    Viewer() = std::move(viewer);
}
