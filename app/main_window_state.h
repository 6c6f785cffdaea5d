#pragma once
#include <span>

// The main window's saved state: which controls "软件配置.ini" keeps, under which section and key,
// and how. Saving and restoring (rg_ZhuChuangKouLei::walkState) walk these rows in order.

// How a row of the state list is kept.
enum class Kept {
    PicturePanel,  // the panel's own section and keys
    Definitions,   // the audience check and the 25 definition boxes with their custom entries
    ByIndex,       // a combo box's selected index
    ByText,        // a combo box's text, the key with ".内容"
    Check,         // a check box
    Typeset,       // the selected index of the typesetting group
    SourceMode,    // the editor's source switch
    Article,       // the editor's HTML, a long text
    Reference,     // the reference document, a long text
    PaneFlag,      // 0 or 1
};

struct StateRow {
    const char16_t* section;
    // The setting's key, or the name a combo box is stored under instead of its caption; null:
    // the control's caption or text names it.
    const char16_t* key;
    Kept kept;
    const char16_t* member;  // the roster row
};

// Every row, in the order both directions walk them.
[[nodiscard]] std::span<const StateRow> StateRows();
