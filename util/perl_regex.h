#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "util/wide_text.h"

// A Perl-compatible regular expression over UTF-16 code units (PCRE2, 16-bit).
// Each code unit is one character, so texts with unpaired surrogates are searched like any other;
// \s, \d and \w keep their ASCII meaning. The options are PCRE2 compile options (0: none).
class PerlRegex {
public:
    explicit PerlRegex(std::u16string_view pattern, uint32_t options = 0);
    ~PerlRegex();
    PerlRegex(const PerlRegex&) = delete;
    PerlRegex& operator=(const PerlRegex&) = delete;

    [[nodiscard]] bool isValid() const { return code_ != nullptr; }

    // One match: the start and length of the whole match and of every capture group
    // (an unset group has start -1 and length 0).
    struct Match {
        struct Span {
            int start = -1;
            int length = 0;
        };
        std::vector<Span> groups;  // [0] is the whole match
        [[nodiscard]] int start() const { return groups[0].start; }
        [[nodiscard]] int length() const { return groups[0].length; }
        [[nodiscard]] int end() const { return groups[0].start + groups[0].length; }
        [[nodiscard]] std::u16string_view group(std::u16string_view text, int index) const;
    };

    // Every match from left to right, none overlapping; an empty match moves the search on by one.
    // An invalid pattern, or a search the engine gives up on, ends the list where it stands.
    [[nodiscard]] std::vector<Match> findAll(std::u16string_view text) const;

    using Replacer = std::function<void(const Match&, std::u16string_view text, WideText& out)>;
    // The text with every match replaced by what `replacer` appends to `out`.
    // An invalid pattern gives the text unchanged.
    [[nodiscard]] WideText replaceAll(std::u16string_view text, const Replacer& replacer) const;

private:
    struct Code;
    std::unique_ptr<Code> code_;
};
