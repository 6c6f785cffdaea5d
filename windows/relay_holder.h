#pragma once
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/window.h"
#include "relay/relay_connection.h"
#include "util/byte_buffer.h"
#include "util/event_slot.h"
#include "util/object_base.h"
#include "util/wide_text.h"
#include "widgets/button.h"

// Window messages of the connection window.
constexpr uint32_t RelayPushMessage =
    1992;  // wParam push type, lParam a heap ByteBuffer* the handler deletes
constexpr uint32_t RelayRetryMessage = 40962;  // wParam 1, lParam the attempt number

// The main window's holder of the relay session: a card (523 x 236 design pixels, centred) with
// the connection button and the progress and log lines. Its window is the connection window, made
// at the first activation; making it starts the session. It shows while the button shows.
// The card listens to the session: what the session raises on the network thread reaches the
// controls on the user-interface thread, and pushes and retries become the window's messages.
class RelayHolder : public ObjectBase, public plat::WindowListener, public RelayConnectionListener {
public:
    QUORELLA_HAND_WRITTEN_OBJECT(RelayHolder)

    RelayHolder();
    RelayHolder(const RelayHolder&) : RelayHolder() {}
    RelayHolder& operator=(const RelayHolder&) { return *this; }
    ~RelayHolder() override;

    // Creates the card under `parent` and starts the session (its first connect waits up to
    // 10 seconds while messages are processed). False when the window could not be made.
    bool Create(const plat::Window& parent, int x, int y, int width, int height, int id);
    [[nodiscard]] plat::Window& window() { return window_; }
    [[nodiscard]] const plat::Window& window() const { return window_; }

    RelayConnection Connection;
    // The home page an upgrade falls back to (the main window's banner); none: no page.
    std::function<WideText()> HomePageSource;

    // Makes the button and the two lines inside `window` (the connection window, which also
    // receives RelayPushMessage and RelayRetryMessage) at the window's size.
    void CreateControls(const plat::Window& window);
    [[nodiscard]] const plat::Window& ConnectionWindow() const { return controlsWindow_; }
    // The connection window's messages; false for messages that are not the card's.
    bool HandleWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t& result);
    // RelayPushMessage on the connection window: notices and new versions (relay_push.cpp).
    void OnPush(uint32_t message, uintptr_t wParam, intptr_t lParam);

    // For the owner's layout and for tests.
    [[nodiscard]] rg_KorvaneAnNiu1& ConnectButton() { return button_; }
    [[nodiscard]] WideText ProgressText() const;
    [[nodiscard]] WideText LogLineText() const;

    void Deliver(const std::function<void()>& event) override;
    void ButtonTextChanged(const WideText& text) override;
    void ButtonShown(bool shown) override;
    void ConnectingChanged(bool connecting) override;
    void ProgressChanged(const WideText& text) override;
    void LogLineWritten(const WideText& text) override;
    void PushArrived(int64_t type, ByteBuffer frame) override;
    void RetryWanted(int64_t attempt) override;

protected:
    intptr_t onMessage(const plat::Window& window, uint32_t message, uintptr_t wParam,
                       intptr_t lParam) override;

private:
    int32_t OnButtonClicked(ObjectBase* sender, int32_t extra);
    // One version push's boxes and upgrade (relay_push.cpp).
    void HandleVersionPush(const ByteBuffer& frame);

    // The card's own window, made by Create.
    plat::Window window_;
    // The window the controls live in and the session's messages go to.
    plat::Window controlsWindow_;
    rg_KorvaneAnNiu1 button_;
    plat::Window progressLine_;
    plat::Window logLine_;
    OwnEventReceiver events_;
    // A version push is being handled (its box or upgrade is open); the newest push that arrives
    // meanwhile waits for it.
    bool versionPushBusy_ = false;
    std::optional<ByteBuffer> waitingVersionPush_;
};
