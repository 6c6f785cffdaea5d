#pragma once
// Input sent through a real X server (xdotool) reaches the program some time after the command
// ended. A command followed by mark() (a second xdotool, run once the first has ended) changes a
// property (the icon name) of a window of the test's own; the X server sends the program that
// change after every event the command caused, so once the program has handled the change
// (waitForMark), it has handled those events too. One mark is awaited at a time.
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QWindow>
#include <string>

#include "support/wait_for.h"
#include "util/system_hooks.h"

namespace test_support {

class XEventMarker : public QAbstractNativeEventFilter {
public:
    XEventMarker() {
        window_.create();
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~XEventMarker() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    XEventMarker(const XEventMarker&) = delete;
    XEventMarker& operator=(const XEventMarker&) = delete;

    // A shell command that sets the next mark; run after the command whose events it follows.
    std::string mark() {
        ++sent_;
        return "xdotool set_window --icon-name quorella-mark-" + std::to_string(sent_) + " " +
               std::to_string(window_.winId());
    }

    // Pumps until the program has handled the last mark, and then what that handling posted.
    bool waitForMark(int timeoutMs = 5000) {
        const bool seen = PumpUntil([this] { return seen_ >= sent_; }, timeoutMs);
        ProcessPendingMessages();
        return seen;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (change->window == window_.winId() && change->atom == XCB_ATOM_WM_ICON_NAME) seen_ = sent_;
        return false;
    }

private:
    QWindow window_;
    int sent_ = 0;
    int seen_ = 0;
};

}  // namespace test_support
