#pragma once
#include <cstdint>
#include <memory>

#include "util/object_base.h"
#include "util/sync.h"
#include "util/wide_text.h"

// Search-and-replace with regular expressions on UTF-16 text (PCRE2, 16-bit code units).
// Matching always ignores case and treats "^"/"$" as line anchors; "\r", "\n" and "\r\n" each end a
// line. The replacement text understands $1..$99, $&, $`, $' and $$.
//
// Copies share the compiled engine with the instance they came from: compiling on one of them
// changes the pattern that all of them replace with, as with one shared scripting object.
class rg_KorvaneZhengZeBiaoDaShiLei : public Generated<rg_KorvaneZhengZeBiaoDaShiLei> {
public:
    rg_KorvaneZhengZeBiaoDaShiLei();
    rg_KorvaneZhengZeBiaoDaShiLei(const rg_KorvaneZhengZeBiaoDaShiLei& other);
    rg_KorvaneZhengZeBiaoDaShiLei& operator=(const rg_KorvaneZhengZeBiaoDaShiLei& other);
    ~rg_KorvaneZhengZeBiaoDaShiLei() override;

    // Sets the pattern (and whether every match or only the first is replaced); creates the engine on
    // the first call. Returns the created flag: 1 once the engine exists. An invalid pattern still
    // returns 1; Replace then leaves texts unchanged.
    int32_t Compile(const WideText& pattern, bool global);
    // The text with the matches of the current pattern replaced. When nothing can be replaced
    // (no engine yet, an invalid pattern, a failed match) the text comes back unchanged, so a caller
    // that assigns the result never loses its text.
    [[nodiscard]] WideText Replace(const WideText& text, const WideText& replacement) const;

    // Whether the current pattern compiled; tells a pattern error from "no match".
    [[nodiscard]] bool hasValidPattern() const;

    // Equality holds only for the same instance; assignment shares the engine.
    bool equals(const ObjectBase& other) const override { return &other == this; }
    bool assignFrom(const ObjectBase& other) override;
    void resetToDefault() override;

    int32_t createdFlag = 0;

    QUORELLA_OBJECT(rg_KorvaneZhengZeBiaoDaShiLei, createdFlag)

private:
    struct Engine;
    std::shared_ptr<Engine> engine_;
    std::shared_ptr<CriticalSection> creationLock_;
};

// The typesetting pass's expression; compiled by its first user, not at start.
extern rg_KorvaneZhengZeBiaoDaShiLei ArticleLayoutRegex;
