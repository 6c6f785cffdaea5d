#pragma once
#include <functional>
#include <memory>

#include "platform/window.h"

namespace plat {

namespace detail {
struct OpenListState;
}

// Keeps a list that a control shows over its window (a combo box's drop-down list) from outliving
// what opened it. While the watch runs, `close` is called once, and the watch ends, when
//  - Esc is pressed in any window of the list's top-level window: the key goes no further, so the box
//    or popup around the list stays open for the next Esc;
//  - the left button is pressed anywhere outside `list` (the press then goes on to its target);
//  - `home` or a window that holds it is hidden or destroyed, or the top-level window is minimised;
//  - the program stops being the active one.
// `list` is the window that shows the list; `home` the window whose box the list belongs to (the
// control's own parent, also while the list is lent to the top-level window). The most recently
// opened list takes Esc first. A copy of a watch watches nothing.
class OpenListWatch {
public:
    OpenListWatch() = default;
    OpenListWatch(const OpenListWatch&) {}
    OpenListWatch& operator=(const OpenListWatch&) { return *this; }
    ~OpenListWatch();

    void start(const Window& list, const Window& home, std::function<void()> close);
    // Ends the watch without calling `close`.
    void stop();
    [[nodiscard]] bool active() const;

private:
    std::shared_ptr<detail::OpenListState> state_;
};

// The number of lists watched now (for tests).
[[nodiscard]] int OpenListCount();

}  // namespace plat
