#pragma once
#include <functional>
#include <string_view>

// Named moments of the start, in the order a start reaches them, for whoever watches it (the
// executable names each on standard error, its test seam ends the program at one of them):
// "settings-loaded" (the settings file is read, no window exists yet), "created" (the main window's
// created handler begins), "restoring" (inside the restore: the first stored values are back in the
// window, the article and the values after it not yet), "restored" (the stored state is back in the
// window). Without a listener reaching a moment does nothing.
inline constexpr std::string_view StartMoments[] = {"settings-loaded", "created", "restoring", "restored"};

void AddStartMomentListener(std::function<void(std::string_view moment)> listener);
void ReachStartMoment(std::string_view moment);
