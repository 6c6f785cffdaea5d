#pragma once
#include "platform/window.h"

namespace plat {

// A top-level form with the desktop's caption and close box (its title is the window text),
// hidden, of the given client size. Closing it by the close box asks the listener's onClosing.
[[nodiscard]] Window CreateCaptionedForm(int width, int height, WindowListener* listener);

}  // namespace plat
