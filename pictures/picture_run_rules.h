#pragma once
#include <cstdint>

#include "pictures/picture_panel.h"
#include "relay/request_fields.h"
#include "util/containers.h"
#include "util/wide_text.h"

// The rules of a picture matching run that need no window: which paragraphs may get a picture,
// how many are planned, the pacing, the prompt texts and the HTML of an inserted picture.

// A paragraph needs at least this many UTF-16 code units of visible text to get a picture.
constexpr int32_t PictureParagraphMinLength = 50;

// The insertion rate in percent by the rate group's index (5, 10, 20, 30, 50, 70, 90, 100; none
// checked reads 0, so 5).
[[nodiscard]] int32_t PictureRatePercent(int32_t rateIndex);

// The smallest n of 1, 2, 3 ... with (n / candidates) x 100 > rate, in double precision in that
// order: 10 candidates at 30 % plan 4, at 100 % plan 11.
[[nodiscard]] int32_t PlanPictureCount(int32_t candidates, int32_t ratePercent);

// The pause after queueing a task, by the engine's index: 500 ms for engines 0 to 4, 800 ms for
// 9, 1,500 ms for every other index and for -1.
[[nodiscard]] int32_t PicturePauseMs(int32_t engineIndex);

// & < > " as character references, so a picture address stays inside its attribute.
[[nodiscard]] WideText EscapeHtmlAttribute(const WideText& text);

// "\r\n<p" [ style="text-align:center;"] "><img src="" address "" /></p>", the address
// attribute-escaped.
[[nodiscard]] WideText PictureParagraphHtml(const WideText& address, bool centred);

// The prompt of an article task: the paragraph without tags, blank lines dropped and every line
// trimmed, character references decoded, trimmed.
[[nodiscard]] WideText PicturePromptText(const WideText& paragraph);

// The selection as the run keeps it: in the visual view without tags and trimmed; in the source
// view as selected.
[[nodiscard]] WideText SelectionTextForPicture(const WideText& selectedHtml, bool sourceView);

// The prompt of the selection task: character references decoded, trimmed.
[[nodiscard]] WideText SelectionPromptText(const WideText& selectionText);

// Whether an article line holds a picture ("<img", ASCII case ignored).
[[nodiscard]] bool HoldsPicture(const WideText& line);

// The visible length of a line: tags removed, trimmed, in UTF-16 code units.
[[nodiscard]] int32_t PlainTextLength(const WideText& line);

// A picture line with its pictures taken out; empty when nothing but an empty paragraph or line
// breaks is left.
[[nodiscard]] WideText CleanPictureLine(const WideText& line);

// Puts a cleaned line in place of its old text in the article. An emptied line takes one
// preceding "<br />\r\n", "<br />" or "\r\n" with it.
void ApplyCleanedLine(WideText& article, const WideText& oldLine, const WideText& cleanedLine);

// The candidate pass over the article's lines, from the last line up: lines keep only the
// paragraphs that may get a picture. Without keepPictures the pictures already in the article are
// taken out of it (and of the lines). True when pictures were taken out.
bool PickPictureCandidates(WideText& article, TextArray& lines, bool keepPictures);

// The payload fields of one picture request from the panel's values.
[[nodiscard]] PictureRequestFields BuildPictureRequestFields(const WideText& text,
                                                             const PicturePanelSnapshot& panel);

// A task row carries the panel as it was when the task was queued, as one text.
[[nodiscard]] WideText EncodePanelSnapshot(const PicturePanelSnapshot& panel);
[[nodiscard]] PicturePanelSnapshot DecodePanelSnapshot(const WideText& text);
