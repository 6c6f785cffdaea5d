#pragma once
#include "platform/geometry.h"
#include "util/wide_text.h"

namespace plat {

// A font as the controls describe it, already in device pixels.
struct FontSpec {
    WideText face = u"微软雅黑";
    int pixelHeight = 12;  // em height in pixels
    int weight = 400;      // 400 normal, 700 bold
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

// Width and height of one line of text in the font.
[[nodiscard]] Size TextExtent(const FontSpec& font, const WideText& text);
// The text as far as it fits into maxWidth pixels in the font; a text cut short ends with "…".
[[nodiscard]] WideText ElideText(const FontSpec& font, const WideText& text, int maxWidth);
// The application's default GUI font.
[[nodiscard]] FontSpec DefaultGuiFont();

}  // namespace plat
