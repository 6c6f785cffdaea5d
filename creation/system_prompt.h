#pragma once
#include <array>

#include "util/containers.h"
#include "util/wide_text.h"

// The system prompt that every creation step sends: the AI definition the user set in the main
// window, turned into Chinese sentences joined without any separator (each item of the definition
// lists is a whole sentence with its own punctuation).

// The audience traits in the order the prompt numbers them (not their order on the screen).
extern const std::array<const char16_t*, 20> AudienceTraitOrder;

// The texts of the definition controls, as they stand.
struct AiDefinition {
    WideText creationType;
    WideText role;
    WideText style;
    WideText domain;
    WideText purpose;
    WideText interaction;
    bool audienceChecked = false;
    // The trait boxes' texts in AudienceTraitOrder; missing ones count as empty.
    TextArray traits;
};

// Not empty and not exactly "无" ("无 " with a blank is a value).
[[nodiscard]] bool HasDefinitionValue(const WideText& text);

[[nodiscard]] WideText ComposeSystemPrompt(const AiDefinition& definition);
