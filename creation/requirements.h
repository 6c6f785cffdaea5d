#pragma once
#include <cstdint>

#include "util/containers.h"
#include "util/wide_text.h"

// The creation-requirements step's texts: the instruction the later steps send with the title (its
// flow is in app/main_window_requirements.cpp).

// RequirementsButton's caption while idle and while the step runs (its running flag).
inline const WideText RequirementsButtonText = u"生成\r\n创作\r\n要求";
inline const WideText RequirementsButtonBusyText = u"生成\r\n创作\r\n要求\r\n中..";

// "", "简要精确" or "具有详细步骤" by the selected index of RequirementStyleBox (none: "").
[[nodiscard]] WideText RequirementStyleText(int32_t selectedIndex);

// The whole prompt of a requirement request; `reference` is empty when the reference is not used.
[[nodiscard]] WideText BuildRequirementsPrompt(const WideText& mainTitle, const WideText& styleText,
                                               const WideText& creationType, const WideText& reference);

// Removes the instruction labels and bold markers, then trims.
void CleanRequirementsAnswer(WideText& answer);

// The text's line breaks become backslash-n (in place); then most recent first, no two equal.
void AddRequirementToHistory(TextArray& history, WideText& text);

// What RequirementsBox writes when an item is chosen: every backslash-n becomes a line break.
void UnescapeRequirementLineBreaks(WideText& text);
