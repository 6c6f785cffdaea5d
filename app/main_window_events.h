#pragma once

// The left edge of a popup that opens over a button: right edges aligned, never left of 0.
[[nodiscard]] int PopupLeftForButton(int buttonLeft, int buttonWidth, int popupWidth);
