/*
 * Finds HTML elements in a page by tag name and attribute conditions, searching a lowercased copy
 * while reading results from the stored original. FindTags either returns the text of the index-th
 * matching element or, for a negative index, records start and end positions in matchList.
 * FindTagsMulti merges several specifications into one position-sorted list, GetMatch reads a
 * record back, and ExtractByTagLists uses both to cut elements out of a page. Closing tags are
 * paired with openings by one stack pass per element name, with a depth-counting search as
 * fallback. The pattern and length members are working state that FindTags sets before each
 * pairing or search step.
 */
#include "web/html_page_parser.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "util/object_stream.h"
#include "util/pattern_list.h"
#include "util/text_helpers.h"

namespace {

// Only lowercase letters and digits count; uppercase is covered because every test runs on the
// lowercased search copy.
bool isNameChar(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z');
}

// Returns false, instead of reading out of range, when at is negative or the pattern would run
// past the end.
bool matchesAt(const WideText& text, int at, const WideText& pattern) {
    return at >= 0 && static_cast<size_t>(at) + pattern.size() <= text.size() &&
           std::u16string_view(text).substr(at, pattern.size()) == std::u16string_view(pattern);
}

// A tag name with its attribute conditions.
struct Specification {
    WideText name;
    AttributePairs conditions;
};

// Without a "<" the specification is a lowercased list such as "div,class=main": the first piece
// names the tag and each later piece adds one key and value condition. Otherwise it is read as a
// sample tag, which supplies both the name and the attributes.
Specification readSpecification(const WideText& text) {
    Specification spec;
    if (text.indexOf(u"<") < 0) {
        TextArray pieces;
        SplitText(text.toLowerAscii(), pieces, u",", true, false);
        spec.name = pieces.get(0);
        for (int i = 1; i < pieces.count(); ++i) {
            TextArray parts;
            SplitText(pieces[i], parts, u"=", true, false);
            AddAttributePairs(parts.get(0), parts.get(1), spec.conditions);
        }
    } else {
        ParseTagAttributes(text, spec.conditions);
        spec.name = TagNameOf(text).toLowerAscii();
    }
    return spec;
}

// An empty key or value in a condition matches any key or value.
bool conditionMatches(const rg_KorvaneJianZhiLei& condition, const rg_KorvaneJianZhiLei& pair) {
    return (condition.key.isEmpty() || condition.key == pair.key) &&
           (condition.value.isEmpty() || condition.value == pair.value);
}

// Conditions are alternatives: a tag is accepted when one condition matches one of its attributes.
bool anyConditionMatches(const AttributePairs& conditions, const AttributePairs& pairs) {
    for (int c = 0; c < conditions.count(); ++c)
        for (int p = 0; p < pairs.count(); ++p)
            if (conditionMatches(*conditions.get(c), *pairs.get(p))) return true;
    return false;
}

// Gapped insertion sort with the gaps n/2, n/4, ..., 1; an entry moves left only past strictly
// greater keys. Not stable, and callers depend on exactly this order for equal keys.
template <class Key>
void shellSort(std::vector<rg_KorvaneWeiZhiLei>& records, Key key) {
    const int n = static_cast<int>(records.size());
    for (int gap = n / 2; gap > 0; gap /= 2) {
        for (int i = gap; i < n; ++i) {
            rg_KorvaneWeiZhiLei moving = records[i];
            const int64_t k = key(moving);
            int j = i;
            for (; j >= gap && key(records[j - gap]) > k; j -= gap) records[j] = records[j - gap];
            records[j] = moving;
        }
    }
}

std::vector<rg_KorvaneWeiZhiLei> recordsOf(const ObjectArray<rg_KorvaneWeiZhiLei>& list) {
    std::vector<rg_KorvaneWeiZhiLei> records;
    records.reserve(list.count());
    for (int i = 0; i < list.count(); ++i) records.push_back(*list.get(i));
    return records;
}

void setRecords(ObjectArray<rg_KorvaneWeiZhiLei>& list, const std::vector<rg_KorvaneWeiZhiLei>& records) {
    list.clear();
    for (const auto& r : records) list.add(r);
}

// Open and close positions of one element name over the search copy, paired by nesting depth in a
// single pass. Pairing with a stack gives each opening exactly the closing at which a depth count
// started after it first returns to zero, without rescanning the page for every element.
struct ElementPairs {
    std::vector<int> openAt;
    std::vector<int> closeEnd;  // parallel to openAt; -1 without a closing tag

