#pragma once
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

// The program's text value: UTF-16 code units, copied on assignment.
// It is a std::u16string with the operations the program uses on top; positions are
// int and -1 means "absent", as callers throughout the program expect.
class WideText : public std::u16string {
public:
    using std::u16string::basic_string;
    WideText() = default;
    WideText(const std::u16string& s) : std::u16string(s) {}
    WideText(std::u16string&& s) noexcept : std::u16string(std::move(s)) {}
    WideText(std::u16string_view s) : std::u16string(s) {}

    [[nodiscard]] int length() const { return static_cast<int>(size()); }
    [[nodiscard]] bool isEmpty() const { return empty(); }
    [[nodiscard]] const std::u16string& str() const { return *this; }

    // Forwards from `from`; -1 when absent. An empty needle is found at `from` when in range.
    [[nodiscard]] int indexOf(std::u16string_view needle, int from = 0, bool ignoreAsciiCase = false) const;
    // Backwards: the last occurrence starting at or before `from` (-1 = from the end).
    [[nodiscard]] int lastIndexOf(std::u16string_view needle, int from = -1,
                                  bool ignoreAsciiCase = false) const;
    [[nodiscard]] bool contains(std::u16string_view needle, bool ignoreAsciiCase = false) const {
        return indexOf(needle, 0, ignoreAsciiCase) >= 0;
    }
    [[nodiscard]] bool startsWith(std::u16string_view prefix) const;
    [[nodiscard]] bool endsWith(std::u16string_view suffix) const;

    // Replaces occurrences of `search` from `from` on: all when maxCount < 0, none when 0,
    // at most maxCount otherwise. Returns the number replaced.
    int replaceText(std::u16string_view search, std::u16string_view replacement, int maxCount = -1,
                    int from = 0, bool ignoreAsciiCase = false);

    // Substrings with bounds clamped to the text; never throw.
    [[nodiscard]] WideText mid(int start, int count = -1) const;
    [[nodiscard]] WideText left(int count) const;
    [[nodiscard]] WideText right(int count) const;

    // Case change touches the ASCII letters only.
    [[nodiscard]] WideText toUpperAscii() const;
    [[nodiscard]] WideText toLowerAscii() const;

    // Blank: code units below 33 and U+3000.
    [[nodiscard]] WideText trimmed() const;
    [[nodiscard]] WideText trimmedLeft() const;
    [[nodiscard]] WideText trimmedRight() const;
    static bool isBlank(char16_t c) { return c < 33 || c == 0x3000; }

    // Ordinal comparison by code unit; a proper prefix sorts first.
    [[nodiscard]] int compare(std::u16string_view other, bool ignoreAsciiCase = false) const;

    [[nodiscard]] static WideText number(int64_t value);
    // Decimal integer parse like wcstol: leading blanks, sign, digits; 0 when none.
    [[nodiscard]] int64_t toInt64() const;
    [[nodiscard]] int toInt() const { return static_cast<int>(toInt64()); }
};

inline WideText operator+(const WideText& a, const WideText& b) {
    WideText r(a);
    r += b;
    return r;
}
inline WideText operator+(const WideText& a, const char16_t* b) {
    WideText r(a);
    r += b;
    return r;
}
inline WideText operator+(const char16_t* a, const WideText& b) {
    WideText r(a);
    r += b;
    return r;
}
inline WideText operator+(const WideText& a, char16_t b) {
    WideText r(a);
    r += b;
    return r;
}

inline char16_t toUpperAscii(char16_t c) {
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}
inline char16_t toLowerAscii(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

template <>
struct std::hash<WideText> {
    size_t operator()(const WideText& t) const noexcept { return std::hash<std::u16string>{}(t); }
};
