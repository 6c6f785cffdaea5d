#pragma once
#include <functional>

#include "platform/window.h"
#include "util/wide_text.h"

// Shows a text view-only under a caption, modally. The input boxes point it at the shared input
// box; until then (and without them) a plain message box shows the text.
using ViewOnlyTextViewer =
    std::function<void(const WideText& caption, const WideText& text, const plat::Window& owner)>;

// Shows the text through the installed viewer.
void ShowViewOnlyText(const WideText& caption, const WideText& text, const plat::Window& owner);
// Installs a viewer; an empty one restores the message box.
void SetViewOnlyTextViewer(ViewOnlyTextViewer viewer);
