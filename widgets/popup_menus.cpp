/*
 * Builds menu-definition texts from entry tables and turns a derived menu's text into one built
 * menu on first use. definitionOf writes the format line and then the lines of each entry. Each
 * derived menu passes its own table through DefinitionText. shared() builds the plat::PopupMenu
 * from that text once and keeps it in menu_, and copies and ShareFrom reuse that pointer.
 */
#include "widgets/popup_menus.h"

#include <initializer_list>

namespace {

// Level 0 is the top-level entry that Track is given, and level 1 its items. A null caption writes
// empty caption and name lines and sets the separator flag.
struct Entry {
    int level;
    const char16_t* caption;  // nullptr: a separator
    const char16_t* name;
    int commandId;
};

// Per entry: level, caption, name, command id, two empty lines, five flags (the third marks a
// separator) and, in format 2, a last line of -1. No line break after the last line.
WideText definitionOf(int format, std::initializer_list<Entry> entries) {
    WideText text = WideText::number(format);
    for (const Entry& e : entries) {
        const bool separator = e.caption == nullptr;
        text += u"\n" + WideText::number(e.level) + u"\n" + WideText(separator ? u"" : e.caption) + u"\n" +
                WideText(separator ? u"" : e.name) + u"\n" + WideText::number(e.commandId) + u"\n\n\n0\n0\n" +
                WideText(separator ? u"1" : u"0") + u"\n0\n0";
        if (format == 2) text += u"\n-1";
    }
    return text;
}

}  // namespace

plat::PopupMenu& rg_CaiChanLei::Menu() {
    return *shared();
}

std::shared_ptr<plat::PopupMenu> rg_CaiChanLei::shared() {
    // The build runs once per object. A copy made after it carries the same pointer, while a copy
    // made before it builds its own.
    if (!menu_) menu_ = std::make_shared<plat::PopupMenu>(plat::PopupMenu::fromDefinition(DefinitionText()));
    return menu_;
}

WideText rg_HuoHuaBianJiKuangYouJianCaiChanLei::DefinitionText() const {
    // Format 2 adds a trailing -1 line to each entry. Items are listed in menu order, so their ids
    // are not ascending.
    return definitionOf(2, {
                               {0, u"顶级菜单", u"顶级菜单", 8000},
                               {1, u"复制(&O)", u"复制", 8003},
                               {1, u"粘贴(&P)", u"粘贴", 8004},
                               {1, nullptr, nullptr, 0},
                               {1, u"剪切(&C)", u"剪切", 8002},
                               {1, u"删除(&D)", u"删除", 8005},
                               {1, u"撤销(&U)", u"撤销", 8001},
                               {1, u"全选(&A)", u"全选", 8006},
                               {1, nullptr, nullptr, 0},
                               {1, u"复制全部", u"复制全部", 8007},
                               {1, u"粘贴全部", u"粘贴全部", 8008},
                           });
}

WideText rg_ChaoJiBianJiKuangYouJianCaiChanLei::DefinitionText() const {
    return definitionOf(1, {
                               {0, u"顶级菜单", u"顶级菜单", 9000},
                               {1, u"撤销(&U)", u"撤销", 9001},
                               {1, nullptr, nullptr, 0},
                               {1, u"剪切(&C)", u"剪切", 9002},
                               {1, u"复制(&O)", u"复制", 9003},
                               {1, u"粘贴(&P)", u"粘贴", 9004},
                               {1, u"删除(&D)", u"删除", 9005},
                               {1, nullptr, nullptr, 0},
                               {1, u"全选(&A)", u"全选", 9006},
                           });
}
