#include "platform/edit_box.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include "platform/native_widget.h"

namespace plat {

namespace {

QString toQString(const WideText& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

WideText fromQString(const QString& text) {
    return WideText(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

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
                        if (host_->ref()->listener) handled = host_->ref()->listener->onChar(self, c.unicode(), k.keyFlags) || handled;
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
                m.position = Point{local.x() - host_->ref()->clientOffset(), local.y() - host_->ref()->clientOffset()};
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
                    w.packedWParam = (static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(w.delta))) << 16) |
                                     detail::MouseKeyFlagsFrom(wheel->buttons(), wheel->modifiers());
                    if (host_->ref()->listener && host_->ref()->listener->onWheel(self, w)) handled = true;
                }
                return handled;
            }
            case QEvent::FocusIn:
            case QEvent::FocusOut:
                if (!host_->ref()->suppressNotices) listener->onFocus(self, event->type() == QEvent::FocusIn);
                return false;
            default: return QObject::eventFilter(watched, event);
        }
    }

private:
    static MouseAction actionOf(QEvent::Type type, Qt::MouseButton button) {
        if (type == QEvent::MouseMove) return MouseAction::Move;
        const bool down = type == QEvent::MouseButtonPress;
        const bool dbl = type == QEvent::MouseButtonDblClick;
        switch (button) {
            case Qt::RightButton: return dbl ? MouseAction::RightDouble : down ? MouseAction::RightDown : MouseAction::RightUp;
            case Qt::MiddleButton: return dbl || down ? MouseAction::MiddleDown : MouseAction::MiddleUp;
            default: return dbl ? MouseAction::LeftDouble : down ? MouseAction::LeftDown : MouseAction::LeftUp;
        }
    }
    detail::NativeWidget* host_;
    int parts_;
};

QWidget* innerOf(const Window& window) {
    auto* host = static_cast<QWidget*>(window.nativeWidget());
    return host ? host->focusProxy() : nullptr;
}

}  // namespace

EditBox::EditBox() = default;
EditBox::~EditBox() { window_.destroy(); }

bool EditBox::create(const Window& parent, int x, int y, int width, int height, int id, uint32_t styleBits,
                     WindowListener* listener) {
    window_.destroy();
    window_ = Window::createChild(WindowKind::Edit, parent, x, y, width, height, id, styleBits, listener);
    auto* host = static_cast<detail::NativeWidget*>(window_.nativeWidget());
    if (!host) return false;
    QWidget* inner = nullptr;
    const std::weak_ptr<detail::WindowRef> weak = host->ref();
    const auto notify = [weak] {
        auto ref = weak.lock();
        if (!ref || !ref->widget || !ref->listener) return;
        detail::DispatchScope scope;
        ref->listener->onTextChanged(detail::WindowRef::makeHandle(ref));
    };
    if (styleBits & edit_style::Multiline) {
        auto* edit = new QPlainTextEdit(host);
        edit->setFrameShape(QFrame::NoFrame);
        edit->setVerticalScrollBarPolicy((styleBits & style::VerticalScroll) ? Qt::ScrollBarAsNeeded
                                                                               : Qt::ScrollBarAlwaysOff);
        edit->setLineWrapMode((styleBits & edit_style::AutoHorizontalScroll) ? QPlainTextEdit::NoWrap
                                                                              : QPlainTextEdit::WidgetWidth);
        QObject::connect(edit, &QPlainTextEdit::textChanged, edit, notify);
        edit->viewport()->installEventFilter(new EditInputFilter(host, EditInputFilter::Mouse));
        edit->installEventFilter(new EditInputFilter(host, EditInputFilter::Keys));
        inner = edit;
    } else {
        auto* edit = new QLineEdit(host);
        edit->setFrame(false);
        QObject::connect(edit, &QLineEdit::textChanged, edit, notify);
        edit->installEventFilter(new EditInputFilter(host, EditInputFilter::All));
        inner = edit;
    }
    inner->setContextMenuPolicy(Qt::NoContextMenu);
    const int offset = host->ref()->clientOffset();
    inner->setGeometry(offset, offset, std::max(0, width - 2 * offset), std::max(0, height - 2 * offset));
    host->setFocusProxy(inner);
    host->ref()->paintsBackground = false;
    inner->show();
    return true;
}

