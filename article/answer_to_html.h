#pragma once
#include <cstdint>

#include "util/wide_text.h"

// The typesetting choices of the article options, in the order of their radio buttons.
inline constexpr int32_t kTypesetKeepOriginal = 0;  // "保持原文"
inline constexpr int32_t kTypesetPlainText = 1;     // "纯文本"
inline constexpr int32_t kTypesetHtml = 2;          // "HTML"

// Turns a model answer (Markdown, an HTML fragment, a whole page in a ```html fence, or reasoning
// between <think> tags) into the article: HTML with indented paragraphs and "\r\n" line breaks, or
// plain text, as `mode` chooses; the answer stays unchanged in mode 0. With `wrapFlag` 1 the bare
// text lines of an HTML answer are wrapped in paragraphs and what Markdown is left in it is rendered.
void ConvertAnswerToHtml(WideText& text, int32_t mode, int32_t wrapFlag);
