/*
 * Tells a window's listener when one of its child widgets is moved, resized, shown or hidden.
 * WatchChildPlacement attaches one ChildPlacementWatch as a Qt child of the window. The watch
 * filters the window's own events to catch newly added children, installs itself on each child,
 * and turns the children's placement events into onChildPlaced calls.
 */
#include "platform/child_placement.h"

#include <QChildEvent>
#include <QEvent>
#include <QWidget>

#include "platform/native_widget.h"

namespace plat {

namespace {

// Marks the watch object, so a second WatchChildPlacement call finds it and adds none.
constexpr const char* WatchName = "quorella-child-placement";

// Lives as long as the watched window (its Qt child); filters the window's child events and the
// placement events of its children.
class ChildPlacementWatch : public QObject {
public:
    // Filters the window and every existing child except itself; children added later are picked
    // up at ChildAdded.
    explicit ChildPlacementWatch(detail::NativeWidget* parent) : QObject(parent), ref_(parent->ref()) {
        setObjectName(QString::fromLatin1(WatchName));
        parent->installEventFilter(this);
        for (QObject* child : parent->children())
            if (child != this) child->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A weak reference: once the window's ref is gone or its widget cleared, events pass
        // through untouched.
        const std::shared_ptr<detail::WindowRef> ref = ref_.lock();
        if (!ref || !ref->widget) return false;
        if (watched == ref->widget) {
            if (event->type() == QEvent::ChildAdded) {
                QObject* child = static_cast<QChildEvent*>(event)->child();
                if (child != this) child->installEventFilter(this);
            }
            return false;
        }
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::ShowToParent:
            case QEvent::HideToParent:
                break;
            default:
                return false;
        }
        // Spontaneous events, which come from the window system, are skipped, as are non-widget
        // children.
        if (!watched->isWidgetType() || event->spontaneous()) return false;
        const Window child = Window::fromNative(static_cast<QWidget*>(watched));
        if (!child.exists()) return false;
        detail::NotifyListener(ref_,
                               [&child](WindowListener& l, const Window& w) { l.onChildPlaced(w, child); });
        // Every path returns false, so each event still reaches its target.
        return false;
    }

private:
    std::weak_ptr<detail::WindowRef> ref_;
};

}  // namespace

void WatchChildPlacement(const Window& parent) {
    detail::NativeWidget* native = detail::NativeOf(parent);
    if (!native || native->findChild<QObject*>(QString::fromLatin1(WatchName), Qt::FindDirectChildrenOnly))
        return;
    // Owned by the native widget as its Qt parent, so it is deleted with it.
    new ChildPlacementWatch(native);
}

}  // namespace plat
