#pragma once
#include <cstdint>

#include "util/html_tag_text.h"
#include "util/layout_position.h"
#include "util/object_base.h"
#include "util/paced_message_pump.h"
#include "util/regular_expression.h"
#include "util/wide_text.h"

// Finds HTML elements in a page by tag specifications, without a document tree.
//
// A specification is either a tag name followed by ","-separated attribute conditions
// (‘div’, ‘div,class=content’, ‘a,href’, ‘,id=main’, ‘p,class=a b’) or a literal opening tag
// (‘<div class="x">’) whose attributes are the conditions. A tag matches when its name is the one
// asked for (any tag for an empty name) and, when there are conditions, at least one condition
// matches at least one of its attributes. Names and values compare in ASCII lower case.
//
// The end of an element is found by counting nested tags of the same name; only the exact "</name>"
// closes (not "</name >"), and an element without a closing tag is its opening tag alone. Elements
// nested in a match are matches too. Positions are UTF-16 code unit indexes into the page.
//
// The parser pumps the calling thread's window messages while it searches (about every 10 ms), so
// handlers may run in the middle of a search; they must not use the same parser.
class rg_KorvaneWangYeJieXiLei : public ObjectBase {
public:
    rg_KorvaneWangYeJieXiLei() = default;

    // Index 0 or more: the text of that matching element (0 = the first opening tag), or the empty
    // text; the stored page and the match list stay as they were. Index -1 (any negative index):
    // stores the page, empties the match list unless `append`, records every matching element and
    // returns the number of records as decimal text. With `inner` an element is its content only.
    WideText FindTags(const WideText& page, const WideText& specification, int32_t index = -1,
                      int32_t inner = 0, int32_t append = 0);
    // FindTags with index -1 for each "|"-separated specification (appending after the first),
    // then the matches sorted by start. Returns their number.
    int32_t FindTagsMulti(const WideText& page, const WideText& specifications);
    // The text of match i, cut from the stored page; empty when i is out of range.
    [[nodiscard]] WideText GetMatch(int32_t i) const;
    // Removes from `page` the elements that the "|"-separated specifications match, longest first,
    // except those whose opening tag contains a keyword of the "|"-separated keep list.
    void ExtractByTagLists(WideText& page, const WideText& specifications, const WideText& keepList);

    [[nodiscard]] int32_t matchCount() const { return matchList.count(); }
    [[nodiscard]] const rg_KorvaneWeiZhiLei* match(int32_t i) const { return matchList.get(i); }

    // Generated members.
    QUORELLA_HAND_WRITTEN_OBJECT(rg_KorvaneWangYeJieXiLei)

    ObjectArray<rg_KorvaneWeiZhiLei> matchList;
    int32_t openingCount = 0;
    int32_t closingCount = 0;
    WideText searchCopy;  // the page with A-Z lower-cased, only during a search
    WideText storedPage;
    WideText lastElementText;
    rg_KorvaneZhengZeBiaoDaShiLei regex;  // kept for the stream form; no search uses it
    int32_t searchCopyLength = 0;
    WideText openingPattern;
    int32_t openingPatternLength = 0;
    WideText tagEndPattern = u">";
    WideText nestingPattern;
    int32_t nestingPatternLength = 0;
    WideText closingPattern;
    int32_t closingPatternLength = 0;

private:
    // The end (exclusive) of the closing tag that matches the opening tag at `openAt`, or -1.
    int findMatchingClose(int openAt);
    // The next occurrence of `pattern` from `from` that is not the start of a longer name, or -1.
    int findNamed(const WideText& pattern, int from, bool boundaryRule);
    // Whether `pattern` stands at `at` and, under the rule, does not start a longer name.
    [[nodiscard]] bool isNamedAt(const WideText& pattern, int at, bool boundaryRule) const;

    // Pumping on every search step would cost a 1 MB page thousands of empty pumps. A step is far
    // shorter than a millisecond, so the clock is read only every 32 steps.
    PacedMessagePump pump_{10, 32};
};
