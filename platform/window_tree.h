#pragma once
#include <string>

#include "platform/window.h"

namespace plat {

// A text picture of a window and everything below it, for tests and the gallery: one line per
// window, depth-first in creation order, indented two blanks per level:
//   surface 103 (0,0,102,30) visible enabled "确定"
// kind, id, rectangle (x, y, width, height) in the root's client coordinates, shown or hidden
// (the window's own flag), enabled or disabled, and the window text in double quotes.
[[nodiscard]] std::string WindowTreeText(const Window& root);

[[nodiscard]] const char* WindowKindName(WindowKind kind);

}  // namespace plat
