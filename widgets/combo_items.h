#pragma once
#include <cstdint>

#include "util/object_base.h"
#include "util/wide_text.h"

// One item of the combo box's list: a text and four numbers.
class rg_KorvaneXiangMu : public Generated<rg_KorvaneXiangMu> {
public:
    static constexpr const char16_t* SeparatorText = u"[-]";

    // "[-]" makes the item a separator rule.
    WideText Text;
    // A colour in colour lists, the group index of added items, otherwise field 1 of its line.
    int32_t Value = 0;
    // Slot in the combo box's picture group; -1 or an empty slot draws none.
    int32_t IconIndex = 0;
    // Carried for the owner; the combo box does not read it.
    int32_t Extra = 0;
    // 0 normal; 1 greyed and not choosable; 2 and above not choosable, the value is the text colour.
    int32_t State = 0;
    QUORELLA_OBJECT(rg_KorvaneXiangMu, Text, Value, IconIndex, Extra, State)

    void CopyMembers(const rg_KorvaneXiangMu& other) { assignFrom(other); }
    [[nodiscard]] bool isSeparator() const { return Text == SeparatorText; }
};

using ComboItems = ObjectArray<rg_KorvaneXiangMu>;

// A first line starting with this declares the field separator of the lines (the marker removed).
inline const WideText SeparatorDeclaration = u"{参数分隔符}";
// Stands for a vertical bar inside an item's text field.
inline const WideText EscapedVerticalBar = u"{124}";

// Turns a text of bare line feeds into "\r\n" lines of two fields: L0 + separator + L1, L2 +
// separator + L3, ...; an odd last line is dropped.
[[nodiscard]] WideText PairBareLineFeeds(const WideText& text, const WideText& separator);

// Replaces `items` with one item per "\r\n" line of `text`, fields text|value|icon|extra|state
// split at `separator`. A declaration first line changes `separator` for good and gives no item.
// An empty icon field gives 0 with iconZeroByDefault, else -1; an empty extra field -1.
void ReadItemLines(const WideText& text, WideText& separator, int32_t iconZeroByDefault, ComboItems& items);

// What SetItemsText fills from: the text itself when it holds "\r\n" (or no line feed at all),
// else its bare line feeds paired.
[[nodiscard]] WideText ItemLinesOf(const WideText& text, const WideText& separator);
