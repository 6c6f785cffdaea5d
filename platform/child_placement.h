#pragma once
#include "platform/window.h"

namespace plat {

// From now on the window's listener hears onChildPlaced whenever one of its children, also one made
// later, is moved, resized, shown or hidden: a window that draws around its children can redraw.
void WatchChildPlacement(const Window& parent);

}  // namespace plat
