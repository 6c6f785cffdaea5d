#pragma once
#include <cstdint>

#include "settings/typed_settings.h"
#include "util/containers.h"
#include "util/wide_text.h"

class rg_KorvaneXuanZhongKuang9;
class rg_KorvaneXuanZhongKuangChanXuanLei1;
class rg_KorvaneZuGeKuang1;

// Saves the states of controls into CurrentSection or restores them from there, chosen by SaveMode,
// so one call sequence serves both directions: set SaveMode and the section, call the operations
// for the controls, then (after saving) Save the file.
//
// Each operation takes a name and replaces it with the full key it used: prefix + name, or, for
// an empty name, the key remembered for the control, else prefix + the control's default name
// (then remembered, so a later change of caption or text keeps the key).
class rg_KorvaneMFCZuJianPeiZhiLei : public Generated<rg_KorvaneMFCZuJianPeiZhiLei, rg_KorvanePeiZhiLei> {
public:
    // Control (its address) -> the key resolved for it by a call without a name.
    PtrIntToTextMap controlNames;
    // Non-zero saves (control -> settings), 0 restores (settings -> control).
    int32_t SaveMode = 0;
    QUORELLA_OBJECT_DERIVED(rg_KorvaneMFCZuJianPeiZhiLei, rg_KorvanePeiZhiLei, controlNames, SaveMode)

    // Key "组合框" + name (default: the caption, else the box's window id). Kind 0: the selected
    // index (-1 for none), for a colour list the colour under key + ".颜色"; kind 1: the text under
    // key + ".内容"; any other kind only fixes the key.
    void SyncComboBox(rg_KorvaneZuGeKuang1& box, WideText& name, int32_t kind);
    // Key "Korvane选中框" + name (default: the box's text); the checked state as "真"/"假". Restoring
    // sets the state and redraws only when it differs; no event fires.
    void SyncCheckBox(rg_KorvaneXuanZhongKuang9& box, WideText& name);
    // Key "Korvane选中框单选类" + name (default: the window id of the first member); the selected
    // index (0 when none is checked).
    void SyncRadioGroup(rg_KorvaneXuanZhongKuangChanXuanLei1& group, WideText& name);

    [[nodiscard]] bool equals(const ObjectBase& other) const override { return &other == this; }

private:
    WideText resolveKey(const void* control, const WideText& prefix, WideText& name,
                        const WideText& defaultName);
};

// The program's one settings object, empty until the start sequence loads "软件配置.ini"; used on the
// UI thread only.
inline rg_KorvaneMFCZuJianPeiZhiLei GlobalSettings;
