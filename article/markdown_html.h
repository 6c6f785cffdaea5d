#pragma once
#include <string>
#include <string_view>

#include "util/wide_text.h"

// md4c parser flags of the two Markdown dialects that model answers are read in.
// GitHub: permissive URL, e-mail and www autolinks, tables, strikethrough, task lists.
inline constexpr unsigned MarkdownGithubFlags = 0x0F0C;
// The same with LaTeX math spans.
inline constexpr unsigned MarkdownGithubMathFlags = 0x1F0C;

// Markdown to HTML through md4c's one-call renderer (which only skips a UTF-8 byte-order mark).
// An error reported by md4c gives the empty text.
[[nodiscard]] WideText ConvertMarkdownToHtml(std::u16string_view markdown, unsigned parserFlags);
// The same, md4c's UTF-8 output as it comes (false on an error), for callers that decode it themselves.
[[nodiscard]] bool RenderMarkdownUtf8(std::u16string_view markdown, unsigned parserFlags, std::string& html);

// md4c before 0.5.0 does not start an HTML block at a line that opens with an <h2>..<h6> element
// followed by more text, and renders that line as a paragraph. This turns every <p> whose whole
// content is one <h2>..<h6> element back into that element.
void UnwrapHeadingParagraphs(WideText& html);
