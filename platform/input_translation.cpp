/*
 * Turns Qt input into the Windows-style values the listeners use: Qt key codes into virtual-key
 * codes, mouse event types and buttons into MouseAction, and wheel angles into whole notches of
 * 120. Only the wheel needs state: a remainder that the caller owns per window, updated in place.
 * The host widgets and the editor filters both build their events through these functions.
 */
#include <QWheelEvent>
#include <Qt>

#include "platform/native_widget.h"

namespace plat::detail {

// Qt keys as Windows virtual-key codes; 0 for keys the program never asks about.
int VirtualKeyFrom(int qtKey, Qt::KeyboardModifiers modifiers) {
    // Qt numbers letter keys consecutively, so Qt::Key_C maps to 'C'.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
    // The keypad flag selects between the two digit ranges: keypad 3 gives vk::Numpad0 + 3, and a
    // main-row 3 gives '3'.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return (modifiers & Qt::KeypadModifier) ? vk::Numpad0 + (qtKey - Qt::Key_0)
                                                : '0' + (qtKey - Qt::Key_0);
    // Function keys are consecutive in both schemes: Qt::Key_F5 gives vk::F1 + 4.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return vk::F1 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
        case Qt::Key_Backspace:
            return vk::Back;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return vk::Tab;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return vk::Return;
        case Qt::Key_Shift:
            return vk::Shift;
        case Qt::Key_Control:
            return vk::Control;
        case Qt::Key_Alt:
            return vk::Menu;
        case Qt::Key_Pause:
            return 0x13;
        case Qt::Key_CapsLock:
            return 0x14;
        case Qt::Key_Escape:
            return vk::Escape;
        case Qt::Key_Space:
            return vk::Space;
        case Qt::Key_PageUp:
            return vk::Prior;
        case Qt::Key_PageDown:
            return vk::Next;
        case Qt::Key_End:
            return vk::End;
        case Qt::Key_Home:
            return vk::Home;
        case Qt::Key_Left:
            return vk::Left;
        case Qt::Key_Up:
            return vk::Up;
        case Qt::Key_Right:
            return vk::Right;
        case Qt::Key_Down:
            return vk::Down;
        case Qt::Key_Insert:
            return vk::Insert;
        case Qt::Key_Delete:
            return vk::Delete;
        case Qt::Key_Asterisk:
            // The keypad and main-row forms of each operator key get different codes; only the
            // keypad asterisk has one, and the other asterisk gives 0.
            return (modifiers & Qt::KeypadModifier) ? 0x6A : 0;
        case Qt::Key_Plus:
            return (modifiers & Qt::KeypadModifier) ? 0x6B : 0xBB;
        case Qt::Key_Minus:
            return (modifiers & Qt::KeypadModifier) ? 0x6D : 0xBD;
        case Qt::Key_Period:
            return (modifiers & Qt::KeypadModifier) ? 0x6E : 0xBE;
        case Qt::Key_Slash:
            return (modifiers & Qt::KeypadModifier) ? 0x6F : 0xBF;
        case Qt::Key_Comma:
            return 0xBC;
        case Qt::Key_Semicolon:
            return 0xBA;
        case Qt::Key_Equal:
            // This gives the same code as Plus off the keypad.
            return 0xBB;
        case Qt::Key_QuoteLeft:
            return 0xC0;
        case Qt::Key_BracketLeft:
            return 0xDB;
        case Qt::Key_Backslash:
            return 0xDC;
        case Qt::Key_BracketRight:
            return 0xDD;
        case Qt::Key_Apostrophe:
            return 0xDE;
        case Qt::Key_Menu:
            return 0x5D;
        default:
            // A key that maps to 0 is never passed to a listener's onKey, though its text still
            // reaches onChar.
            return 0;
    }
}

std::optional<MouseAction> MouseActionFrom(QEvent::Type type, Qt::MouseButton button) {
    // A move maps to Move whatever button is reported.
    if (type == QEvent::MouseMove) return MouseAction::Move;
    const bool down = type == QEvent::MouseButtonPress;
    const bool dbl = type == QEvent::MouseButtonDblClick;
    switch (button) {
        case Qt::LeftButton:
            // Left and right double clicks are actions of their own, not a second press.
            return dbl ? MouseAction::LeftDouble : down ? MouseAction::LeftDown : MouseAction::LeftUp;
        case Qt::RightButton:
            return dbl ? MouseAction::RightDouble : down ? MouseAction::RightDown : MouseAction::RightUp;
        case Qt::MiddleButton:
            // A middle double click counts as another press.
            return dbl || down ? MouseAction::MiddleDown : MouseAction::MiddleUp;
        default:
            // Other buttons, such as extra side buttons, give no action, and callers leave the
            // event alone.
            return std::nullopt;
    }
}

WheelNotches TakeWheelNotches(int& remainder, const QWheelEvent& event) {
    remainder += event.angleDelta().y();
    // Division truncates towards zero, so partial steps keep their sign. A remainder of -50 plus
    // an angle of -100 is -150: one notch down, with -30 left.
    const int notches = remainder / 120;
    remainder -= notches * 120;
    WheelNotches result;
    result.count = std::abs(notches);
    WheelEvent& w = result.event;
    // With zero notches the delta here is -120, but a count of 0 means no event is sent.
    w.delta = notches > 0 ? 120 : -120;
    const QPoint global = event.globalPosition().toPoint();
    w.screenPosition = Point{global.x(), global.y()};
    w.keyFlags = KeyFlagsFrom(event.modifiers());
    // Going through int16 and uint16 keeps the sign out of the low word: -120 becomes 0xFF88 in
    // the high word, and the mouse_key flags stay intact below it.
    w.packedWParam = (static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(w.delta))) << 16) |
                     MouseKeyFlagsFrom(event.buttons(), event.modifiers());
    return result;
}

}  // namespace plat::detail
