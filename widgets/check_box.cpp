/*
 * Implements the check box presets and the radio group's bookkeeping. The group keeps raw pointers
 * to buttons it does not own, and each member's radioGroup.group points back at the group.
 * Selection changes go through SetSelectedIndex, which fires nothing, or MemberPressed, which
 * fires SelectionChanged. Both set each member's checked flag directly and redraw only the members
 * whose flag changed.
 */
#include "widgets/check_box.h"

// Presets over the button defaults: check mode, a mark as tall as the text, no centring, no left
// padding, and every back and border state in the parent's colour.
rg_KorvaneXuanZhongKuang9::rg_KorvaneXuanZhongKuang9() {
    checkMode = 1;
    backColours.setAll(ColourFromParent);
    borderColours.setAll(ColourFromParent);
    checkStyle = 2;
    centred = 0;
    leftPadding = 0;
}

bool rg_KorvaneXuanZhongKuang9::assignFrom(const ObjectBase& other) {
    const auto* source = dynamic_cast<const rg_KorvaneXuanZhongKuang9*>(&other);
    if (!source) return false;
    CopyFrom(*source);
    return true;
}

// Only members that still point at this group are cleared; a member linked to another group keeps
// that link.
rg_KorvaneXuanZhongKuangChanXuanLei1::~rg_KorvaneXuanZhongKuangChanXuanLei1() {
    // A member that outlives its group must not reach it.
    for (rg_KorvaneAnNiu1* member : members)
        if (member && member->radioGroup.group == this) member->radioGroup.group = nullptr;
}

bool rg_KorvaneXuanZhongKuangChanXuanLei1::assignFrom(const ObjectBase& other) {
    const auto* source = dynamic_cast<const rg_KorvaneXuanZhongKuangChanXuanLei1*>(&other);
    if (!source) return false;
    CopyFrom(*source);
    return true;
}

void rg_KorvaneXuanZhongKuangChanXuanLei1::CopyFrom(const rg_KorvaneXuanZhongKuangChanXuanLei1& other) {
    if (&other == this) return;
    // Only the pointers are copied, so both groups then list the same buttons; those buttons'
    // radioGroup links stay as they were.
    members = other.members;
    templateBox.CopyFrom(other.templateBox);
}

void rg_KorvaneXuanZhongKuangChanXuanLei1::Destroy() {
    templateBox.Destroy();
    SelectionChanged.unbind();
    members.clear();
}

void rg_KorvaneXuanZhongKuangChanXuanLei1::SetSelectedIndex(int32_t index) {
    for (int32_t i = 0; i < static_cast<int32_t>(members.size()); ++i) {
        rg_KorvaneAnNiu1* member = members[static_cast<size_t>(i)];
        const int32_t want = i == index ? 1 : 0;
        if (!member || member->checked == want) continue;
        member->checked = want;
        member->Redraw();
    }
}

int32_t rg_KorvaneXuanZhongKuangChanXuanLei1::GetSelectedIndex() const {
    for (size_t i = 0; i < members.size(); ++i)
        if (members[i] && members[i]->checked) return static_cast<int32_t>(i);
    return 0;
}

int32_t rg_KorvaneXuanZhongKuangChanXuanLei1::IndexOf(const rg_KorvaneAnNiu1* member) const {
    for (size_t i = 0; i < members.size(); ++i)
        if (members[i] == member) return static_cast<int32_t>(i);
    return -1;
}

// A member that is not in the list leaves every listed member unchecked, and SelectionChanged then
// reports index -1.
void rg_KorvaneXuanZhongKuangChanXuanLei1::MemberPressed(rg_KorvaneAnNiu1* member) {
    for (rg_KorvaneAnNiu1* m : members) {
        if (!m) continue;
        const int32_t want = m == member ? 1 : 0;
        if (m->checked == want) continue;
        m->checked = want;
        m->Redraw();
    }
    SelectionChanged.fire(this, member, IndexOf(member));
}
