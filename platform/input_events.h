#pragma once
#include <cstdint>

#include "platform/geometry.h"

namespace plat {

// Modifier flags carried by mouse and key events, as the controls test them.
namespace key_flag {
constexpr uint32_t Shift = 0x8000;
constexpr uint32_t Control = 0x2000;
constexpr uint32_t Alt = 0x4000;
}  // namespace key_flag

// Win32 MK_ flags: the low word of a packed wheel wParam.
namespace mouse_key {
constexpr uint32_t LeftButton = 0x0001;
constexpr uint32_t RightButton = 0x0002;
constexpr uint32_t Shift = 0x0004;
constexpr uint32_t Control = 0x0008;
constexpr uint32_t MiddleButton = 0x0010;
}  // namespace mouse_key

// Windows virtual-key codes the program names.
namespace vk {
constexpr int LeftButton = 0x01;
constexpr int RightButton = 0x02;
constexpr int MiddleButton = 0x04;
constexpr int Back = 0x08;
constexpr int Tab = 0x09;
constexpr int Return = 0x0D;
constexpr int Shift = 0x10;
constexpr int Control = 0x11;
constexpr int Menu = 0x12;  // Alt
constexpr int Escape = 0x1B;
constexpr int Space = 0x20;
constexpr int Prior = 0x21;
constexpr int Next = 0x22;
constexpr int End = 0x23;
constexpr int Home = 0x24;
constexpr int Left = 0x25;
constexpr int Up = 0x26;
constexpr int Right = 0x27;
constexpr int Down = 0x28;
constexpr int Insert = 0x2D;
constexpr int Delete = 0x2E;
constexpr int Numpad0 = 0x60;
constexpr int F1 = 0x70;
}  // namespace vk

enum class MouseAction {
    LeftDown,
    LeftUp,
    LeftDouble,
    RightDown,
    RightUp,
    RightDouble,
    MiddleDown,
    MiddleUp,
    Move,
};

// A mouse message in client coordinates of the window that receives it.
struct MouseEvent {
    MouseAction action = MouseAction::Move;
    Point position;
    uint32_t keyFlags = 0;     // key_flag bits
    uint32_t buttonFlags = 0;  // mouse_key bits, as in a Win32 wParam
};

// One message per whole notch of 120; partial steps accumulate per window.
struct WheelEvent {
    int delta = 0;            // +120 away from the user, -120 towards
    Point screenPosition;     // as WM_MOUSEWHEEL carries it
    uint32_t keyFlags = 0;    // key_flag bits
    uint32_t packedWParam = 0;  // (delta << 16) | mouse_key bits
};

struct KeyEvent {
    bool down = true;
    int virtualKey = 0;
    uint32_t keyFlags = 0;
    bool autoRepeat = false;
};

}  // namespace plat
