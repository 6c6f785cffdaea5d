/*
 * Each instance holds a shared Engine: a mutex, the pattern text and a shared pointer to an
 * immutable CompiledPattern. Compile creates the engine under the creation lock and swaps in a new
 * compiled pattern only when the pattern or the global flag changes. Replace takes a snapshot of
 * the current compiled pattern and calls pcre2_match in a loop. It copies the unmatched text and
 * expands the replacement for each match through appendExpansion. Copies and assignments share
 * both the engine and the creation lock.
 */
#include "util/regular_expression.h"

#include <mutex>

#include "util/pcre16.h"

rg_KorvaneZhengZeBiaoDaShiLei ArticleLayoutRegex;

namespace {

// One compiled pattern; immutable once built, so a Replace can keep using it while another
// Compile swaps in a newer one.
struct CompiledPattern {
    pcre16::Code code;
    // The number of capture groups, which bounds the $n references; it stays 0 when compilation
    // failed.
    uint32_t groupCount = 0;
    bool global = false;
};

std::shared_ptr<const CompiledPattern> compilePattern(const WideText& pattern, bool global) {
    auto compiled = std::make_shared<CompiledPattern>();
    compiled->global = global;
    compiled->code = pcre16::Compile(pattern, PCRE2_CASELESS | PCRE2_MULTILINE, PCRE2_NEWLINE_ANYCRLF);
    if (compiled->code)
        pcre2_pattern_info(compiled->code.get(), PCRE2_INFO_CAPTURECOUNT, &compiled->groupCount);
    return compiled;
}

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

void appendRange(WideText& out, const WideText& subject, PCRE2_SIZE from, PCRE2_SIZE to) {
    // An unset group (one that took no part in the match) or an empty range appends nothing, so
    // such a $n expands to an empty text.
    if (from == PCRE2_UNSET || to == PCRE2_UNSET || to <= from) return;
    out.append(subject, from, to - from);
}

// Expands one replacement for the match in `ovector`.
void appendExpansion(WideText& out, const WideText& replacement, const WideText& subject,
                     const PCRE2_SIZE* ovector, uint32_t groupCount) {
    const size_t n = replacement.size();
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = replacement[i];
        // A "$" at the very end of the replacement is kept as written.
        if (c != u'$' || i + 1 >= n) {
            out += c;
            continue;
        }
        const char16_t next = replacement[i + 1];
        if (next == u'$') {
            out += u'$';
            ++i;
        } else if (next == u'&') {
            appendRange(out, subject, ovector[0], ovector[1]);
            ++i;
        } else if (next == u'`') {
            // $` is the text before the match and $' the text after it.
            appendRange(out, subject, 0, ovector[0]);
            ++i;
        } else if (next == u'\'') {
            appendRange(out, subject, ovector[1], subject.size());
            ++i;
        } else if (isDigit(next)) {
            // Two digits win when they name a group; "$10" with one group is group 1 and a "0".
            uint32_t group = next - u'0';
            size_t used = 1;
            if (i + 2 < n && isDigit(replacement[i + 2])) {
                const uint32_t twoDigits = group * 10 + (replacement[i + 2] - u'0');
                if (twoDigits >= 1 && twoDigits <= groupCount) {
                    group = twoDigits;
                    used = 2;
                }
            }
            // "$0" and group numbers above groupCount keep the "$". The digit is then copied on
            // the next pass, so "$0" stays "$0".
            if (group >= 1 && group <= groupCount) {
                appendRange(out, subject, ovector[2 * group], ovector[2 * group + 1]);
                i += used;
            } else {
                out += u'$';
            }
        } else {
            // Any other character after "$" leaves both the "$" and that character as written.
            out += u'$';
        }
    }
}

}  // namespace

struct rg_KorvaneZhengZeBiaoDaShiLei::Engine {
    // Guards pattern and compiled. Replace holds it only to copy the pointer, so matching runs
    // outside the lock.
    std::mutex lock;
    WideText pattern;
    std::shared_ptr<const CompiledPattern> compiled;

    std::shared_ptr<const CompiledPattern> current() {
        std::lock_guard g(lock);
        return compiled;
    }
};

rg_KorvaneZhengZeBiaoDaShiLei::rg_KorvaneZhengZeBiaoDaShiLei()
    : creationLock_(std::make_shared<CriticalSection>()) {}

// A copy shares the same engine and creation lock objects instead of making new ones.
rg_KorvaneZhengZeBiaoDaShiLei::rg_KorvaneZhengZeBiaoDaShiLei(const rg_KorvaneZhengZeBiaoDaShiLei& other)
    : Generated(other),
      createdFlag(other.createdFlag),
      engine_(other.engine_),
      creationLock_(other.creationLock_) {}

