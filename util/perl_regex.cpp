/*
 * PerlRegex keeps its compiled PCRE2 code behind a private struct. findAll calls pcre2_match again
 * and again from a moving offset and records the group spans of each match. replaceAll builds its
 * result from findAll's list: it copies the text between matches and lets the replacer append each
 * substitute.
 */
#include "util/perl_regex.h"

#include "util/pcre16.h"

struct PerlRegex::Code {
    pcre16::Code code;
};

PerlRegex::PerlRegex(std::u16string_view pattern, uint32_t options) {
    pcre16::Code code = pcre16::Compile(pattern, options);
    // With an invalid pattern code_ stays null, so isValid is false and findAll returns no
    // matches.
    if (code) code_ = std::make_unique<Code>(Code{std::move(code)});
}

PerlRegex::~PerlRegex() = default;

std::u16string_view PerlRegex::Match::group(std::u16string_view text, int index) const {
    if (index < 0 || index >= static_cast<int>(groups.size()) || groups[index].start < 0) return {};
    return text.substr(groups[index].start, groups[index].length);
}

std::vector<PerlRegex::Match> PerlRegex::findAll(std::u16string_view text) const {
    std::vector<Match> matches;
    if (!code_) return matches;
    const pcre16::MatchData md = pcre16::NewMatchData(code_->code.get());
    if (!md) return matches;
    const PCRE2_SPTR subject = pcre16::Units(text);
    const PCRE2_SIZE length = text.size();
    PCRE2_SIZE offset = 0;
    uint32_t flags = 0;
    while (offset <= length) {
        const int rc = pcre2_match(code_->code.get(), subject, length, offset, flags, md.get(), nullptr);
        if (rc == PCRE2_ERROR_NOMATCH && flags != 0) {
            // No non-empty match at the place of an empty one: step over one code unit.
            flags = 0;
            ++offset;
            continue;
        }
        if (rc < 0) break;
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(md.get());
        const uint32_t pairs = pcre2_get_ovector_count(md.get());
        Match m;
        m.groups.resize(pairs);
        // rc is one more than the highest set group, so the groups above it keep start -1. An rc
        // of 0 means the ovector was too small, and then every pair is read.
        for (uint32_t i = 0; i < pairs && i < static_cast<uint32_t>(rc == 0 ? pairs : rc); ++i) {
            if (ovector[2 * i] == PCRE2_UNSET) continue;
            m.groups[i].start = static_cast<int>(ovector[2 * i]);
            m.groups[i].length = static_cast<int>(ovector[2 * i + 1] - ovector[2 * i]);
        }
        const PCRE2_SIZE end = ovector[1];
        // A look-behind may let a match end before the search offset; never go backwards.
        if (end < offset) break;
        matches.push_back(std::move(m));
        // With "x*" on "ab": there is an empty match at 0 and the anchored non-empty retry fails,
        // so the search moves to 1. The same happens at 1 and 2, which gives three empty matches
        // before the offset passes the length.
        flags = (end == ovector[0]) ? (PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED) : 0;
        offset = end;
    }
    return matches;
}

WideText PerlRegex::replaceAll(std::u16string_view text, const Replacer& replacer) const {
    const std::vector<Match> matches = findAll(text);
    if (matches.empty()) return WideText(text);
    WideText out;
    out.reserve(text.size() + text.size() / 10);
    size_t cursor = 0;
    for (const Match& m : matches) {
        // A match that starts before the cursor is skipped, so no text is copied twice.
        if (static_cast<size_t>(m.start()) < cursor) continue;
        out.append(text.substr(cursor, m.start() - cursor));
        replacer(m, text, out);
        cursor = m.end();
    }
    out.append(text.substr(cursor));
    return out;
}
