#pragma once
#include "util/containers.h"
#include "util/wide_text.h"

// Cuts an article into lines in which every paragraph element ("<p" .. "</p>", any case, so a
// "<pre" opens one too) stays whole with the line breaks inside it; the rest is split at line
// breaks and after every "<br>" and "<br />". Lines are trimmed, empty ones dropped. The text's
// line breaks are normalised to "\r\n" on the way.
void SplitArticleLines(WideText& text, TextArray& lines);

// Rebuilds a text line by line, paragraph elements kept whole and in place: a leading list
// numbering (NumberedHeadingPattern) is removed; a line without one has its first visible text
// trimmed, with a "<br />" put after a picture that this text directly follows; other lines are
// trimmed. "&nbsp;" and the spelling of "<br>" tags are kept as written; no text is dropped or
// moved, only numberings and blanks go. Line breaks (CR LF, LF or a lone CR) come out as "\r\n".
void TypesetArticleLines(WideText& text);
