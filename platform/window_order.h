#pragma once
#include "platform/window.h"

namespace plat {

// Moves the window to the bottom of its siblings (HWND_BOTTOM, no move, no size, no activation).
void LowerToBottom(const Window& window);

}  // namespace plat
