#pragma once
#include <functional>

// Whether the calling thread runs the application's message loop. Code that must keep the windows
// responsive while it waits asks this; the platform layer installs the real check at start.
// Default (no check installed): false on every thread, so waits happen in place.
namespace hooks {

using UserInterfaceThreadCheck = std::function<bool()>;

void SetUserInterfaceThreadCheck(UserInterfaceThreadCheck check);

}  // namespace hooks

[[nodiscard]] bool IsUserInterfaceThread();
