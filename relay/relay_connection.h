#pragma once
#include <atomic>
#include <cstdint>
#include <functional>

#include "relay/client_id.h"
#include "relay/relay_address.h"
#include "relay/relay_log.h"
#include "relay/relay_reply.h"
#include "relay/websocket_client.h"
#include "settings/settings_file.h"
#include "util/byte_buffer.h"
#include "util/event_slot.h"
#include "util/object_base.h"
#include "util/wide_text.h"

// What the session tells the one who shows it (the card). The session decides when; the listener
// decides where: events raised on the network thread come through Deliver, which the card uses
// to hand them to the user-interface thread.
class RelayConnectionListener {
public:
    virtual ~RelayConnectionListener() = default;
    // Runs `event` on the listener's thread and waits for it, or drops it (the card's window is
    // gone). Without an override events run on the raising thread.
    virtual void Deliver(const std::function<void()>& event) { event(); }

    virtual void ButtonTextChanged(const WideText&) {}
    // The button (and the card with it) shows while the session is not connected.
    virtual void ButtonShown(bool) {}
    // A connect is under way: the button takes no clicks meanwhile.
    virtual void ConnectingChanged(bool) {}
    virtual void ProgressChanged(const WideText&) {}
    virtual void LogLineWritten(const WideText&) {}
    // A notice or version push (`type` 2 or 7), on the network thread: the listener posts it on,
    // so no box it opens ever holds that thread.
    virtual void PushArrived(int64_t, ByteBuffer) {}
    // Asks for OnRetryNotice(attempt) later on the thread that connects; from the network thread too.
    virtual void RetryWanted(int64_t) {}
};

// The program's one session with the relay service: the connection, its reconnect chain, the
// replies waiting for their callers, the address and the log. Requests may be sent from any thread;
// connecting and retrying run on one thread (the user-interface thread in the program), and every
// event for the listener raised on the network thread goes through its Deliver.
class RelayConnection : public ObjectBase {
public:
    QUORELLA_HAND_WRITTEN_OBJECT(RelayConnection)

    RelayConnection();
    // Copies start unconnected and without a listener.
    RelayConnection(const RelayConnection&) : RelayConnection() {}
    RelayConnection& operator=(const RelayConnection&) { return *this; }
    ~RelayConnection() override;

    // The settings set the server address is read from and stored in (the card gives the
    // program's); none: the built-in address is used and nothing is stored. Tests give their own.
    rg_KorvaneNeiCunPeiZhiJiLei* Settings = nullptr;
    // One listener at a time; null detaches. Set it while no connection runs.
    void SetListener(RelayConnectionListener* listener) { listener_ = listener; }

    // Opens this month's log and connects as a click on the button does.
    void Start();
    bool ResolveAddress();
    [[nodiscard]] WideText BuildUrl() const;
    bool Connect();
    [[nodiscard]] bool IsConnected() const;
    void ManualConnect();
    // The main window's stop when it is destroyed: no reconnect, no 1,000 ms wait, no event raised.
    void Stop();
    [[nodiscard]] bool Stopping() const { return stopping_; }
    // How often a Stop stopped the session: once at most (user-interface thread only).
    int32_t StopCount = 0;

    bool SendRequest(int32_t command, int64_t clientId, const ByteBuffer* payload, int32_t kind,
                     const RelayReplyNumber& number, WideText& answer, WideText& message);

    void OnOpened();
    void OnClosed(int32_t operation);
    void OnMessage(ByteBuffer data);
    // One attempt of the reconnect chain (0 the first), as RetryWanted asked for it.
    void OnRetryNotice(int64_t attempt);
    // A line in the log file and on the listener's log line.
    void WriteLog(const WideText& text);
    void RaiseStatus(const WideText& status, const WideText& tooltip);

    // Status text, tooltip text; raised through the listener's Deliver.
    EventSlot<const WideText&, const WideText&> StatusChanged;

    [[nodiscard]] WebSocketClient& Client() { return client_; }
    [[nodiscard]] PendingReplyTable& Replies() { return replies_; }
    [[nodiscard]] int32_t LookupCounter() const { return resolver_.LookupCounter(); }
    // The current log file's path; empty before Start or when it could not be opened.
    [[nodiscard]] WideText LogPath() const { return log_.Path(); }

private:
    // Runs `event` through the listener's Deliver (in place without a listener); dropped when the
    // session is stopping, before or by the time it runs.
    void Cross(const std::function<void()>& event);
    // The stop ran or the program's end was asked for: nothing connects or waits any more.
    [[nodiscard]] bool ending() const;
    // Tells the listener, if any, on the calling thread.
    void Tell(const std::function<void(RelayConnectionListener&)>& event);

    WebSocketClient client_;
    PendingReplyTable replies_;
    RelayAddressResolver resolver_;
    RelayLogWriter log_;
    std::atomic<RelayConnectionListener*> listener_{nullptr};
    std::atomic<int32_t> connectFinished_{0};
    std::atomic<int32_t> refused_{0};
    std::atomic<int64_t> openTick_{0};
    std::atomic<bool> stopping_{false};
    int64_t lastRetryTick_ = 0;
};
