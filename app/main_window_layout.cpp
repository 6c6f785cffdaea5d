// The main window's layout: where the panes sit when the window is created and resized, the two
// pane switches of the banner, and the first activation.
#include "app/main_window.h"

void rg_ZhuChuangKouLei::LayoutOnCreated() {}

int32_t rg_ZhuChuangKouLei::LayoutOnResize(ObjectBase*, int32_t, int32_t, int32_t) {
    ++counts_.resized;
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnFirstActivated(ObjectBase*, int32_t) {
    ++counts_.firstActivated;
    return 0;
}

void rg_ZhuChuangKouLei::ApplyLeftPaneState() {}

void rg_ZhuChuangKouLei::ApplyEditorSize() {}
