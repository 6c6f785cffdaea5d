#pragma once
#include <functional>

namespace plat {

// Whether Qt WebEngine can start here: its helper process is an executable file and its resource
// pack exists. Nothing is started.
[[nodiscard]] bool WebEngineRuntimeInstalled();
// For tests: replaces the look at the installation; an empty function restores it.
void SetWebEngineRuntimeProbeForTesting(std::function<bool()> probe);

}  // namespace plat
