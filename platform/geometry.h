/*
 * Plain value types in the Win32 layout: colours packed into one 32-bit value, with constexpr
 * helpers that pack and unpack the red, green and blue channels, and points, sizes and rectangles
 * that compare member by member.
 */
#pragma once
#include <cstdint>

namespace plat {

// Colours are Windows COLORREF values: 0x00BBGGRR.
using ColourRef = uint32_t;
// Each channel is masked to 8 bits before shifting, so MakeColourRef(0x12, 0x34, 0x56) gives
// 0x00563412, and an out-of-range 256 becomes 0 rather than spilling into the next channel.
[[nodiscard]] constexpr ColourRef MakeColourRef(int red, int green, int blue) {
    return static_cast<ColourRef>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
// These undo MakeColourRef: for 0x00563412, RedOf gives 0x12, GreenOf 0x34 and BlueOf 0x56.
[[nodiscard]] constexpr int RedOf(ColourRef c) { return static_cast<int>(c & 0xFF); }
[[nodiscard]] constexpr int GreenOf(ColourRef c) { return static_cast<int>((c >> 8) & 0xFF); }
[[nodiscard]] constexpr int BlueOf(ColourRef c) { return static_cast<int>((c >> 16) & 0xFF); }

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// Win32 RECT: right and bottom lie just outside the rectangle.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    [[nodiscard]] int width() const { return right - left; }
    [[nodiscard]] int height() const { return bottom - top; }
    // Half-open, as for RECT: Rect{0, 0, 10, 5} has width 10 and contains (9, 4) but not (10, 4).
    [[nodiscard]] bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace plat
