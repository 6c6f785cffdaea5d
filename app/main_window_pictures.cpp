/*
 * Hands the selection picture kept by the picture run on to the clipboard and to the
 * enlarged-picture window; the window opens only for a click that came from PictureBox.
 */
#include "app/main_window.h"
#include "pictures/selection_picture_tools.h"

void rg_ZhuChuangKouLei::CopyPictureToClipboard() {
    CopySelectionPictureToClipboard(SelectionPictureBytes, InsertPictureButton);
}

int32_t rg_ZhuChuangKouLei::OpenTextToImageWindow(ObjectBase* sender) {
    if (sender != &PictureBox) return 0;
    ShowSelectionPictureWindow(PictureWindow, SelectionPictureBytes, SelectionPictureBitmap.width(),
                               SelectionPictureBitmap.height(), SelectionPictureText);
    return 0;
}
