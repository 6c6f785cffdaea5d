// What the pointer does to the main window: the boxes that open while it rests on three tool
// buttons, the tip over the result buttons, the selection picture above the "配图" button, and the
// clicks that close the picture popup or act on the picture.
#include "app/main_window.h"
#include "app/main_window_popups.h"
#include "creation/editing_tools.h"
#include "platform/outside_world.h"

namespace {

// The cursor inside the window's rectangle on the screen (right and bottom edges outside).
bool CursorOver(const plat::Window& window) {
    if (!window.exists()) return false;
    const plat::Point cursor = plat::Outside().cursorPos();
    const plat::Rect r = window.windowRect();
    return cursor.x >= r.left && cursor.x < r.right && cursor.y >= r.top && cursor.y < r.bottom;
}

void RaiseAndShow(plat::Window window) {
    window.raiseNoActivate();
    window.show(true);
}

}  // namespace

int32_t rg_ZhuChuangKouLei::OnSelectAllFocus(ObjectBase* sender, int32_t extra) {
    return OnToolButtonHovered(sender, extra);
}

bool rg_ZhuChuangKouLei::ResultRowShown() {
    return ResultInsertButton.WindowExists() && ResultInsertButton.window().isVisible();
}

int32_t rg_ZhuChuangKouLei::OnToolButtonHovered(ObjectBase* sender, int32_t) {
    // The language and question boxes lie over the result row: while an answer waits there to be
    // taken, a rest on their buttons shows neither.
    if ((sender == &AskButton || sender == &TranslateButton) && ResultRowShown()) return 0;
    if (sender == &KeywordButton) {
        RaiseAndShow(KeywordBox.window());
    } else if (sender == &AskButton) {
        RaiseAndShow(QuestionBox.window());
        // The edit part takes the keys, so the user can type over the previous question at once.
        plat::EditBox& edit = QuestionBox.editPart();
        edit.window().setFocus();
        edit.setSelection(0, -1);
        edit.scrollCaret();
    } else if (sender == &TranslateButton) {
        RaiseAndShow(LanguageBox.window());
    }
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnToolButtonPopupHide(ObjectBase* sender, int32_t) {
    rg_KorvaneZuGeKuang1* box = sender == &AskButton         ? &QuestionBox
                                : sender == &TranslateButton ? &LanguageBox
                                                             : nullptr;
    // The pointer went from the button onto its box, or the box's list is in use: it stays.
    if (box && !CursorOver(box->window()) && box->ListOpen == 0) box->window().show(false);
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnPopupStateHide(ObjectBase* sender, int32_t) {
    rg_KorvaneZuGeKuang1* box = nullptr;
    if (sender == &KeywordBox) {
        box = &KeywordBox;
    } else if (sender == &QuestionBox) {
        if (CursorOver(AskButton.window())) return 0;
        box = &QuestionBox;
    } else if (sender == &LanguageBox) {
        if (CursorOver(TranslateButton.window())) return 0;
        box = &LanguageBox;
    }
    if (box && box->ListOpen == 0) box->window().show(false);
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnQuestionEditFocusLost(ObjectBase* sender, int32_t, plat::Window) {
    if (sender != &QuestionBox || QuestionBox.ListOpen != 0) return 0;
    // The focus went to the box's own face (its list button): the box's FocusLost closes it later.
    const plat::Window box = QuestionBox.window();
    for (plat::Window w = plat::Window::focusWindow(); w.exists(); w = w.parent())
        if (w == box) return 0;
    HideQuestionBox();
    return 0;
}

void rg_ZhuChuangKouLei::HideQuestionBox() {
    if (!QuestionBox.WindowExists()) return;
    if (QuestionBox.ListOpen != 0) QuestionBox.ToggleDropDown();
    QuestionBox.window().show(false);
}

int32_t rg_ZhuChuangKouLei::OnResultHover(ObjectBase* sender, int32_t, int32_t x, int32_t y, int32_t) {
    if (sender == &InsertPictureButton || sender == &PictureButton) {
        const auto* button = static_cast<rg_KorvaneAnNiu1*>(sender);
        // A click on the button ends this visit's hover: the picture shows on the next one.
        if (PicturePopup.IsVisible() || button->PressedThisVisit()) return 0;
        if (PictureHover.Track(button->window(), x, y) == 1) ShowSelectionPicture();
        return 0;
    }
    for (rg_KorvaneAnNiu1* button :
         {&ResultInsertButton, &ResultOverwriteButton, &ResultCopyButton, &ResultDiscardButton}) {
        if (sender != button) continue;
        const bool entered = ResultHover.Track(button->window(), x, y) == 1;
        if (entered && !(TipBox.window().exists() && TipBox.window().isVisible())) {
            // Bounded as the tool itself shows it: a long result would stall the tip's wrapping.
            TipBox.ShowAboveControl(window(), EditingTipText(ToolResultText), ToolName + u"结果",
                                    button->window());
        }
        break;
    }
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnPicturePanelClicked(ObjectBase* sender, int32_t, int32_t, int32_t) {
    if (sender == &PicturePanel) HidePopup(*this, PicturePopup);
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnPictureBoxMouseMoved(ObjectBase* sender, int32_t, int32_t x, int32_t y,
                                                   int32_t) {
    if (sender != &PictureBox) return 0;
    if (PictureHover.Track(PictureBox.window(), x, y) == 1) ShowSelectionPicture();
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnPictureBoxClicked(ObjectBase* sender, int32_t, int32_t, int32_t) {
    return OpenTextToImageWindow(sender);
}

int32_t rg_ZhuChuangKouLei::OnPictureBoxRightClicked(ObjectBase* sender, int32_t, int32_t, int32_t) {
    if (sender == &PictureBox) CopyPictureToClipboard();
    return 0;
}

void rg_ZhuChuangKouLei::ShowSelectionPicture() {
    PictureBoxState = 1;
    if (!InsertPictureButton.window().isVisible() || PictureBox.IsVisible()) return;
    const plat::Point button = PictureButton.window().posInParent();
    const plat::Rect menu = PictureMenuButton.window().windowRect();
    const int menuRight = PictureMenuButton.window().posInParent().x + (menu.right - menu.left);
    SelectionPictureWidth = menuRight - button.x;
    const double pictureWidth = SelectionPictureBitmap.width();
    // A picture that did not decode has no shape to keep: there is nothing to show.
    if (pictureWidth <= 0 || SelectionPictureWidth <= 0) return;
    SelectionPictureHeight = static_cast<int32_t>(
        SelectionPictureBitmap.height() / (pictureWidth / static_cast<double>(SelectionPictureWidth)));
    PictureBox.Move(button.x, button.y - SelectionPictureHeight, SelectionPictureWidth,
                    SelectionPictureHeight);
    PictureBox.Show(true);
    plat::Window box = PictureBox.window();
    box.raiseNoActivate();
    box.setFocus();
}

int32_t rg_ZhuChuangKouLei::OnTimerTick(ObjectBase* sender, int32_t) {
    if (sender != &PictureButtonTimer) return 0;
    PictureButtonTimer.SetInterval(0);
    if (PictureBoxState < 1 && InsertPictureButton.window().isVisible()) PictureBox.Show(false);
    return 0;
}
