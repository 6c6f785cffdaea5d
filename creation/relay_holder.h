#pragma once
#include <cstdint>

#include "creation/relay_connection.h"
#include "platform/window.h"
#include "util/object_base.h"

// The main window's holder of the relay connection: a card (523 x 236 design pixels, centred) with
// the connection button and the progress and log lines. Its window is the connection window, made
// at the first activation; making it starts the connection. It shows while the button shows.
class RelayHolder : public ObjectBase, public plat::WindowListener {
public:
    QUORELLA_HAND_WRITTEN_OBJECT(RelayHolder)

    RelayHolder() = default;
    RelayHolder(const RelayHolder&) : RelayHolder() {}
    RelayHolder& operator=(const RelayHolder&) { return *this; }
    ~RelayHolder() override;

    // Creates the card under `parent` and starts the connection (its first connect waits up to
    // 10 seconds while messages are processed). False when the window could not be made.
    bool Create(const plat::Window& parent, int x, int y, int width, int height, int id);
    [[nodiscard]] plat::Window& window() { return window_; }
    [[nodiscard]] const plat::Window& window() const { return window_; }

    RelayConnection Connection;

protected:
    intptr_t onMessage(const plat::Window& window, uint32_t message, uintptr_t wParam,
                       intptr_t lParam) override;

private:
    plat::Window window_;
};
