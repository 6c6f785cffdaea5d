#pragma once
#include <cstdint>

#include "util/containers.h"
#include "util/object_base.h"
#include "util/wide_text.h"

// Reading one HTML tag's text ("<a href=x>"): its name and its attributes. Shared by the page parser
// and the tag filter; both look at tags as flat text, without a document tree.

// One attribute (or one attribute condition): key and value, both stored trimmed.
class rg_KorvaneJianZhiLei : public Generated<rg_KorvaneJianZhiLei> {
public:
    rg_KorvaneJianZhiLei() = default;
    rg_KorvaneJianZhiLei(const WideText& key, const WideText& value) { Construct(key, value); }
    void Construct(const WideText& key, const WideText& value) {
        this->key = key.trimmed();
        this->value = value.trimmed();
    }

    WideText key;
    WideText value;

    QUORELLA_OBJECT(rg_KorvaneJianZhiLei, key, value)
};

// The code units of a tag text, as the attribute reader walks them.
class rg_KorvaneWenBenQuChanZiLei : public Generated<rg_KorvaneWenBenQuChanZiLei> {
public:
    void SetText(const WideText& text) {
        codeUnits.assign(text.begin(), text.end());
        count = static_cast<int32_t>(text.size());
    }

    CharArray codeUnits;
    int32_t count = 0;

    QUORELLA_OBJECT(rg_KorvaneWenBenQuChanZiLei, codeUnits, count)
};

using AttributePairs = ObjectArray<rg_KorvaneJianZhiLei>;

// The name of an opening or closing tag text: "\r"/"\n" count as blanks and every "/" is dropped;
// the name runs from after the first "<" to the first blank of the text, else to the first ">",
// else to the end. ‘<div class="a">’ gives ‘div’, ‘</p>’ ‘p’, ‘<br/>’ ‘br’, ‘<!-- x -->’ ‘!--’.
// Letters keep their case.
[[nodiscard]] WideText TagNameOf(const WideText& tagText);
// The same, cleaning the text itself ("\r"/"\n" to blanks, "/" removed) on the way.
WideText TagNameOfInPlace(WideText& tagText);

// Replaces `pairs` with the attributes of a tag text, names and values lower-cased (A-Z); an
// attribute without value gives no pair, a value of several words one pair per word.
void ParseTagAttributes(const WideText& tagText, AttributePairs& pairs);

// Appends the pairs of one attribute: one per blank-separated word of the value, or, for a value
// without words, one pair with an empty value when the name is not blank.
void AddAttributePairs(const WideText& name, const WideText& value, AttributePairs& pairs);
