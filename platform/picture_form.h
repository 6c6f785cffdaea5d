#pragma once
#include "platform/bitmap.h"
#include "platform/geometry.h"
#include "platform/window.h"

namespace plat {

// A top-level form with the desktop's resizable frame, caption, system menu and minimise and maximise
// boxes, hidden, of the given client size, or as large as the work area allows with the frame.
// Closing it by the close box, by the desktop or by Esc asks the listener's onClosing. Unless placed
// before, it opens centred on the main window (or the active one, or the work area), inside it.
[[nodiscard]] Window CreatePictureForm(int width, int height, WindowListener* listener);

// Where a picture of pw x ph goes in a client area of cw x ch: at its own size, centred, when it
// fits; otherwise shrunk by min(cw / pw, ch / ph) (sizes truncated) and centred; never enlarged.
// Offsets truncate toward zero. Empty for a picture or client without area.
[[nodiscard]] Rect FitPictureCentred(int clientWidth, int clientHeight, int pictureWidth, int pictureHeight);

// Draws `picture` over the window's background colour at FitPictureCentred of its client size,
// on every paint from now on; an empty bitmap removes it. Repaints when the window exists.
void SetBackgroundPicture(const Window& window, const Bitmap& picture);

}  // namespace plat
