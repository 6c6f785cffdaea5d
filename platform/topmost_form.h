#pragma once
#include "platform/window.h"

namespace plat {

// Keeps a top-level form above the other windows (or lets it go back among them). Meant for a
// form that is not shown yet: changing the flag of a shown form hides it on some desktops.
void SetFormTopmost(const Window& form, bool topmost);

}  // namespace plat