rg_KorvaneZhengZeBiaoDaShiLei& rg_KorvaneZhengZeBiaoDaShiLei::operator=(
    const rg_KorvaneZhengZeBiaoDaShiLei& other) {
    assignFrom(other);
    return *this;
}

rg_KorvaneZhengZeBiaoDaShiLei::~rg_KorvaneZhengZeBiaoDaShiLei() = default;

bool rg_KorvaneZhengZeBiaoDaShiLei::assignFrom(const ObjectBase& other) {
    const auto* source = dynamic_cast<const rg_KorvaneZhengZeBiaoDaShiLei*>(&other);
    // A source of another type changes nothing and returns false. Assigning an instance to itself
    // is a no-op.
    if (!source) return false;
    if (source != this) {
        createdFlag = source->createdFlag;
        engine_ = source->engine_;
        creationLock_ = source->creationLock_;
    }
    return true;
}

void rg_KorvaneZhengZeBiaoDaShiLei::resetToDefault() {
    createdFlag = 0;
    engine_.reset();
    // Dropping the engine and taking a fresh lock detaches this instance from its copies.
    creationLock_ = std::make_shared<CriticalSection>();
}

int32_t rg_KorvaneZhengZeBiaoDaShiLei::Compile(const WideText& pattern, bool global) {
    {
        CriticalSectionGuard guard(*creationLock_);
        // The engine is created once under the creation lock, and createdFlag is set to 1 on every
        // call.
        if (!engine_) engine_ = std::make_shared<Engine>();
        createdFlag = 1;
    }
    std::lock_guard g(engine_->lock);
    // Setting the same pattern again (a global compiled on every use) costs no recompilation.
    if (engine_->compiled && engine_->pattern == pattern && engine_->compiled->global == global)
        return createdFlag;
    engine_->pattern = pattern;
    // Replacing the shared pointer keeps an older CompiledPattern alive until every Replace that
    // took it has finished.
    engine_->compiled = compilePattern(pattern, global);
    return createdFlag;
}

bool rg_KorvaneZhengZeBiaoDaShiLei::hasValidPattern() const {
    if (!engine_) return false;
    const auto compiled = engine_->current();
    return compiled && compiled->code;
}

WideText rg_KorvaneZhengZeBiaoDaShiLei::Replace(const WideText& text, const WideText& replacement) const {
    if (!engine_) return text;
    const auto compiled = engine_->current();
    if (!compiled || !compiled->code) return text;

    const pcre16::MatchData matchData = pcre16::NewMatchData(compiled->code.get());
    if (!matchData) return text;

    const PCRE2_SPTR subject = pcre16::Units(text);
    const PCRE2_SIZE length = text.size();
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(matchData.get());

    WideText out;
    PCRE2_SIZE copiedUpTo = 0;
    PCRE2_SIZE start = 0;
    uint32_t options = 0;
    for (;;) {
        const int rc =
            pcre2_match(compiled->code.get(), subject, length, start, options, matchData.get(), nullptr);
        if (rc == PCRE2_ERROR_NOMATCH) {
            if (options == 0) break;
            // The last match was empty and no non-empty one starts there: step over one character
            // (a "\r\n" pair counts as one, so a line end is never split).
            const bool crlf = start + 1 < length && text[start] == u'\r' && text[start + 1] == u'\n';
            start += crlf ? 2 : 1;
            options = 0;
            // start may equal the length, so an empty match at the end of the text is still found.
            if (start > length) break;
            continue;
        }
        if (rc < 0) return text;  // match limits or other engine errors: leave the text alone
        const PCRE2_SIZE matchStart = ovector[0];
        const PCRE2_SIZE matchEnd = ovector[1];
        // \K can report a match that ends before it starts; such a result cannot be spliced.
        if (matchEnd < matchStart || matchStart < copiedUpTo) return text;
        out.append(text, copiedUpTo, matchStart - copiedUpTo);
        appendExpansion(out, replacement, text, ovector, compiled->groupCount);
        copiedUpTo = matchEnd;
        if (!compiled->global) break;
        start = matchEnd;
        // With pattern "x*", replacement "-" and text "ab": there are empty matches at 0, 1 and 2.
        // Each is followed by a failed anchored retry that steps on one unit, and the result is
        // "-a-b-".
        options = matchStart == matchEnd ? (PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED) : 0;
    }
    // Nothing copied and nothing produced means either no match or a result equal to the text
    // itself, so the original text is returned.
    if (copiedUpTo == 0 && out.empty()) return text;  // no match at all
    out.append(text, copiedUpTo, length - copiedUpTo);
    return out;
}