    // The end of the closing tag paired with the opening at `at`; -2 when `at` is no opening here.
    [[nodiscard]] int closeEndFor(int at) const {
        // openAt is ascending because the pairing pass appends openings in page order, which makes
        // the binary search valid.
        const auto it = std::lower_bound(openAt.begin(), openAt.end(), at);
        if (it == openAt.end() || *it != at) return -2;
        return closeEnd[it - openAt.begin()];
    }
};

}  // namespace

WideText rg_KorvaneWangYeJieXiLei::FindTags(const WideText& page, const WideText& specification,
                                            int32_t index, int32_t inner, int32_t append) {
    // Any negative index lists the matches: a value below -1 would otherwise never advance.
    const bool listing = index < 0;
    // A single lookup restores the earlier stored page before returning, so a later GetMatch still
    // reads the page the last listing recorded against. Listing keeps the new page and starts a
    // fresh match list unless appending; appended records are read against this new page too.
    WideText rememberedPage;
    if (!listing)
        rememberedPage = storedPage;
    else if (!append)
        matchList.clear();

    storedPage = page;
    // Lowercasing keeps the length, so every position found in the copy is also valid in
    // storedPage.
    searchCopy = page.toLowerAscii();
    searchCopyLength = searchCopy.length();
    pump_.restart();

    const Specification spec = readSpecification(specification);
    const bool anyTag = spec.name.isEmpty();
    openingPattern = u"<" + spec.name;
    openingPatternLength = openingPattern.length();
    // With a name, the closing and nesting patterns are set once here; for any tag they are set
    // per element in the loop below.
    if (!anyTag) {
        closingPattern = u"</" + spec.name + u">";
        closingPatternLength = closingPattern.length();
        nestingPattern = openingPattern;
        nestingPatternLength = openingPatternLength;
    }

    // Pairings per element name, built on the first element of that name that needs one.
    std::unordered_map<WideText, ElementPairs> pairsByName;
    // The cache is keyed by name, but the scan uses the closingPattern and nestingPattern members,
    // so these must describe that name before the call, as the loop ensures just before. A closing
    // with no open element is ignored, and an opening never closed keeps -1. Example: in
    // "<b><b></b></b>" the openings at 0 and 3 get the closing ends 14 and 10.
    const auto pairsFor = [&](const WideText& name) -> const ElementPairs& {
        auto it = pairsByName.find(name);
        if (it != pairsByName.end()) return it->second;
        ElementPairs pairs;
        std::vector<size_t> open;
        for (int at = searchCopy.indexOf(u"<"); at >= 0; at = searchCopy.indexOf(u"<", at + 1)) {
            pump_.step();
            if (matchesAt(searchCopy, at, closingPattern)) {
                if (!open.empty()) {
                    pairs.closeEnd[open.back()] = at + closingPatternLength;
                    open.pop_back();
                }
            } else if (isNamedAt(nestingPattern, at, !name.isEmpty())) {
                open.push_back(pairs.openAt.size());
                pairs.openAt.push_back(at);
                pairs.closeEnd.push_back(-1);
            }
        }
        return pairsByName.emplace(name, std::move(pairs)).first->second;
    };

    AttributePairs attributes;
    int p = -1;
    int accepted = 0;
    for (;;) {
        // Without a name the opening pattern is just "<", matched with no boundary rule, so every
        // tag start is a candidate; with a name, "<b" does not stop at "<br".
        const int a = findNamed(openingPattern, p + 1, !anyTag);
        if (a < 0) break;
        const int tagEnd = searchCopy.indexOf(tagEndPattern, a + 1);
        if (tagEnd < 0) break;
        // The tag spans from its "<" through the first unit of the end pattern.
        const int tagLength = tagEnd - a + 1;
        // Read from the parser's own copy: a handler run by the pumping may change the caller's text.
        const WideText tag = storedPage.mid(a, tagLength);
        // For any tag, closing tags are not elements of their own and are skipped.
        if (anyTag && tag.startsWith(u"</")) {
            p = a;
            continue;
        }
        if (spec.conditions.count() > 0) {
            ParseTagAttributes(tag, attributes);
            if (!anyConditionMatches(spec.conditions, attributes)) {
                p = a;
                continue;
            }
        }
        // Only tags that pass the conditions are counted, so index 2 takes the third matching tag.
        if (!listing && accepted++ != index) {
            p = a;
            continue;
        }

        // From here the members describe this element's name, as pairsFor and findMatchingClose
        // need.
        const WideText name = anyTag ? TagNameOf(tag).toLowerAscii() : spec.name;
        closingPattern = u"</" + name + u">";
        closingPatternLength = closingPattern.length();
        nestingPattern = u"<" + name;
        nestingPatternLength = nestingPattern.length();

        const bool selfClosing = tag.endsWith(u"/>");
        int closeEnd = -1;
        if (!selfClosing) {
            // -2 means the pairing pass did not list this opening, so depth counting from it
            // decides instead; -1 from either means no closing tag was found.
            closeEnd = pairsFor(name).closeEndFor(a);
            if (closeEnd == -2) closeEnd = findMatchingClose(a);
        }
        // Example: an opening at 0 of length 3 whose closing "</b>" ends at 8 gives 0..8 for the
        // whole element and 3..4 for its content.
        int start = a;
        int end = closeEnd >= 0 ? closeEnd : tagEnd + 1;
        if (inner) {
            start = a + tagLength;
            // Without a closing tag the end falls before the start: the content reads as empty.
            end = selfClosing ? start : end - closingPatternLength;
        }

        if (!listing) {
            lastElementText = storedPage.mid(start, std::max(0, end - start));
            storedPage = rememberedPage;
            searchCopy.clear();
            return lastElementText;
        }
        rg_KorvaneWeiZhiLei record;
        record.Start = start;
        record.End = end;
        // Positions refer to storedPage, which stays the scanned page after a listing.
        matchList.add(record);
        // Go on right after the accepted opening tag, so nested elements are found as well.
        p = inner ? a + tagLength - 1 : a;
    }
    // The search copy is emptied on every return path, so it holds text only during a call.
    searchCopy.clear();
    if (listing) return WideText::number(matchList.count());
    // No element at the index: the earlier page is restored and the result is empty.
    storedPage = rememberedPage;
    return {};
}

