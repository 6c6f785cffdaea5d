#pragma once
#include "platform/window.h"

namespace plat {

// A top-level form with the desktop's caption and close box (its title is the window text),
// hidden, of the given client size, or as large as the work area allows with the frame. Closing it
// by the close box, by the desktop (Alt+F4) or by Esc asks the listener's onClosing. Unless placed
// before, it opens centred on the main window (or the active one, or the work area), inside the
// work area.
[[nodiscard]] Window CreateCaptionedForm(int width, int height, WindowListener* listener);

}  // namespace plat
