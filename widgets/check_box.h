#pragma once
#include <cstdint>

#include "util/containers.h"
#include "util/event_slot.h"
#include "util/object_base.h"
#include "widgets/button.h"

// The check box: a button preset to check mode, with a mark as tall as its text beside the text,
// on the parent's colour. Reset restores these presets; assignment accepts only check boxes.
class rg_KorvaneXuanZhongKuang9 : public Generated<rg_KorvaneXuanZhongKuang9, rg_KorvaneAnNiu1> {
public:
    QUORELLA_OBJECT_DERIVED(rg_KorvaneXuanZhongKuang9, rg_KorvaneAnNiu1)

    rg_KorvaneXuanZhongKuang9();
    ~rg_KorvaneXuanZhongKuang9() override { detachEvents(); }

    bool assignFrom(const ObjectBase& other) override;
};

// Ties check boxes in radio style together: a press checks only the pressed member. Owners fill
// `members` and point each member's radioGroup at the group; the list is not streamed (references
// mean nothing in a stream), the template check box is.
class rg_KorvaneXuanZhongKuangChanXuanLei1 : public Generated<rg_KorvaneXuanZhongKuangChanXuanLei1> {
public:
    ValueArray<rg_KorvaneAnNiu1*> members;
    rg_KorvaneXuanZhongKuang9 templateBox;  // kept with the group, otherwise unused
    QUORELLA_OBJECT(rg_KorvaneXuanZhongKuangChanXuanLei1, templateBox)

    // (member pressed, its index in the list or -1)
    EventSlot<rg_KorvaneAnNiu1*, int32_t> SelectionChanged;

    rg_KorvaneXuanZhongKuangChanXuanLei1() = default;
    rg_KorvaneXuanZhongKuangChanXuanLei1(const rg_KorvaneXuanZhongKuangChanXuanLei1& other) = default;
    rg_KorvaneXuanZhongKuangChanXuanLei1& operator=(const rg_KorvaneXuanZhongKuangChanXuanLei1& other) =
        default;
    ~rg_KorvaneXuanZhongKuangChanXuanLei1() override;

    bool assignFrom(const ObjectBase& other) override;
    void CopyFrom(const rg_KorvaneXuanZhongKuangChanXuanLei1& other);
    // The members belong to the owner and stay as they are.
    void Destroy();

    // Only the member at `index` ends checked (none for an index outside the list); members whose
    // flag changed are redrawn. Fires nothing.
    void SetSelectedIndex(int32_t index);
    // The first checked member's index; 0 when none is checked.
    [[nodiscard]] int32_t GetSelectedIndex() const;
    [[nodiscard]] int32_t IndexOf(const rg_KorvaneAnNiu1* member) const;

    // A member's accepted press: it alone is checked, then SelectionChanged fires.
    void MemberPressed(rg_KorvaneAnNiu1* member);
};