WideText EditBox::text() const {
    QWidget* inner = innerOf(window_);
    if (auto* line = qobject_cast<QLineEdit*>(inner)) return fromQString(line->text());
    if (auto* plain = qobject_cast<QPlainTextEdit*>(inner)) return fromQString(plain->toPlainText());
    return {};
}

void EditBox::setText(const WideText& text) {
    QWidget* inner = innerOf(window_);
    const bool same = this->text() == text;
    if (auto* line = qobject_cast<QLineEdit*>(inner)) line->setText(toQString(text));
    if (auto* plain = qobject_cast<QPlainTextEdit*>(inner)) {
        if (same) {
            // Qt skips the signal for an equal text; Windows notifies anyway.
            emit plain->textChanged();
            return;
        }
        plain->setPlainText(toQString(text));
        return;
    }
    if (same && inner) emit static_cast<QLineEdit*>(inner)->textChanged(toQString(text));
}

std::pair<int, int> EditBox::selection() const {
    QWidget* inner = innerOf(window_);
    if (auto* line = qobject_cast<QLineEdit*>(inner)) {
        if (!line->hasSelectedText()) return {line->cursorPosition(), line->cursorPosition()};
        return {line->selectionStart(), line->selectionEnd()};
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(inner)) {
        const QTextCursor c = plain->textCursor();
        return {c.selectionStart(), c.selectionEnd()};
    }
    return {0, 0};
}

void EditBox::setSelection(int start, int length) {
    QWidget* inner = innerOf(window_);
    if (auto* line = qobject_cast<QLineEdit*>(inner)) {
        const int size = static_cast<int>(line->text().size());
        start = std::clamp(start, 0, size);
        const int end = length < 0 ? size : std::clamp(start + length, start, size);
        line->setSelection(start, end - start);
        if (end == start) line->setCursorPosition(start);
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(inner)) {
        QTextCursor c = plain->textCursor();
        const int size = static_cast<int>(plain->toPlainText().size());
        start = std::clamp(start, 0, size);
        const int end = length < 0 ? size : std::clamp(start + length, start, size);
        c.setPosition(start);
        c.setPosition(end, QTextCursor::KeepAnchor);
        plain->setTextCursor(c);
    }
}

void EditBox::replaceSelection(const WideText& text) {
    QWidget* inner = innerOf(window_);
    if (auto* line = qobject_cast<QLineEdit*>(inner)) line->insert(toQString(text));
    if (auto* plain = qobject_cast<QPlainTextEdit*>(inner)) plain->insertPlainText(toQString(text));
}

void EditBox::scrollCaret() {
    if (auto* plain = qobject_cast<QPlainTextEdit*>(innerOf(window_))) plain->ensureCursorVisible();
}

void EditBox::setFont(const FontSpec& font) {
    if (QWidget* inner = innerOf(window_)) inner->setFont(detail::ToQFont(font));
}

void EditBox::setReadOnly(bool readOnly) {
    QWidget* inner = innerOf(window_);
    if (auto* line = qobject_cast<QLineEdit*>(inner)) line->setReadOnly(readOnly);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(inner)) plain->setReadOnly(readOnly);
}

bool EditBox::isReadOnly() const {
    QWidget* inner = innerOf(window_);
    if (auto* line = qobject_cast<QLineEdit*>(inner)) return line->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(inner)) return plain->isReadOnly();
    return false;
}

void EditBox::setColours(ColourRef text, ColourRef background) {
    QWidget* inner = innerOf(window_);
    if (!inner) return;
    QPalette palette = inner->palette();
    palette.setColor(QPalette::Text, detail::ToQColor(text));
    palette.setColor(QPalette::Base, detail::ToQColor(background));
    inner->setPalette(palette);
}

}  // namespace plat
