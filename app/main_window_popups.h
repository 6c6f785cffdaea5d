#pragma once

class rg_ZhuChuangKouLei;
class rg_KorvaneAnNiu1;
class ShapeBox;

// The button that opens each of the window's five popups.
[[nodiscard]] rg_KorvaneAnNiu1& MenuButtonOf(rg_ZhuChuangKouLei& window, const ShapeBox* popup);

// Hides one of the window's five popups. One that holds the focus hands it first to its menu button,
// which held it when the click opened the popup: the next tab stop could be a window out of sight
// (the article's source view under the page), where typed keys would go unseen.
void HidePopup(rg_ZhuChuangKouLei& window, ShapeBox& popup);
