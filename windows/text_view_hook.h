#pragma once
#include <functional>

#include "platform/window.h"
#include "util/wide_text.h"

// Shows a text view-only under a caption, modally: in the shared input box, unless a test installs
// a viewer of its own.
using ViewOnlyTextViewer =
    std::function<void(const WideText& caption, const WideText& text, const plat::Window& owner)>;

// Shows the text through the installed viewer.
void ShowViewOnlyText(const WideText& caption, const WideText& text, const plat::Window& owner);
// Installs a viewer; an empty one restores the shared input box.
void SetViewOnlyTextViewer(ViewOnlyTextViewer viewer);
