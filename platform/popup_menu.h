#pragma once
#include <vector>

#include "util/wide_text.h"
#include "platform/geometry.h"
#include "platform/window.h"

namespace plat {

// A menu built from a menu-definition text: "\n"-separated lines, the format number first, then
// per entry: level, caption, name, command id, two empty lines, five flag lines (the third is 1
// for a separator) and, in format 2, one more line.
class PopupMenu {
public:
    struct Item {
        int level = 0;
        WideText caption;
        WideText name;
        int commandId = 0;
        bool separator = false;
        bool enabled = true;
    };

    [[nodiscard]] static PopupMenu fromDefinition(const WideText& definition);

    void enableItem(int commandId, bool enabled);
    [[nodiscard]] bool isItemEnabled(int commandId) const;
    [[nodiscard]] const std::vector<Item>& items() const { return items_; }
    // The items of the level-1 popup that belongs to a top-level entry.
    [[nodiscard]] std::vector<Item> popupItems(int topLevelId) const;

    // Shows the popup of the top-level entry at a screen point; the chosen command id, or 0.
    int track(int topLevelId, Point screen, const Window& owner) const;

private:
    std::vector<Item> items_;
};

}  // namespace plat
