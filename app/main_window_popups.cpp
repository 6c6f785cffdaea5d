// Hiding the main window's popups, which their own handlers, the dispatchers and the pointer's
// handlers all do.
#include "app/main_window_popups.h"

#include "app/main_window.h"
#include "platform/open_list.h"

rg_KorvaneAnNiu1& MenuButtonOf(rg_ZhuChuangKouLei& w, const ShapeBox* popup) {
    return popup == &w.ArticleOptionsPopup        ? w.ArticleMenuButton
           : popup == &w.RequirementsOptionsPopup ? w.RequirementsMenuButton
           : popup == &w.PicturePopup             ? w.PictureMenuButton
           : popup == &w.OutlineOptionsPopup      ? w.OutlineMenuButton
                                                  : w.TopicMenuButton;
}

void HidePopup(rg_ZhuChuangKouLei& window, ShapeBox& popup) {
    if (plat::InsideCountingOpenLists(plat::Window::focusWindow(), popup.window())) {
        plat::Window button = MenuButtonOf(window, &popup).surface().window();
        button.setFocus();
    }
    popup.Show(false);
}
