/*
 * Gives the 16-bit PCRE2 calls a non-null subject pointer, compiles patterns with an optional
 * newline convention plus JIT code, and sizes match data from a compiled pattern.
 */
#include "util/pcre16.h"

namespace pcre16 {

PCRE2_SPTR Units(std::u16string_view text) {
    // An empty view may have a null data(). Pointing at this static unit keeps the pointer valid
    // while the length stays 0.
    static const char16_t empty = 0;
    return reinterpret_cast<PCRE2_SPTR>(text.empty() ? &empty : text.data());
}

Code Compile(std::u16string_view pattern, uint32_t options, uint32_t newline) {
    pcre2_compile_context* context = nullptr;
    if (newline != 0) {
        context = pcre2_compile_context_create(nullptr);
        if (!context) return nullptr;
        pcre2_set_newline(context, newline);
    }
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    Code code(pcre2_compile(Units(pattern), pattern.size(), options, &error, &errorOffset, context));
    // The context is needed only while compiling, so it is freed on success and failure alike.
    if (context) pcre2_compile_context_free(context);
    // JIT is an optimisation only: without it the interpreter gives the same matches.
    if (code) pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
    return code;
}

MatchData NewMatchData(const pcre2_code* code) {
    return MatchData(pcre2_match_data_create_from_pattern(code, nullptr));
}

}  // namespace pcre16
