/*
 * Parses a menu-definition text into a flat list of items and answers questions about it. Each
 * level-0 item heads a group: popupItems returns the items that follow a given top-level entry up
 * to the next level-0 item. The enabled state is kept per item and set by enableItem. track hands
 * the menu to the installed OutsideWorld, so a test fake can answer in place of a real popup.
 */
#include "platform/popup_menu.h"

#include "platform/outside_world.h"

namespace plat {

namespace {

// A text without newlines gives one line, and an empty text gives one empty line. A trailing "\r"
// is removed, so "\r\n" endings work too.
std::vector<WideText> splitLines(const WideText& text) {
    std::vector<WideText> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(u'\n', start);
        WideText line = text.substr(start, end == WideText::npos ? WideText::npos : end - start);
        if (!line.empty() && line.back() == u'\r') line.pop_back();
        lines.push_back(std::move(line));
        if (end == WideText::npos) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace

PopupMenu PopupMenu::fromDefinition(const WideText& definition) {
    PopupMenu menu;
    const std::vector<WideText> lines = splitLines(definition);
    if (lines.empty()) return menu;
    const int format = static_cast<int>(lines[0].toInt64());
    // Format 2 and above add one line per entry. Each entry has 12 lines then, and 11 otherwise.
    const size_t perEntry = format >= 2 ? 12 : 11;
    // An incomplete final entry is dropped, because the loop needs all perEntry lines to be
    // present.
    for (size_t at = 1; at + perEntry <= lines.size(); at += perEntry) {
        Item item;
        item.level = static_cast<int>(lines[at].toInt64());
        item.caption = lines[at + 1];
        item.name = lines[at + 2];
        item.commandId = static_cast<int>(lines[at + 3].toInt64());
        // Lines at+4 and at+5 are the two empty lines. The third flag line, at+8, marks a
        // separator when it holds 1.
        item.separator = lines[at + 8].toInt64() == 1;
        menu.items_.push_back(std::move(item));
    }
    return menu;
}

void PopupMenu::enableItem(int commandId, bool enabled) {
    for (Item& item : items_)
        if (item.commandId == commandId && !item.separator) item.enabled = enabled;
}

bool PopupMenu::isItemEnabled(int commandId) const {
    for (const Item& item : items_)
        if (item.commandId == commandId && !item.separator) return item.enabled;
    return false;
}

std::vector<PopupMenu::Item> PopupMenu::popupItems(int topLevelId) const {
    std::vector<Item> result;
    bool inside = false;
    for (const Item& item : items_) {
        if (item.level == 0) {
            // Items deeper than level 1 are also collected while inside the matching group.
            inside = item.commandId == topLevelId;
            continue;
        }
        if (inside) result.push_back(item);
    }
    return result;
}

int PopupMenu::track(int topLevelId, Point screen, const Window& owner) const {
    return Outside().trackPopupMenu(*this, topLevelId, screen, owner);
}

}  // namespace plat
