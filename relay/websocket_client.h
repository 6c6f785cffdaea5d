#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "util/byte_buffer.h"
#include "util/wide_text.h"

// The socket operation during which a connection ended, as the closed event reports it.
enum class SocketOperation : int32_t {
    Unknown = 0,
    Connect = 2,  // resolving, connecting or the WebSocket upgrade failed
    Send = 3,
    Receive = 4,
    Close = 5,  // an orderly close by either side
};

// A WebSocket client for binary messages. It connects in the background and raises its events on
// its own network thread (one per connection); sends from any thread (its own handlers included)
// are queued and written whole, one message at a time. Neither a new connection nor the client's
// end waits for an ended connection's network: its thread ends by itself and is joined later.
class WebSocketClient {
public:
    enum class State { Stopped, Starting, Started, Stopping };

    struct Handlers {
        std::function<void()> opened;
        std::function<void(int32_t operation)> closed;
        std::function<void(ByteBuffer message)> message;
    };

    explicit WebSocketClient(Handlers handlers = {});
    ~WebSocketClient();
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    // Replaces the handlers; only while stopped.
    void setHandlers(Handlers handlers);

    // Begins connecting to "ws://host[:port][/path]" and returns at once. False, with no event,
    // when the client is not stopped; otherwise every failure (a bad address included) arrives
    // as the closed event. The upgrade must complete within the handshake limit. The events of
    // two connections never overlap: a closed handler of the last one still running on its own
    // thread is let return first (messages are pumped meanwhile).
    bool start(const WideText& address);
    // Closes the connection (with a close frame when it is open) and waits, pumping messages,
    // until its closed handler has returned, but never longer than about two seconds: a peer
    // that is frozen, floods or never reads cannot hold the caller. From inside a handler it only
    // asks for the close. A stop after the open reports closed(5); a stop while connecting
    // closed(2).
    void stop();

    // No handler is called from now on, for an owner that goes before the client; returns once
    // the handlers running on other threads have returned (pumping messages meanwhile: one may be
    // handing work to this thread). The network threads themselves are not waited for.
    void dropHandlers();

    [[nodiscard]] State state() const;
    [[nodiscard]] bool isStarted() const { return state() == State::Started; }

    // Queues one binary message; false when the connection is not open.
    bool send(const ByteBuffer& message);
    bool send(ByteBuffer&& message);

    void setHandshakeTimeoutMs(int milliseconds) { handshakeTimeoutMs_ = milliseconds; }
    // Largest message accepted from the peer; a bigger one ends the connection.
    void setMaxMessageBytes(uint64_t bytes) { maxMessageBytes_ = bytes; }
    // After this long without a byte from the peer an open connection sends a ping; when the
    // peer then stays silent as long again, the connection ends like a failed read. Relays and
    // proxies on the way end connections idle for 25 s or more, so a resting connection pings
    // well inside that. 0: no pings. Taken at the next start.
    void setKeepAliveMs(int milliseconds) { keepAliveMs_ = milliseconds; }

private:
    struct Connection;
    struct Gate;
    // One connection's network thread; `ended` once it has let its connection go.
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    // Joins the threads that have ended; with `detachRest`, lets the others go. Under mutex_.
    void reapWorkers(bool detachRest);

    Handlers handlers_;
    std::shared_ptr<Gate> gate_;
    mutable std::mutex mutex_;  // guards connection_ and workers_
    std::shared_ptr<Connection> connection_;
    std::vector<Worker> workers_;
    int handshakeTimeoutMs_ = 10000;
    uint64_t maxMessageBytes_ = 64ull * 1024 * 1024;
    int keepAliveMs_ = 15000;
};
