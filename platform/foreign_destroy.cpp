// A form whose native window another program destroyed (X11: XDestroyWindow, no close request).
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <unordered_set>

#include "platform/application.h"
#include "platform/forms.h"
#include "platform/native_widget.h"

namespace plat::detail {

namespace {

// As its close box closes it (NativeWidget::closeEvent destroys it also where the close is
// refused); the program's main window takes the other windows along, as the end signals do.
void closeGoneForm(const std::weak_ptr<WindowRef>& weak) {
    const std::shared_ptr<WindowRef> ref = weak.lock();
    if (!ref || !ref->uiWidget()) return;
    const Window form = WindowRef::makeHandle(ref);
    if (form == Application::mainWindow())
        CloseAllForms(form);
    else
        CloseForm(form);
}

// Qt's xcb platform selects the structure notices of its top-level windows, so the X server's
// destroy notice of a form reaches this filter before Qt, which keeps the widget as if nothing
// happened: the program would live on without a window.
class ForeignDestroyFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t type = event->response_type & 0x7F;
        if (type == 0) {
            // Qt goes on drawing into, hiding and finally destroying the window it still believes
            // in; what the server says to that is no fault of ours.
            const auto* error = static_cast<const xcb_generic_error_t*>(message);
            if (gone_.contains(error->resource_id)) {
                // A flush already on its way when the notice came makes its graphics context on the
                // lost window; the server refuses it, and then every use of that context.
                if (error->major_code == XCB_CREATE_GC) refusedContexts_ = true;
                return true;
            }
            return refusedContexts_ && error->error_code == XCB_G_CONTEXT;
        }
        if (type == XCB_DESTROY_NOTIFY)
            noticeDestroy(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window);
        return false;
    }

private:
    void noticeDestroy(xcb_window_t window) {
        // Qt's own destroys come after it let go of the window: only a live form still has the id.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* form = dynamic_cast<NativeWidget*>(top);
            if (!form || form->internalWinId() != window || form->ref()->nativeWindowGone) continue;
            form->ref()->nativeWindowGone = true;
            gone_.insert(window);
            // Nothing of it is drawn any more: a flush would make a graphics context on the lost
            // window and then draw with one the server never made.
            form->setUpdatesEnabled(false);
            // The children's native windows went with it.
            for (QWidget* child : form->findChildren<QWidget*>())
                if (child->internalWinId()) gone_.insert(static_cast<uint32_t>(child->internalWinId()));
            // From the loop, not from inside Qt's reading of the X events: the close waits and pumps.
            QTimer::singleShot(0, QCoreApplication::instance(),
                               [weak = std::weak_ptr<WindowRef>(form->ref())] { closeGoneForm(weak); });
            return;
        }
    }

    std::unordered_set<uint32_t> gone_;
    bool refusedContexts_ = false;
};

}  // namespace

std::unique_ptr<QAbstractNativeEventFilter> WatchForeignDestroys() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto filter = std::make_unique<ForeignDestroyFilter>();
    QCoreApplication::instance()->installNativeEventFilter(filter.get());
    return filter;
}

}  // namespace plat::detail
