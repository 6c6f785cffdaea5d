#pragma once
#include "util/wide_text.h"
#include "widgets/button.h"
#include "widgets/heading_label.h"

// Shared pieces of the main window's child builder.

// The sample report's title, the main title box's first text.
extern const WideText SampleArticleTitle;
// The sample report as HTML: one h1, seven h2 and twelve paragraphs of the class "indent1".
extern const WideText SampleArticleHtml;
// The creation requirement the requirements box starts with.
extern const WideText SampleRequirement;

namespace builder {

inline constexpr const char16_t* Font13 = u"微软雅黑, 13, 0, 0, 0, 0, 0";

// Design pixels to pixels at the display factor.
[[nodiscard]] int Px(int designPixels);
// Font 13, the guide line and the green theme colour of the panel headings.
void ApplyHeadingStyle(rg_KorvaneBiaoQian3& label);
// Background and border 0xFFFFFF in all four states.
void ApplyWhiteStates(rg_KorvaneAnNiu1& button);
// Border, pressed border and the four backgrounds take the parent's colour.
void ApplyTransparentStates(rg_KorvaneAnNiu1& button);

}  // namespace builder
