#pragma once
#include <cstdint>

#include "util/containers.h"
#include "util/object_base.h"

// Hands out the lines of a text one by one. Assign SourceText, call Begin (or BeginAnyBreak), then
// call NextLine while LastIndex is not below ReadPosition. One thread at a time.
class rg_KorvaneDouRuYiHangLei : public Generated<rg_KorvaneDouRuYiHangLei> {
public:
    int32_t ReadPosition = 0;  // first code unit of the next line
    WideText SourceText;
    WideText Separator;
    int32_t LastIndex = 0;  // length of SourceText - 1
    int32_t SeparatorLength = 0;
    // The several-separator mode BeginAnyBreak switches on: any of SeparatorList ends a line (the
    // first in the list wins where two start at the same place), and MatchIndex tells which one
    // ended the last line (-1: none, the text ended).
    TextArray SeparatorList;
    int32_t MultiSeparator = 0;
    int32_t LineEnd = 0;  // where the last line handed out ended
    int32_t MatchIndex = 0;
    WideText SpareText;

    // An empty separator or "\r\n" picks "\r\n", "\r" or "\n", whichever SourceText holds first in
    // that order ("\n" when none); any other separator is used as given.
    void Begin(const WideText& separator = {});
    // Every "\r\n", "\r" and "\n" ends a line, whatever the text holds elsewhere. Separator is
    // still the one Begin would pick (the text's own), so a caller can tell a break of another
    // kind by the separator NextLine gives out.
    void BeginAnyBreak();
    // The next line; returns the new ReadPosition. After the end the line is empty and nothing moves.
    // separatorOut receives the separator that ended the line, empty for a last line without one.
    int32_t NextLine(WideText& line, WideText* separatorOut = nullptr);

    // The object member makes equality one of identity.
    [[nodiscard]] bool equals(const ObjectBase& other) const override { return &other == this; }

    QUORELLA_OBJECT(rg_KorvaneDouRuYiHangLei, ReadPosition, SourceText, Separator, LastIndex, SeparatorLength,
                    SeparatorList, MultiSeparator, LineEnd, MatchIndex, SpareText)
};
