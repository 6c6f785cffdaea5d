/*
 * Implements WideText's search, replace, substring, trim, compare and number operations on top of
 * std::u16string, with int positions clamped to the text instead of throwing. Case-insensitive
 * work folds only A to Z, through the local equalAt.
 */
#include "util/wide_text.h"

#include <algorithm>

namespace {

bool equalAt(const char16_t* a, std::u16string_view b, bool ignoreAsciiCase) {
    // Reads b.size() units from a, so callers pass a position with at least that many units left
    // in the text.
    if (!ignoreAsciiCase) return std::char_traits<char16_t>::compare(a, b.data(), b.size()) == 0;
    for (size_t i = 0; i < b.size(); ++i)
        if (toLowerAscii(a[i]) != toLowerAscii(b[i])) return false;
    return true;
}

}  // namespace

int WideText::indexOf(std::u16string_view needle, int from, bool ignoreAsciiCase) const {
    const int n = length();
    const int m = static_cast<int>(needle.size());
    if (from < 0) from = 0;
    // Written as m > n - from so the sum cannot overflow. An empty needle passes for any from up
    // to n and is found at from.
    if (from > n || m > n - from) return -1;
    if (!ignoreAsciiCase) {
        const size_t pos = find(needle, static_cast<size_t>(from));
        return pos == npos ? -1 : static_cast<int>(pos);
    }
    for (int i = from; i <= n - m; ++i)
        if (equalAt(data() + i, needle, true)) return i;
    return -1;
}

int WideText::lastIndexOf(std::u16string_view needle, int from, bool ignoreAsciiCase) const {
    const int n = length();
    const int m = static_cast<int>(needle.size());
    if (m > n) return -1;
    // A negative or too-late from starts at the last place a full needle fits: in "abcabc", "bc"
    // from 5 starts at 4 and is found there. An empty needle with from -1 gives n.
    int start = (from < 0 || from > n - m) ? n - m : from;
    for (int i = start; i >= 0; --i)
        if (equalAt(data() + i, needle, ignoreAsciiCase)) return i;
    return -1;
}

bool WideText::startsWith(std::u16string_view prefix) const {
    return size() >= prefix.size() && std::u16string_view(*this).substr(0, prefix.size()) == prefix;
}

bool WideText::endsWith(std::u16string_view suffix) const {
    return size() >= suffix.size() && std::u16string_view(*this).substr(size() - suffix.size()) == suffix;
}

int WideText::replaceText(std::u16string_view search, std::u16string_view replacement, int maxCount, int from,
                          bool ignoreAsciiCase) {
    // An empty search would match everywhere, so nothing is replaced; a maxCount of 0 also leaves
    // the text as it is.
    if (search.empty() || maxCount == 0) return 0;
    WideText out;
    int count = 0;
    int pos = std::max(from, 0);
    int copied = 0;
    while (maxCount < 0 || count < maxCount) {
        const int hit = indexOf(search, pos, ignoreAsciiCase);
        if (hit < 0) break;
        out.append(*this, copied, hit - copied);
        out.append(replacement);
        // Searching resumes after the matched text, so matches never overlap and inserted
        // replacements are never searched: in "aaa", replacing "aa" hits only at 0 and keeps the
        // trailing "a".
        copied = pos = hit + static_cast<int>(search.size());
        ++count;
    }
    // With no hit the text stays untouched and out is dropped.
    if (count == 0) return 0;
    out.append(*this, copied, npos);
    // All hits were found in the old text before the rebuilt one takes its place.
    swap(out);
    return count;
}

WideText WideText::mid(int start, int count) const {
    const int n = length();
    if (start < 0) start = 0;
    if (start >= n || count == 0) return {};
    // A negative count, or one past the end, takes the rest: mid(2, 10) on "hello" gives "llo".
    if (count < 0 || count > n - start) count = n - start;
    return WideText(substr(start, count));
}

WideText WideText::left(int count) const {
    return mid(0, std::max(count, 0));
}

WideText WideText::right(int count) const {
    const int n = length();
    if (count <= 0) return {};
    if (count >= n) return *this;
    return WideText(substr(n - count));
}

WideText WideText::toUpperAscii() const {
    WideText r(*this);
    for (auto& c : r) c = ::toUpperAscii(c);
    return r;
}

WideText WideText::toLowerAscii() const {
    WideText r(*this);
    for (auto& c : r) c = ::toLowerAscii(c);
    return r;
}

WideText WideText::trimmedLeft() const {
    size_t i = 0;
    while (i < size() && isBlank((*this)[i])) ++i;
    return WideText(substr(i));
}

WideText WideText::trimmedRight() const {
    size_t n = size();
    while (n > 0 && isBlank((*this)[n - 1])) --n;
    return WideText(substr(0, n));
}

WideText WideText::trimmed() const {
    return trimmedLeft().trimmedRight();
}

int WideText::compare(std::u16string_view other, bool ignoreAsciiCase) const {
    const size_t n = std::min(size(), other.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t a = (*this)[i], b = other[i];
        if (ignoreAsciiCase) {
            a = ::toLowerAscii(a);
            b = ::toLowerAscii(b);
        }
        if (a != b) return a < b ? -1 : 1;
    }
    // Equal up to the shorter length: the shorter text sorts first, so "ab" comes before "abc".
    if (size() == other.size()) return 0;
    return size() < other.size() ? -1 : 1;
}

WideText WideText::number(int64_t value) {
    // std::to_string gives ASCII digits and an optional minus sign, which widen one to one into
    // UTF-16 units.
    const std::string s = std::to_string(value);
    return WideText(s.begin(), s.end());
}

int64_t WideText::toInt64() const {
    size_t i = 0;
    while (i < size() && ((*this)[i] == u' ' || ((*this)[i] >= 9 && (*this)[i] <= 13))) ++i;
    bool negative = false;
    if (i < size() && ((*this)[i] == u'-' || (*this)[i] == u'+')) negative = (*this)[i++] == u'-';
    uint64_t v = 0;
    // Digits stop at the first non-digit, so "12ab" gives 12 and "ab" gives 0.
    for (; i < size() && (*this)[i] >= u'0' && (*this)[i] <= u'9'; ++i) v = v * 10 + ((*this)[i] - u'0');
    return negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
}
