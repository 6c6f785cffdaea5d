/*
 * Converts between COLORREF values (red in the low byte) and hue, saturation and luminance on a
 * 0..240 scale, derives a contrasting colour by shifting those three values and handing them to
 * HslToColour, and writes and reads "#RRGGBB" texts.
 */
#include "widgets/colour_helpers.h"

#include <algorithm>
#include <cmath>

// Channels are scaled to 0..1, the hue is found as a sextant 0..6 and multiplied by 40, and each
// result is truncated. Pure red 0x0000FF gives max 1, min 0, l 0.5, s 1 and h 0, so (0, 240, 120);
// pure green gives sextant 2, hue 80.
IntArray ColourToHsl(int32_t colour) {
    const double r = (colour & 0xFF) / 255.0;
    const double g = ((colour >> 8) & 0xFF) / 255.0;
    const double b = ((colour >> 16) & 0xFF) / 255.0;
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double d = max - min;
    const double l = (max + min) * 0.5;
    double h = 0;
    double s = 0;
    // A grey (max equal to min) keeps hue and saturation at 0 and skips every division by d.
    if (std::fabs(d) >= 1e-6) {
        s = l <= 0.5 ? d / (max + min) : d / (2 - max - min);
        const double dR = (max - r) / d;
        const double dG = (max - g) / d;
        const double dB = (max - b) / d;
        if (r == max)
            h = dB - dG;
        else if (g == max)
            h = (dR + 2) - dB;
        else
            h = (dG + 4) - dR;
        if (h < 0) h += 6;
    }
    IntArray result;
    result.add(static_cast<int32_t>(h * 40));
    result.add(static_cast<int32_t>(s * 240));
    result.add(static_cast<int32_t>(l * 240));
    return result;
}

// Builds the extremes m1 and m2, then fills the channels from the sextant k = int(h*6), rising
// (mid1) or falling (mid2) by its fraction f. (0, 240, 120): l 0.5 gives m2 1 and m1 0, k 0, so
// 0x0000FF.
int32_t HslToColour(double hue, double saturation, double luminance) {
    const double h = hue / 240;
    const double s = saturation / 240;
    const double l = luminance / 240;
    const double m2 = l <= 0.5 ? (s + 1) * l : (s + l) - s * l;
    double red = l, green = l, blue = l;
    if (m2 > 0) {
        const double m1 = (l + l) - m2;
        const int k = static_cast<int>(h * 6);
        const double f = h * 6 - k;
        const double v = ((m2 - m1) / m2) * m2 * f;
        const double mid1 = v + m1;
        const double mid2 = m2 - v;
        switch (k) {
            case 0:
                red = m2, green = mid1, blue = m1;
                break;
            case 1:
                red = mid2, green = m2, blue = m1;
                break;
            case 2:
                red = m1, green = m2, blue = mid1;
                break;
            case 3:
                red = m1, green = mid2, blue = m2;
                break;
            case 4:
                red = mid1, green = m1, blue = m2;
                break;
            case 5:
                red = m2, green = m1, blue = mid2;
                break;
            // A k outside 0..5 leaves every channel at l: the grey of the luminance.
            default:
                break;
        }
    }
    const auto channel = [](double c) { return static_cast<int32_t>(c * 255) & 0xFF; };
    return channel(red) | channel(green) << 8 | channel(blue) << 16;
}

// Each value shifts with wrap-around on 240: luminance 60 becomes 210, hue 200 becomes 20, and hue
// 180 becomes exactly 240, which HslToColour turns into a grey.
int32_t ContrastingColour(int32_t hue, int32_t saturation, int32_t luminance) {
    const int32_t h = hue + 60 <= 240 ? hue + 60 : hue - 180;
    const int32_t s = saturation + 40 <= 240 ? saturation + 40 : saturation - 200;
    const int32_t l = luminance - 90 >= 0 ? luminance - 90 : luminance + 150;
    return HslToColour(h, s, l);
}

// Red comes from the low byte, so 0x0080FF gives "#FF8000". Only -1 gives the empty text.
WideText FormatHtmlColour(int32_t colour) {
    if (colour == -1) return {};
    static const char16_t digits[] = u"0123456789ABCDEF";
    WideText text = u"#";
    for (const int shift : {0, 8, 16}) {
        const int byte = (colour >> shift) & 0xFF;
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

namespace {

int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return 255;
}

}  // namespace

// Reads the characters after the first "#" (or the last six) two by two, the first pair as red in
// the low byte: "#FF8000" gives 0x0080FF. An odd last character is ignored and a fourth pair fills
// the top byte.
int32_t ParseHtmlColour(const WideText& text) {
    const int hash = text.indexOf(u"#");
    const int wanted = hash < 0 ? 6 : text.length() - hash - 1;
    const WideText digits = text.right(wanted);
    uint8_t bytes[4] = {0, 0, 0, 0};
    const int pairs = digits.length() / 2;
    for (int i = 0; i < pairs && i < 4; ++i)
        bytes[i] = static_cast<uint8_t>((hexValue(digits[2 * i]) << 4 | hexValue(digits[2 * i + 1])) & 0xFF);
    return static_cast<int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                static_cast<uint32_t>(bytes[3]) << 24);
}

// Keeps the low 16 bits of each argument: MakeLong(-1, 2) gives 0x0002FFFF.
int32_t MakeLong(int32_t low, int32_t high) {
    return static_cast<int32_t>((static_cast<uint32_t>(low) & 0xFFFF) |
                                ((static_cast<uint32_t>(high) & 0xFFFF) << 16));
}
