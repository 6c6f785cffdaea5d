#pragma once
#include <cstdint>

#include "util/containers.h"
#include "util/wide_text.h"

// The title step's texts: prompts, answer cleaning and the history (its flow is in
// app/main_window_titles.cpp).

// The integer tag of each title button.
enum TitleKind : int32_t {
    TitleChange = 0,
    TitleShorten = 1,
    TitleExpand = 2,
    TitleFromReference = 3,
};

// "改变", "缩短", "扩展", "生成"; empty for other kinds.
[[nodiscard]] WideText TitleActionWord(int32_t kind);

// The prompt of a title request before any reference block. `countText` is "一" or "5",
// `referenceWord` "和参考文档" or empty. Empty for an unknown kind.
[[nodiscard]] WideText BuildTitlePrompt(int32_t kind, const WideText& countText,
                                        const WideText& referenceWord, const WideText& creationType,
                                        const WideText& mainTitle);

// The whole prompt of a title request, five titles or one; `reference` is empty when the
// reference document is not used.
[[nodiscard]] WideText BuildTitleRequestPrompt(int32_t kind, bool five, const WideText& creationType,
                                               const WideText& mainTitle, const WideText& reference);

// Removes the bold markers and the "标题" labels a model likes to put around a title.
void RemoveTitleMarkers(WideText& answer);

// The lines of a five-title answer after typesetting, in answer order, trimmed; empty ones dropped.
[[nodiscard]] TextArray SplitTitleLines(WideText answer);

// Most recent first, no two equal; a title already first leaves the history as it is.
void AddTitleToHistory(TextArray& history, const WideText& title);