bool rg_KorvaneWangYeJieXiLei::isNamedAt(const WideText& pattern, int at, bool boundaryRule) const {
    if (!matchesAt(searchCopy, at, pattern)) return false;
    const int after = at + pattern.length();
    // The boundary rule requires the end of the copy or a non-name unit right after the pattern.
    return !boundaryRule || after >= searchCopy.length() || !isNameChar(searchCopy[after]);
}

int rg_KorvaneWangYeJieXiLei::findNamed(const WideText& pattern, int from, bool boundaryRule) {
    for (;;) {
        pump_.step();
        const int at = searchCopy.indexOf(pattern, from);
        if (at < 0) return -1;
        const int after = at + pattern.length();
        // A candidate followed by a name unit is rejected and the search resumes one position
        // later.
        if (!boundaryRule || after >= searchCopy.length() || !isNameChar(searchCopy[after])) return at;
        from = at + 1;
    }
}

int rg_KorvaneWangYeJieXiLei::findMatchingClose(int openAt) {
    // Depth counting from the opening tag on, for an opening that the pairing pass did not list.
    const bool boundaryRule = nestingPatternLength > 1;
    openingCount = 1;
    closingCount = 0;
    int nextNesting = findNamed(nestingPattern, openAt + 1, boundaryRule);
    int nextClosing = searchCopy.indexOf(closingPattern, openAt + 1);
    // Openings seen before the next closing raise the depth, and the element ends at the closing
    // that brings both counts level. Example: for "<b><b></b></b>" from 0, the opening at 3 raises
    // the count to 2 and the closing at 10 returns 14.
    while (nextClosing >= 0) {
        if (nextNesting >= 0 && nextNesting < nextClosing) {
            ++openingCount;
            nextNesting = findNamed(nestingPattern, nextNesting + 1, boundaryRule);
            continue;
        }
        ++closingCount;
        if (closingCount == openingCount) return nextClosing + closingPatternLength;
        // When the nesting pattern also matches where this closing starts, its search moves past
        // it so that position is not counted again as an opening.
        if (nextNesting == nextClosing)
            nextNesting = findNamed(nestingPattern, nextClosing + 1, boundaryRule);
        nextClosing = searchCopy.indexOf(closingPattern, nextClosing + 1);
    }
    // The closings ran out before the depth returned to zero.
    return -1;
}

