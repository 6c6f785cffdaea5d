#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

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
// its own network thread; sends from any thread (its own handlers included) are queued and
// written whole, one message at a time.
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
    // as the closed event. The upgrade must complete within the handshake limit.
    bool start(const WideText& address);
    // Closes the connection and waits for the network thread; from inside a handler it only asks
    // for the close. A stop after the open reports closed(5); a stop while connecting closed(2).
    void stop();

    [[nodiscard]] State state() const;
    [[nodiscard]] bool isStarted() const { return state() == State::Started; }

    // Queues one binary message; false when the connection is not open.
    bool send(const ByteBuffer& message);
    bool send(ByteBuffer&& message);

    void setHandshakeTimeoutMs(int milliseconds) { handshakeTimeoutMs_ = milliseconds; }
    // Largest message accepted from the peer; a bigger one ends the connection.
    void setMaxMessageBytes(uint64_t bytes) { maxMessageBytes_ = bytes; }
    // After this long without a byte from the peer an open connection sends a ping; when the
    // peer then stays silent as long again, the connection ends like a failed read. Peers close
    // connections that are silent for long, so this stays well inside their limit. 0: no pings.
    // Taken at the next start.
    void setKeepAliveMs(int milliseconds) { keepAliveMs_ = milliseconds; }

private:
    struct Connection;

    Handlers handlers_;
    mutable std::mutex mutex_;  // guards connection_ and thread_
    std::shared_ptr<Connection> connection_;
    std::thread thread_;
    int handshakeTimeoutMs_ = 10000;
    uint64_t maxMessageBytes_ = 64ull * 1024 * 1024;
    int keepAliveMs_ = 30000;
};
