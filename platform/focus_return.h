#pragma once
#include "platform/window.h"

namespace plat {

// For a box shown over its form for a while (a hover's box, a popup's box): when it hides while it
// or a window inside it holds the focus, the focus goes back to the window that held it last before
// it came into the box (the article's page, whose caret stays where it was), if that window still
// shows and is enabled; else to the box's form. Without this the focus would stay on a window out of
// sight, where keys go nowhere. A list the box opened counts as inside it; lists never get the focus
// back. Lasts as long as the box's window.
void ReturnFocusWhenHidden(const Window& box);

}  // namespace plat
