#pragma once
#include "util/wide_text.h"

// Removes HTML tags from `text` in place, putting `replacement` where something was removed (one
// replacement per run of adjacent removals).
//   removeList: comma-separated tag names to remove, every other tag stays; exactly "-1" turns the
//               tag pass off.
//   keepList:   used only when removeList is empty: comma-separated tag names to keep, every other
//               tag goes. With both lists empty every tag goes.
//   contentList: comma-separated element names removed together with their content first.
// Names compare with the tag names in ASCII lower case, so the lists are written in lower case.
// A "<" opens a tag only when a letter, "/", "!" or "?" follows it, so ‘1 < 2’ is text.
void FilterHtmlTags(WideText& text, const WideText& removeList = {}, const WideText& keepList = {},
                    const WideText& contentList = {}, const WideText& replacement = {});
