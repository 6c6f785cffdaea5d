/*
 * Lets a host window's listener see an adopted editor's input before the editor does. AdoptEditor
 * fits the editor into the host's client area inside the border and makes it the host's focus
 * proxy. It installs filters that pass keys, mouse, wheel, focus and file drops to the listener. A
 * scroll area's viewport gets the mouse filter and the editor gets the key filter. Each filter
 * keeps the host's shared WindowRef, which tells it when the host is gone. TakesEnter reports
 * whether the focused inner editor is editable text that wants Enter.
 */
#include "platform/input_filter.h"

#include <Qsci/qsciscintilla.h>

#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QUrl>
#include <QWheelEvent>

namespace plat::detail {

namespace {

// Hands the inner editor's input to the window's listener first.
class EditInputFilter : public QObject {
public:
    // A bit mask: All is Keys | Mouse.
    enum Part { Keys = 1, Mouse = 2, All = 3 };
    EditInputFilter(NativeWidget* host, int parts)
        : QObject(host), host_(host), ref_(host->ref()), parts_(parts) {}

    // Returning true stops the event before the editor; false lets the editor handle it as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The editor outlives its host's own part: Qt deletes it (sending it events) only after
        // ~NativeWidget, which marks the window gone first.
        if (!ref_->widget) return false;
        // Keys go to the host also without a listener: the form may still take Esc or Enter.
        if ((parts_ & Keys) && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
            DispatchScope scope;
            // The result is the host's verdict: the listener's onKey or onChar, then the form's
            // Esc and Enter handling. Only a key that one of them used is kept from the editor.
            return host_->deliverKey(static_cast<QKeyEvent*>(event), event->type() == QEvent::KeyPress);
        }
        WindowListener* listener = ref_->listener;
        if (!listener) return false;
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
            event->type() == QEvent::Drop)
            return takeFileDrop(static_cast<QDropEvent*>(event), *listener);
        const bool mouseEvent = event->type() == QEvent::MouseButtonPress ||
                                event->type() == QEvent::MouseButtonRelease ||
                                event->type() == QEvent::MouseButtonDblClick ||
                                event->type() == QEvent::MouseMove || event->type() == QEvent::Wheel;
        // Focus events count as non-mouse here, so only a filter with the Keys bit reports them;
        // the viewport's Mouse-only filter leaves them alone.
        if (mouseEvent ? !(parts_ & Mouse) : !(parts_ & Keys)) return false;
        const Window self = host_->handle();
        DispatchScope scope;
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                const std::optional<MouseAction> action = MouseActionFrom(event->type(), mouse->button());
                // A button other than left, right or middle has no action and reaches the editor
                // untouched.
                if (!action) return false;
                MouseEvent m;
                m.action = *action;
                const QPoint local = host_->mapFromGlobal(mouse->globalPosition().toPoint());
                // Mapped through the host, not the watched viewport, so positions match the host's
                // own mouse messages. With a client offset of 1, a host-local (5, 7) becomes (4,
                // 6).
                m.position =
                    Point{local.x() - host_->ref()->clientOffset(), local.y() - host_->ref()->clientOffset()};
                m.keyFlags = KeyFlagsFrom(mouse->modifiers());
                m.buttonFlags = MouseKeyFlagsFrom(mouse->buttons(), mouse->modifiers());
                return listener->onMouse(self, m);
            }
            case QEvent::Wheel: {
                const WheelNotches notches =
                    TakeWheelNotches(host_->ref()->wheelRemainder, *static_cast<QWheelEvent*>(event));
                bool handled = false;
                for (int i = 0; i < notches.count; ++i)
                    if (host_->ref()->listener && host_->ref()->listener->onWheel(self, notches.event))
                        handled = true;
                // With no whole notch yet, the count is 0, handled stays false and the editor gets
                // the wheel event.
                return handled;
            }
            case QEvent::FocusIn:
            case QEvent::FocusOut:
                // Focus changes are reported but never consumed, so the editor still gains or
                // loses focus.
                if (!host_->ref()->suppressNotices) listener->onFocus(self, event->type() == QEvent::FocusIn);
                return false;
            default:
                return QObject::eventFilter(watched, event);
        }
    }

private:
    // Files dropped on a window that accepts them go to its listener instead of into the text.
    bool takeFileDrop(QDropEvent* event, WindowListener& listener) {
        // Only local files count; a drag that carries only other URLs is left to the editor.
        if (!host_->acceptDrops() || !event->mimeData()->hasUrls()) return false;
        std::vector<WideText> paths;
        for (const QUrl& url : event->mimeData()->urls())
            if (url.isLocalFile()) paths.push_back(FromQString(url.toLocalFile()));
        if (paths.empty()) return false;
        event->acceptProposedAction();
        // Enter and move events only accept the action so that the drop is offered; the listener
        // hears only of the drop itself.
        if (event->type() != QEvent::Drop) return true;
        DispatchScope scope;
        listener.onFilesDropped(host_->handle(), paths);
        return true;
    }

    // Not owned: the filter is a QObject child of the host, so it is deleted with the host.
    NativeWidget* host_;
    // Held so the filter can still check the window's state during the editor's deletion, after
    // the host's destructor has run.
    std::shared_ptr<WindowRef> ref_;
    int parts_;
};

}  // namespace

void AdoptEditor(NativeWidget* host, QWidget* editor, QWidget* viewport) {
    editor->setContextMenuPolicy(Qt::NoContextMenu);
    // In a scroll area the viewport, not the editor, receives the mouse, so the two kinds of input
    // are filtered apart.
    if (viewport && viewport != editor) {
        viewport->setContextMenuPolicy(Qt::NoContextMenu);
        viewport->installEventFilter(new EditInputFilter(host, EditInputFilter::Mouse));
        editor->installEventFilter(new EditInputFilter(host, EditInputFilter::Keys));
    } else {
        editor->installEventFilter(new EditInputFilter(host, EditInputFilter::All));
    }
    const int offset = host->ref()->clientOffset();
    // A host of 100 x 40 with offset 1 puts the editor at (1, 1) with size 98 x 38; std::max keeps
    // the size at zero for a host smaller than its border.
    editor->setGeometry(offset, offset, std::max(0, host->width() - 2 * offset),
                        std::max(0, host->height() - 2 * offset));
    // Focus given to the host passes to the editor, and the host's own key handlers rely on this
    // proxy to skip keys already delivered through the filter.
    host->setFocusProxy(editor);
    // The editor covers the client area, so the host's paint stops filling the background.
    host->ref()->paintsBackground = false;
    // Inside a hidden host (a control being built) the editor shows with it, so that it is styled
    // once, with the font and colours set meanwhile, instead of now and again for each of them.
    if (host->isVisible()) editor->show();
}

// Only Edit and Editor hosts whose proxy is one of these three editor classes, and not read-only,
// take Enter; anything else, including a one-line edit, leaves Enter to the form.
bool TakesEnter(const NativeWidget* host) {
    if (host->ref()->kind != WindowKind::Edit && host->ref()->kind != WindowKind::Editor) return false;
    const QWidget* inner = host->focusProxy();
    if (const auto* edit = qobject_cast<const QTextEdit*>(inner)) return !edit->isReadOnly();
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(inner)) return !edit->isReadOnly();
    if (const auto* edit = qobject_cast<const QsciScintilla*>(inner)) return !edit->isReadOnly();
    return false;
}

}  // namespace plat::detail
