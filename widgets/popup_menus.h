#pragma once
#include <memory>

#include "platform/geometry.h"
#include "platform/popup_menu.h"
#include "platform/window.h"
#include "util/wide_text.h"

// A right-click menu built from its menu-definition text the first time it is used. Derived menus
// give the text. Copies share one built menu, as editors copied from each other do.
class rg_CaiChanLei {
public:
    virtual ~rg_CaiChanLei() = default;

    // The definition text: "\n"-separated lines (see plat::PopupMenu).
    [[nodiscard]] virtual WideText DefinitionText() const { return {}; }

    [[nodiscard]] plat::PopupMenu& Menu();
    void EnableItem(int commandId, bool enabled) { Menu().enableItem(commandId, enabled); }
    [[nodiscard]] bool IsItemEnabled(int commandId) { return Menu().isItemEnabled(commandId); }
    // Shows the popup of a top-level entry at a screen point; the chosen command id, or 0.
    int Track(int topLevelId, plat::Point screen, const plat::Window& owner) {
        return Menu().track(topLevelId, screen, owner);
    }
    // Uses the other menu's built menu from now on.
    void ShareFrom(rg_CaiChanLei& other) { menu_ = other.shared(); }

private:
    std::shared_ptr<plat::PopupMenu> shared();
    std::shared_ptr<plat::PopupMenu> menu_;
};

// The code editor's menu (top-level entry 8000; items 8001 to 8008).
class rg_HuoHuaBianJiKuangYouJianCaiChanLei : public rg_CaiChanLei {
public:
    [[nodiscard]] WideText DefinitionText() const override;
};

// The rich edit's menu (top-level entry 9000; items 9001 to 9006).
class rg_ChaoJiBianJiKuangYouJianCaiChanLei : public rg_CaiChanLei {
public:
    [[nodiscard]] WideText DefinitionText() const override;
};
