#pragma once
#include <functional>

namespace plat {

class Window;

// The one way work from another thread reaches the user-interface thread and waits for it. On that
// thread itself (or before the application exists) `work` runs at once, so a caller can never wait
// for itself. From another thread it is queued and the caller waits until it ran or was dropped:
// the anchored form is dropped when the anchor window is gone (or goes before the work runs), the
// other only when no application runs. A UI thread that waits for such a caller must keep messages
// flowing. True when `work` ran.
bool RunOnUiThread(const std::function<void()>& work);
bool RunOnUiThread(const Window& anchor, const std::function<void()>& work);

}  // namespace plat
