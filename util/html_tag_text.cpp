/*
 * Reads a tag's name and attributes from its flat text. Name reading blanks line breaks, drops
 * every "/" and cuts from the first "<" to the first blank or ">". ParseTagAttributes walks the
 * code units as a small state machine: it waits for a name token, collects it up to "=", then
 * reads a quoted or bare value. It hands each name and value to AddAttributePairs, which
 * lower-cases them and adds one pair per word of the value.
 */
#include "util/html_tag_text.h"

#include "util/text_helpers.h"

namespace {

void blankLineBreaks(WideText& text) {
    for (char16_t& c : text)
        if (c == u'\r' || c == u'\n') c = u' ';
}

WideText nameOfCleanedTag(const WideText& cleaned) {
    const int s = cleaned.indexOf(u"<");
    int e = cleaned.indexOf(u" ");
    if (e < 0) e = cleaned.indexOf(u">");
    // With e at length + 1 the name runs to the text's end. Example: "<br" gives s 0, e 4, and
    // mid(1, 3) is "br".
    if (e < 0) e = cleaned.length() + 1;
    // A blank or ">" directly after the "<" gives an empty name; for "< a>", s is 0 and e is 1.
    if (e <= s + 1) return {};
    return cleaned.mid(s + 1, e - s - 1);
}

WideText textBetween(const rg_KorvaneWenBenQuChanZiLei& units, int first, int last) {
    if (first < 0) first = 0;
    if (last >= units.count) last = units.count - 1;
    // Bounds are clamped to the code units held, and a reversed range gives the empty text.
    if (last < first) return {};
    return WideText(units.codeUnits.data() + first, static_cast<size_t>(last - first + 1));
}

}  // namespace

WideText TagNameOfInPlace(WideText& tagText) {
    blankLineBreaks(tagText);
    std::erase(tagText, u'/');
    return nameOfCleanedTag(tagText);
}

WideText TagNameOf(const WideText& tagText) {
    WideText copy = tagText;
    return TagNameOfInPlace(copy);
}

void AddAttributePairs(const WideText& name, const WideText& value, AttributePairs& pairs) {
    const WideText lowered = value.toLowerAscii().trimmed();
    TextArray words;
    SplitText(lowered, words, u" ", true, true);
    if (!words.empty()) {
        const WideText key = name.trimmedLeft().toLowerAscii();
        // The key is left-trimmed and lower-cased once, and Construct trims both key and value
        // again.
        for (const WideText& word : words) pairs.add(rg_KorvaneJianZhiLei(key, word));
        return;
    }
    // A value with no words gives a single pair, and only when the name or the lowered value is
    // not empty.
    if (!name.trimmed().isEmpty() || !lowered.isEmpty())
        pairs.add(rg_KorvaneJianZhiLei(name.toLowerAscii(), value.toLowerAscii()));
}

void ParseTagAttributes(const WideText& tagText, AttributePairs& pairs) {
    pairs.clear();
    WideText text = tagText;
    blankLineBreaks(text);
    rg_KorvaneWenBenQuChanZiLei units;
    units.SetText(text);

    constexpr int kNone = -1;
    WideText name;           // attribute name waiting for its value
    // tokenStart holds the delimiter before the token, hence the +1 wherever text is taken from
    // it.
    int tokenStart = kNone;  // the code unit before the current token
    bool quoted = false;
    char16_t quote = 0;

    for (int i = 0; i < units.count; ++i) {
        const char16_t c = units.codeUnits[i];
        if (name.isEmpty()) {
            if (tokenStart == kNone) {
                // The first blank or ">" after the tag name starts a name token, so the tag name
                // itself is never read as an attribute.
                if (c == u' ' || c == u'>') tokenStart = i;
            } else if (c == u'<' || c == u'>') {
                // A "<" or ">" before any "=" drops the pending name token.
                tokenStart = kNone;
            } else if (c == u'=') {
                name = textBetween(units, tokenStart + 1, i - 1).trimmed();
                tokenStart = kNone;
                // Words before the last are attributes without a value.
                const int lastBlank = name.lastIndexOf(u" ");
                if (lastBlank >= 0) name = name.mid(lastBlank + 1);
            }
        } else if (tokenStart == kNone) {
            if (c == u'"' || c == u'\'') {
                // For a quoted value tokenStart is the quote itself, so the value begins after it.
                // The other quote character inside stays part of the value.
                tokenStart = i;
                quoted = true;
                quote = c;
            } else if (c != u' ' && c != u'>') {
                // For a bare value tokenStart is set one before it, so the value begins at c.
                tokenStart = i - 1;
            }
        } else if (quoted) {
            if (c == quote) {
                AddAttributePairs(name, textBetween(units, tokenStart + 1, i - 1), pairs);
                name.clear();
                tokenStart = kNone;
                quoted = false;
            }
        } else if (c == u' ' || c == u'>' || c == u'<') {
            // Example: in `<img src=a.png/>` the "/" before ">" is left out, so the value is
            // "a.png".
            const bool selfClosing = c == u'>' && i > 0 && units.codeUnits[i - 1] == u'/';
            AddAttributePairs(name, textBetween(units, tokenStart + 1, selfClosing ? i - 2 : i - 1), pairs);
            name.clear();
            // The delimiter that ended the value already starts the next name token, so no further
            // blank is needed.
            tokenStart = i;  // the delimiter starts the next name token
        }
    }
    // A value still open at the text's end, quoted or bare, is taken up to the last code unit.
    if (tokenStart != kNone && !name.isEmpty())
        AddAttributePairs(name, textBetween(units, tokenStart + 1, units.count - 1), pairs);
}
