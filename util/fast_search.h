#pragma once
#include <cstdint>

#include "util/containers.h"
#include "util/object_base.h"

// Indexes a text once (per code unit value, the ascending list of its positions) and then finds
// patterns without scanning the text, ignoring the case of ASCII letters. Every object carries a
// 256 KB table: build them as locals. One thread at a time.
class rg_KorvaneKuaiSuXinZhaoWenBenLei : public Generated<rg_KorvaneKuaiSuXinZhaoWenBenLei> {
public:
    int32_t TextLength = 0;
    int32_t FoldFlag = 0;  // 1 when A-Z were folded to a-z while indexing
    // Per code unit value the index of its position list; 0 when the code unit does not occur.
    IntArray PositionTable = IntArray(65536, 0);
    // Entry 0 stays empty so that 0 in the table means absent.
    ValueArray<IntArray> PositionLists;

    // Indexes the text, forgetting any earlier one.
    void Build(const WideText& text);
    // The first index at or after `start` where the pattern occurs, or -1 (also for an empty pattern).
    [[nodiscard]] int32_t Find(const WideText& pattern, int32_t start = 0) const;

    // The object member makes equality one of identity.
    [[nodiscard]] bool equals(const ObjectBase& other) const override { return &other == this; }

    QUORELLA_OBJECT(rg_KorvaneKuaiSuXinZhaoWenBenLei, TextLength, FoldFlag, PositionTable, PositionLists)
};

// Replaces every occurrence of `search`, matched without ASCII case through a fast-search index.
// Overlapping matches each give one replacement ("aaa" with "aa" -> "X" gives "XX"). An empty search
// text changes nothing.
void ReplaceAll(WideText& text, const WideText& search, const WideText& replacement);
