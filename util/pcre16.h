#pragma once
// The PCRE2 16-bit engine as the regular-expression wrappers use it; include only from .cpp files.
#include <cstdint>
#include <memory>
#include <string_view>

#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 16
#endif
#include <pcre2.h>

namespace pcre16 {

struct CodeFree {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataFree {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
using Code = std::unique_ptr<pcre2_code, CodeFree>;
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataFree>;

// The text as PCRE2 wants it: never a null pointer, even for an empty text.
[[nodiscard]] PCRE2_SPTR Units(std::u16string_view text);

// Compiles over UTF-16 code units (no UTF mode, so texts with lone surrogates stay searchable) and
// adds JIT code where the engine can; null for an invalid pattern. `newline` 0 keeps the build's
// default line ending.
[[nodiscard]] Code Compile(std::u16string_view pattern, uint32_t options, uint32_t newline = 0);
// Null only when memory runs out.
[[nodiscard]] MatchData NewMatchData(const pcre2_code* code);

}  // namespace pcre16
