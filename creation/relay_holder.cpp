/*
 * Owns the relay connection's container window. Create makes a visible, thin-bordered child of the
 * parent with this holder as its listener, lets Connection build its controls in it and then
 * starts it. onMessage sends RelayPushMessage to Connection.OnPush and every other message to
 * Connection.HandleWindowMessage, which fills in the result. The destructor stops the connection
 * first, then detaches the listener and destroys the window.
 */
#include "creation/relay_holder.h"

#include <memory>

RelayHolder::~RelayHolder() {
    // The network thread must find neither a retry to schedule nor a window to talk to.
    Connection.Stop();
    window_.setListener(nullptr);
    if (window_.exists()) window_.destroy();
}

bool RelayHolder::equals(const ObjectBase& other) const {
    // Two holders are equal only when they are the same object.
    return &other == this;
}
std::unique_ptr<ObjectBase> RelayHolder::clone() const {
    return std::make_unique<RelayHolder>();
}
bool RelayHolder::assignFrom(const ObjectBase& other) {
    return dynamic_cast<const RelayHolder*>(&other) != nullptr;
}
void RelayHolder::resetToDefault() {}
std::string RelayHolder::debugText() const {
    return "RelayHolder{}";
}
// The holder keeps no state of its own that survives the window.
void RelayHolder::save(ObjectStream&) const {}
void RelayHolder::load(ObjectStream&) {}

bool RelayHolder::Create(const plat::Window& parent, int x, int y, int width, int height, int id) {
    // A second Create while the window is alive is refused and leaves the existing window in
    // place.
    if (window_.exists()) return false;
    window_ = plat::Window::createChild(plat::WindowKind::Container, parent, x, y, width, height, id,
                                        plat::style::Visible | plat::style::ThinBorder, this);
    if (!window_.exists()) return false;
    window_.raiseNoActivate();
    Connection.CreateControls(window_);
    Connection.Start();
    return true;
}

intptr_t RelayHolder::onMessage(const plat::Window&, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == RelayPushMessage) {
        Connection.OnPush(message, wParam, lParam);
        return 0;
    }
    intptr_t result = 0;
    Connection.HandleWindowMessage(message, wParam, lParam, result);
    return result;
}