int32_t rg_KorvaneWangYeJieXiLei::FindTagsMulti(const WideText& page, const WideText& specifications) {
    TextArray pieces;
    SplitText(specifications, pieces, u"|", true, true);
    // With no pieces, one empty specification still runs, which lists every tag.
    if (pieces.empty()) pieces.add(WideText());
    // The first specification starts a fresh list and the rest append to it; an element matched by
    // two specifications is listed twice.
    for (int i = 0; i < pieces.count(); ++i) FindTags(page, pieces[i], -1, 0, i > 0 ? 1 : 0);
    auto records = recordsOf(matchList);
    // Records from all specifications are merged into start order; equal starts keep whatever
    // order the unstable sort leaves.
    shellSort(records, [](const rg_KorvaneWeiZhiLei& r) { return int64_t{r.Start}; });
    setRecords(matchList, records);
    return matchList.count();
}

WideText rg_KorvaneWangYeJieXiLei::GetMatch(int32_t i) const {
    const rg_KorvaneWeiZhiLei* record = matchList.get(i);
    // An index with no record gives empty text.
    if (!record) return {};
    return storedPage.mid(record->Start, std::max(0, record->End - record->Start));
}

void rg_KorvaneWangYeJieXiLei::ExtractByTagLists(WideText& page, const WideText& specifications,
                                                 const WideText& keepList) {
    TextArray pieces;
    SplitText(specifications, pieces, u"|", true, true);
    for (const WideText& piece : pieces) {
        // Each piece is searched in the page as it stands after earlier pieces were cut from it.
        FindTagsMulti(page, piece);
        auto records = recordsOf(matchList);
        // Sorted by length and then reversed, so the longest elements come first; removing an
        // outer element also removes the elements nested in it.
        shellSort(records, [](const rg_KorvaneWeiZhiLei& r) { return int64_t{r.End} - r.Start + 1; });
        std::reverse(records.begin(), records.end());
        setRecords(matchList, records);
        for (int i = 0; i < matchList.count(); ++i) {
            // The text comes from the parser's stored copy of the page, so the removals below do
            // not shift it.
            const WideText text = GetMatch(i);
            if (!keepList.isEmpty()) {
                int32_t position = 0;
                // The first span from "<" to ">" in the match is its opening tag; a tag that
                // matches the keep list keeps its element.
                const WideText openingTag = TextBetween(text, u"<", u">", position, false, true);
                if (MatchesPatternList(openingTag, keepList, 0, {}, u"|")) continue;
            }
            // Only the first occurrence of that text in the page is removed, wherever it lies.
            if (!text.isEmpty()) page.replaceText(text, u"", 1);
        }
    }
}

