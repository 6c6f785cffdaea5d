#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/window.h"
#include "util/wide_text.h"

namespace plat {

// Test seam of the workbench: QUORELLA_UI_DUMP=prefix asks for prefix.png (the captured form) and
// prefix.json (the form and every named control) when the loop is first idle and on SIGUSR1.
constexpr const char* UiDumpVariable = "QUORELLA_UI_DUMP";

// One control as its owner names it ("AudienceBoxes[3]" in arrays).
struct UiDumpEntry {
    WideText name;
    WideText className;
    Window window;
    WideText text;
    // Further properties of the control: lowerCamelCase key and a ready JSON value.
    std::vector<std::pair<std::string, std::string>> fields = {};
};

// The shown controls that the platform's hit test (the window under the pointer at the control's
// centre) does not find, by name, each with the name of what it finds instead: the nearest of
// `controls` that is the found window or holds it, "(form)" for another part of the form, "" where
// none of the form's windows is. A control whose centre finds it or one of its descendants is
// reachable and not listed, nor is one without area.
[[nodiscard]] std::map<WideText, WideText> CoveredControls(const Window& form,
                                                           const std::vector<UiDumpEntry>& controls);

// Writes prefix.png and prefix.json:
// {"msSinceStart" (when the dump was taken), "form": {"title", "client": [w, h], "position": [x, y]},
// "controls": [{"name", "class", "id",
//  "parent" (the parent's name, "" for the form or an unnamed window), "rect" ([x, y, w, h] in
//  the parent), "visible" (own), "shown" (effective), "enabled", "text", "coveredBy" (only for a
//  shown control that CoveredControls lists), then the entry's fields}]}.
// Controls without a window are listed with id 0, an empty rectangle and false flags.
// The family the font system really uses for a face name (after substitutions).
[[nodiscard]] WideText ResolvedFontFamily(const WideText& face);

bool WriteUiDump(const WideText& prefix, const Window& form, const std::vector<UiDumpEntry>& controls);

}  // namespace plat
