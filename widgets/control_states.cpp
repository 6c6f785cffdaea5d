#include "widgets/control_states.h"

#include "widgets/check_box.h"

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
    const WideText fallback = WideText::number(first ? first->window().id() : 0);
    const WideText key = resolveKey(&group, u"Korvane选中框单选类", name, fallback);
    const int32_t current = group.GetSelectedIndex();
    if (SaveMode != 0)
        SetInt(key, current);
    else
        group.SetSelectedIndex(GetInt(key, current));
}
