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

    // A list that took the focus while it was open (a press on a row gives it to the list) hands it
    // back when it closes: to the window that held it when the watch started (the popup the list
    // opened from) while that window still shows and lies outside `box`; else to `keys`, the window
    // of the box that takes typed keys (its edit part or its face), so that keys never go to the
    // box's frame where nothing takes them; to `box` without such a window, or to its top-level
    // window when `box` is out of sight.
    void returnFocus(const Window& box, const Window& keys = Window());

private:
    std::shared_ptr<detail::OpenListState> state_;
    Window focusAtStart_;
};

// The number of lists watched now (for tests).
[[nodiscard]] int OpenListCount();

// Whether `window` is `container` or lies inside it, an open list lent to its top-level window
// counting as inside the window it belongs to (the `home` of its watch).
[[nodiscard]] bool InsideCountingOpenLists(const Window& window, const Window& container);
// Whether `window` is a watched open list or lies inside one.
[[nodiscard]] bool InsideOpenList(const Window& window);

}  // namespace plat