// Generated members. The stream form: both counters as one 8-byte value, then the other members in
// their order.
bool rg_KorvaneWangYeJieXiLei::equals(const ObjectBase& other) const {
    const auto* o = dynamic_cast<const rg_KorvaneWangYeJieXiLei*>(&other);
    // The descriptor check makes an object of another class, even a derived one, compare unequal.
    if (!o || &other.classDescriptor() != &descriptor()) return false;
    return matchList == o->matchList && openingCount == o->openingCount && closingCount == o->closingCount &&
           searchCopy == o->searchCopy && storedPage == o->storedPage &&
           lastElementText == o->lastElementText && regex.equals(o->regex) &&
           searchCopyLength == o->searchCopyLength && openingPattern == o->openingPattern &&
           openingPatternLength == o->openingPatternLength && tagEndPattern == o->tagEndPattern &&
           nestingPattern == o->nestingPattern && nestingPatternLength == o->nestingPatternLength &&
           closingPattern == o->closingPattern && closingPatternLength == o->closingPatternLength;
}

std::unique_ptr<ObjectBase> rg_KorvaneWangYeJieXiLei::clone() const {
    return std::make_unique<rg_KorvaneWangYeJieXiLei>(*this);
}

bool rg_KorvaneWangYeJieXiLei::assignFrom(const ObjectBase& other) {
    const auto* o = dynamic_cast<const rg_KorvaneWangYeJieXiLei*>(&other);
    if (!o) return false;
    // Self-assignment is skipped; assigning from another class returns false and leaves this
    // object unchanged.
    if (o != this) *this = *o;
    return true;
}

void rg_KorvaneWangYeJieXiLei::resetToDefault() {
    *this = rg_KorvaneWangYeJieXiLei();
}

std::string rg_KorvaneWangYeJieXiLei::debugText() const {
    std::string out = className();
    out += "{matches=[";
    for (int i = 0; i < matchList.count(); ++i) {
        if (i) out += ", ";
        out += std::to_string(matchList.get(i)->Start) + ".." + std::to_string(matchList.get(i)->End);
    }
    out += "], page=" + std::to_string(storedPage.size()) + " units, opening=";
    out += object_detail::debugText(openingPattern);
    out += '}';
    return out;
}

void rg_KorvaneWangYeJieXiLei::save(ObjectStream& stream) const {
    // openingCount fills the low 32 bits, widened as unsigned so a negative value does not spill
    // into the high half, and closingCount the high 32: counts 1 and 2 give 0x0000000200000001.
    stream.writeInt64(static_cast<int64_t>(static_cast<uint32_t>(openingCount)) |
                      (static_cast<int64_t>(closingCount) << 32));
    stream.writeInt32(matchList.count());
    for (int i = 0; i < matchList.count(); ++i) matchList.get(i)->save(stream);
    stream.writeText(searchCopy);
    stream.writeText(storedPage);
    stream.writeText(lastElementText);
    regex.save(stream);
    stream.writeInt32(searchCopyLength);
    stream.writeText(openingPattern);
    stream.writeInt32(openingPatternLength);
    stream.writeText(tagEndPattern);
    stream.writeText(nestingPattern);
    stream.writeInt32(nestingPatternLength);
    stream.writeText(closingPattern);
    stream.writeInt32(closingPatternLength);
}

void rg_KorvaneWangYeJieXiLei::load(ObjectStream& stream) {
    // Fields are read in exactly the order save writes them.
    const int64_t counters = stream.readInt64();
    openingCount = static_cast<int32_t>(counters & 0xFFFFFFFF);
    closingCount = static_cast<int32_t>(counters >> 32);
    matchList.clear();
    const int32_t count = stream.readInt32();
    // Reading stops at the first failing record and keeps the records read before it.
    for (int32_t i = 0; i < count && stream.ok(); ++i) {
        rg_KorvaneWeiZhiLei record;
        record.load(stream);
        if (stream.ok()) matchList.add(record);
    }
    searchCopy = stream.readText();
    storedPage = stream.readText();
    lastElementText = stream.readText();
    regex.load(stream);
    searchCopyLength = stream.readInt32();
    openingPattern = stream.readText();
    openingPatternLength = stream.readInt32();
    tagEndPattern = stream.readText();
    nestingPattern = stream.readText();
    nestingPatternLength = stream.readInt32();
    closingPattern = stream.readText();
    closingPatternLength = stream.readInt32();
}
