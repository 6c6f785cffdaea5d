/*
 * Every Sync call first gets the control's key from resolveKey. With SaveMode non-zero it then
 * writes the control's current value under that key. Otherwise it reads the stored value back,
 * passing the current value as the default, so a key missing from the section leaves the control
 * as it is.
 */
#include "widgets/control_states.h"

#include "widgets/check_box.h"
#include "widgets/combo_box.h"

// A non-empty name is used as given and not remembered. Only unnamed calls read and fill
// controlNames, keyed by the control's address, so the key chosen the first time stays even if the
// default name changes later.
WideText rg_KorvaneMFCZuJianPeiZhiLei::resolveKey(const void* control, const WideText& prefix, WideText& name,
                                                  const WideText& defaultName) {
    WideText key;
    if (!name.empty()) {
        key = prefix + name;
    } else {
        const auto id = reinterpret_cast<intptr_t>(control);
        const auto known = controlNames.find(id);
        if (known != controlNames.end()) {
            key = known->second;
        } else {
            key = prefix + defaultName;
            controlNames[id] = key;
        }
    }
    name = key;
    return key;
}

void rg_KorvaneMFCZuJianPeiZhiLei::SyncCheckBox(rg_KorvaneXuanZhongKuang9& box, WideText& name) {
    const WideText key = resolveKey(&box, u"Korvane选中框", name, box.GetText());
    const bool current = box.checked != 0;
    if (SaveMode != 0) {
        SetBool(key, current);
        return;
    }
    const bool stored = GetBool(key, current);
    if (stored == current) return;
    box.checked = stored ? 1 : 0;
    box.Redraw();
}

void rg_KorvaneMFCZuJianPeiZhiLei::SyncRadioGroup(rg_KorvaneXuanZhongKuangChanXuanLei1& group,
                                                  WideText& name) {
    // Unnamed groups take the window id of their first member.
    const rg_KorvaneAnNiu1* first = group.members.empty() ? nullptr : group.members.front();
    // With no members the fallback is "0", so every empty unnamed group resolves to the same key
    // text.
    const WideText fallback = WideText::number(first ? first->window().id() : 0);
    const WideText key = resolveKey(&group, u"Korvane选中框单选类", name, fallback);
    const int32_t current = group.GetSelectedIndex();
    if (SaveMode != 0)
        SetInt(key, current);
    else
        group.SetSelectedIndex(GetInt(key, current));
}

void rg_KorvaneMFCZuJianPeiZhiLei::SyncComboBox(rg_KorvaneZuGeKuang1& box, WideText& name, int32_t kind) {
    // A box without caption falls back to its window id.
    const WideText fallback =
        box.GetCaption().empty() ? WideText::number(box.window().id()) : box.GetCaption();
    const WideText key = resolveKey(&box, u"组合框", name, fallback);
    if (kind == 0) {
        // A colour list stores its colour under its own key and returns, so its selected index is
        // never saved or restored.
        if (box.ColourList > 0) {
            const WideText colourKey = key + u".颜色";
            if (SaveMode != 0)
                SetInt(colourKey, box.GetColour());
            else
                box.SetColour(GetInt(colourKey, box.GetColour()));
            return;
        }
        const int32_t index = box.GetSelectedIndex();
        if (SaveMode != 0)
            SetInt(key, index);
        else
            box.SelectItem(GetInt(key, index));
    } else if (kind == 1) {
        const WideText textKey = key + u".内容";
        if (SaveMode != 0)
            SetText(textKey, box.GetText());
        else
            box.SelectItemByText(GetText(textKey, box.GetText()));
    }
}
