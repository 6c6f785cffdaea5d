#pragma once
#include <functional>
#include <string_view>

// Named moments of the start, for whoever watches it (the executable tells them on standard error, its
// test seam ends the program at one of them): "settings-loaded", "created" (the main window's created
// handler begins), "restored" (the stored state is back in the window). Without a listener reaching
// a moment does nothing.
void AddStartMomentListener(std::function<void(std::string_view moment)> listener);
void ReachStartMoment(std::string_view moment);
