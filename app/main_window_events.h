#pragma once

// The left edge of a popup that opens over a button: right edges aligned, never left of 0.
[[nodiscard]] int PopupLeftForButton(int buttonLeft, int buttonWidth, int popupWidth);

class rg_ZhuChuangKouLei;
class ShapeBox;

// Hides one of the window's five popups. One that holds the focus hands it first to its menu button,
// which held it when the click opened the popup: the next tab stop could be a window out of sight
// (the article's source view under the page), where typed keys would go unseen.
void HidePopup(rg_ZhuChuangKouLei& window, ShapeBox& popup);
