#pragma once
// Hands a native editor's input to its window's listener first. Internal.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QWheelEvent>

#include "platform/native_widget.h"

namespace plat::detail {

// Hands the inner editor's input to the window's listener first.
class EditInputFilter : public QObject {
public:
    enum Part { Keys = 1, Mouse = 2, All = 3 };
    EditInputFilter(detail::NativeWidget* host, int parts) : QObject(host), host_(host), parts_(parts) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        WindowListener* listener = host_->ref()->listener;
        if (!listener) return false;
        const bool mouseEvent = event->type() == QEvent::MouseButtonPress ||
                                event->type() == QEvent::MouseButtonRelease ||
                                event->type() == QEvent::MouseButtonDblClick ||
                                event->type() == QEvent::MouseMove || event->type() == QEvent::Wheel;
        if (mouseEvent ? !(parts_ & Mouse) : !(parts_ & Keys)) return false;
        const Window self = host_->handle();
        detail::DispatchScope scope;
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease: {
                auto* key = static_cast<QKeyEvent*>(event);
                KeyEvent k;
                k.down = event->type() == QEvent::KeyPress;
                k.virtualKey = detail::VirtualKeyFrom(key->key(), key->modifiers());
                k.keyFlags = detail::KeyFlagsFrom(key->modifiers());
                k.autoRepeat = key->isAutoRepeat();
                if (k.virtualKey != 0 && listener->onKey(self, k)) return true;
                bool handled = false;
                if (k.down)
                    for (QChar c : key->text())
                        if (host_->ref()->listener)
                            handled =
                                host_->ref()->listener->onChar(self, c.unicode(), k.keyFlags) || handled;
                return handled;
            }
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                MouseEvent m;
                m.action = actionOf(event->type(), mouse->button());
                const QPoint local = host_->mapFromGlobal(mouse->globalPosition().toPoint());
                m.position =
                    Point{local.x() - host_->ref()->clientOffset(), local.y() - host_->ref()->clientOffset()};
                m.keyFlags = detail::KeyFlagsFrom(mouse->modifiers());
                m.buttonFlags = detail::MouseKeyFlagsFrom(mouse->buttons(), mouse->modifiers());
                return listener->onMouse(self, m);
            }
            case QEvent::Wheel: {
                auto* wheel = static_cast<QWheelEvent*>(event);
                int& remainder = host_->ref()->wheelRemainder;
                remainder += wheel->angleDelta().y();
                const int notches = remainder / 120;
                remainder -= notches * 120;
                bool handled = false;
                for (int i = 0; i < std::abs(notches); ++i) {
                    WheelEvent w;
                    w.delta = notches > 0 ? 120 : -120;
                    const QPoint global = wheel->globalPosition().toPoint();
                    w.screenPosition = Point{global.x(), global.y()};
                    w.keyFlags = detail::KeyFlagsFrom(wheel->modifiers());
                    w.packedWParam =
                        (static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(w.delta))) << 16) |
                        detail::MouseKeyFlagsFrom(wheel->buttons(), wheel->modifiers());
                    if (host_->ref()->listener && host_->ref()->listener->onWheel(self, w)) handled = true;
                }
                return handled;
            }
            case QEvent::FocusIn:
            case QEvent::FocusOut:
                if (!host_->ref()->suppressNotices) listener->onFocus(self, event->type() == QEvent::FocusIn);
                return false;
            default:
                return QObject::eventFilter(watched, event);
        }
    }

private:
    static MouseAction actionOf(QEvent::Type type, Qt::MouseButton button) {
        if (type == QEvent::MouseMove) return MouseAction::Move;
        const bool down = type == QEvent::MouseButtonPress;
        const bool dbl = type == QEvent::MouseButtonDblClick;
        switch (button) {
            case Qt::RightButton:
                return dbl ? MouseAction::RightDouble : down ? MouseAction::RightDown : MouseAction::RightUp;
            case Qt::MiddleButton:
                return dbl || down ? MouseAction::MiddleDown : MouseAction::MiddleUp;
            default:
                return dbl ? MouseAction::LeftDouble : down ? MouseAction::LeftDown : MouseAction::LeftUp;
        }
    }
    detail::NativeWidget* host_;
    int parts_;
};

// Puts an editor into a host window: the editor fills the client area, takes the focus for the
// host, shows no menu of its own, and its input passes the host's listener first. For scroll
// areas the mouse is watched on the viewport.
void AdoptEditor(NativeWidget* host, QWidget* editor, QWidget* viewport);

}  // namespace plat::detail
