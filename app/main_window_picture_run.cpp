// The picture matching run: one picture per chosen paragraph, or one for the selection.
#include "app/main_window.h"

int32_t rg_ZhuChuangKouLei::OnPictureButton(ObjectBase*, int32_t) {
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnPictureTask(ObjectBase*, int32_t, intptr_t, intptr_t, intptr_t, const WideText&,
                                          const WideText&, const WideText&) {
    return 0;
}

WideText rg_ZhuChuangKouLei::BuildPictureParagraphHtml(const WideText&) {
    return {};
}
