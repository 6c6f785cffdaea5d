#pragma once
// Drawing put off for what cannot be seen: an owner-drawn control wholly outside its ancestors (a
// row scrolled out of sight) paints only when its surface is next painted on screen, captured or
// its recording read, so long lists cost neither drawing nor buffers for the rows nobody sees.
#include <functional>

#include "platform/drawing_surface.h"
#include "platform/window.h"

namespace plat {

// No pixel of the window lies inside all its ancestors, so none can be seen (whatever their
// visibility); true for a window that does not exist.
[[nodiscard]] bool IsClippedAway(const Window& window);
// `paint` runs before the surface's window next paints, or before its buffer is captured or its
// recording read; an empty function withdraws it. Nothing while the window does not exist.
void DeferPaint(DrawingSurface& surface, std::function<void()> paint);
// Whether the surface holds a buffer: its first drawing makes it at the client size, a resize of a
// back buffer drops it (until then the window shows the background colour).
[[nodiscard]] bool HasBuffer(const DrawingSurface& surface);

}  // namespace plat
