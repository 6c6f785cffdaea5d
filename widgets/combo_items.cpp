/*
 * Turns item text into list items: ItemLinesOf chooses between the text as given and
 * PairBareLineFeeds, and ReadItemLines builds one item per line.
 */
#include "widgets/combo_items.h"

#include "util/text_helpers.h"

WideText PairBareLineFeeds(const WideText& text, const WideText& separator) {
    TextArray lines;
    SplitTextAtAnyChar(text, lines, u"\r\n");
    WideText out;
    // With separator |, the lines a, b and c on bare line feeds give a|b; the unpaired c is
    // dropped.
    for (int i = 0; i + 1 < lines.count(); i += 2) {
        if (i > 0) out += u"\r\n";
        out += lines[i] + separator + lines[i + 1];
    }
    return out;
}

WideText ItemLinesOf(const WideText& text, const WideText& separator) {
    if (text.contains(u"\r\n") || !text.contains(u"\n")) return text;
    return PairBareLineFeeds(text, separator);
}

void ReadItemLines(const WideText& text, WideText& separator, int32_t iconZeroByDefault, ComboItems& items) {
    TextArray lines;
    SplitText(text, lines, u"\r\n");
    items.clear();
    for (int i = 0; i < lines.count(); ++i) {
        const WideText& line = lines[i];
        if (i == 0 && line.startsWith(SeparatorDeclaration)) {
            separator = Replaced(line, SeparatorDeclaration, u"");
            continue;
        }
        TextArray fields;
        // Splitting comes before {124} is turned back into a bar, so an escaped bar survives:
        // A{124}B|5||7|1 gives text A|B, value 5, icon -1 (0 with iconZeroByDefault 1), extra 7
        // and state 1.
        SplitText(line, fields, separator);
        rg_KorvaneXiangMu item;
        item.Text = Replaced(fields.get(0), EscapedVerticalBar, u"|");
        item.Value = fields.get(1).toInt();
        const WideText icon = fields.get(2);
        item.IconIndex = icon.empty() ? (iconZeroByDefault == 1 ? 0 : -1) : icon.toInt();
        const WideText extra = fields.get(3);
        item.Extra = extra.empty() ? -1 : extra.toInt();
        item.State = fields.get(4).toInt();
        items.add(item);
    }
}
