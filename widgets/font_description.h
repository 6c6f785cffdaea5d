#pragma once
#include <cstdint>

#include "platform/font.h"
#include "util/object_base.h"
#include "util/wide_text.h"

// A font described as text: face, size, bold, italic, underline, strike-out and angle separated by
// ", " ("微软雅黑, 11, 0, 0, 0, 0, 0" is every control's default).
class rg_KorvaneZiTiLei1 : public Generated<rg_KorvaneZiTiLei1> {
public:
    WideText face = u"微软雅黑";
    int32_t size = 11;
    int32_t bold = 0;
    int32_t italic = 0;
    int32_t underline = 0;
    int32_t strikeOut = 0;
    int32_t angle = 0;     // tenths of a degree
    int32_t reserved = 0;  // kept with the object, never part of the text
    QUORELLA_OBJECT(rg_KorvaneZiTiLei1, face, size, bold, italic, underline, strikeOut, angle, reserved)

    // Fills the members (all but the reserved one) from a description text; missing fields read
    // as empty.
    void Parse(const WideText& text);
    [[nodiscard]] WideText Format() const;
    void CopyFrom(const rg_KorvaneZiTiLei1& other) { assignFrom(other); }
    void Destroy() {}
};

// The default font description of every control.
inline const WideText DefaultFontDescription = u"微软雅黑, 11, 0, 0, 0, 0, 0";

// 1 when the trimmed text is "真", "true" or "1" (ASCII case ignored), else 0.
[[nodiscard]] int32_t ParseFlagText(const WideText& text);

// The drawing font a description stands for, as the window framework builds it: starting from the
// default GUI font, a face (at most 31 characters) and a point size when given (the pixel height
// is |size| x vertical DPI / 72, rounded; 0 pixels keeps the default height), and each flag set
// only by the field "1".
[[nodiscard]] plat::FontSpec FontSpecFromDescription(const WideText& description);
