#include "relay/websocket_client.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include "util/system_hooks.h"
#include "util/text_codec.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

struct ParsedAddress {
    std::string host;
    std::string port;
    std::string target;
};

bool ParseWsAddress(const WideText& address, ParsedAddress& out) {
    const std::string text = ToUtf8(address);
    const std::string scheme = "ws://";
    if (text.size() <= scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != scheme[i]) return false;
    }
    std::string rest = text.substr(scheme.size());
    const size_t slash = rest.find_first_of("/?");
    std::string authority = rest.substr(0, slash);
    out.target = slash == std::string::npos ? "/" : rest.substr(slash);
    if (!out.target.empty() && out.target[0] == '?') out.target.insert(0, "/");
    if (authority.empty()) return false;
    if (authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos) return false;
        out.host = authority.substr(1, close - 1);
        const std::string after = authority.substr(close + 1);
        if (after.empty()) {
            out.port = "80";
        } else if (after[0] == ':' && after.size() > 1) {
            out.port = after.substr(1);
        } else {
            return false;
        }
    } else {
        const size_t colon = authority.rfind(':');
        if (colon == std::string::npos) {
            out.host = authority;
            out.port = "80";
        } else {
            out.host = authority.substr(0, colon);
            out.port = authority.substr(colon + 1);
        }
    }
    if (out.host.empty() || out.port.empty()) return false;
    for (char c : out.port) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Waits for `done` and keeps the calling thread's window messages flowing meanwhile, so that a
// network-thread handler that hands work to this thread synchronously can finish.
void WaitPumping(const std::function<bool()>& done) {
    while (!done()) {
        ProcessPendingMessages();
        SleepMs(1);
    }
}

// How long a stop gives the close handshake: a peer that never answers it (frozen, or not reading
// while its own frames fill the way) is closed without its answer after this.
constexpr int CloseHandshakeLimitMs = 1000;
// How long stop() waits for the closed handler at most: the handshake, and the handler's own time.
constexpr int StopWaitLimitMs = 2000;

}  // namespace

// The handlers reach their owner, which may go with the client while a network thread still runs:
// they are called through this gate, which the client's destructor closes. No handler starts after
// that, and the destructor lets the ones already running return.
struct WebSocketClient::Gate {
    std::mutex mutex;
    bool open = true;
    std::vector<std::thread::id> running;

    bool enter() {
        std::lock_guard lock(mutex);
        if (!open) return false;
        running.push_back(std::this_thread::get_id());
        return true;
    }
    void leave() {
        std::lock_guard lock(mutex);
        const auto it = std::find(running.begin(), running.end(), std::this_thread::get_id());
        if (it != running.end()) running.erase(it);
    }
    void close() {
        std::lock_guard lock(mutex);
        open = false;
    }
    // A handler runs on a thread other than the caller's.
    bool busyElsewhere() {
        std::lock_guard lock(mutex);
        return std::any_of(running.begin(), running.end(),
                           [](std::thread::id id) { return id != std::this_thread::get_id(); });
    }
};

// One connection, from its start to its end. Its completion handlers capture it plainly: they run
// only inside run(), whose thread holds the connection, and the end of the connection stops its
// io_context, so work left queued (the stream's own keep-alive timer among it) never runs and
// never holds the thread.
struct WebSocketClient::Connection : std::enable_shared_from_this<WebSocketClient::Connection> {
    Connection(Handlers h, std::shared_ptr<Gate> g, int timeoutMs, uint64_t maxBytes, int keepAlive)
        : handlers(std::move(h)),
          gate(std::move(g)),
          handshakeTimeoutMs(timeoutMs),
          maxMessageBytes(maxBytes),
          keepAliveMs(keepAlive) {}

    Handlers handlers;
    std::shared_ptr<Gate> gate;
    int handshakeTimeoutMs;
    uint64_t maxMessageBytes;
    int keepAliveMs;
    asio::io_context ioc;
    std::vector<tcp::endpoint> endpoints;  // what the relay's name was found to be
    websocket::stream<beast::tcp_stream> ws{ioc};
    asio::steady_timer deadline{ioc};
    beast::flat_buffer readBuffer;
    std::deque<std::shared_ptr<const ByteBuffer>> writeQueue;
    bool writing = false;
    bool opened = false;
    bool closing = false;
    bool finished = false;
    bool addressValid = false;
    ParsedAddress address;
    std::atomic<State> state{State::Starting};
    // The closed event has been handled (or dropped by the closed gate): nothing more comes.
    std::atomic<bool> closedHandled{false};
    std::atomic<std::thread::id> threadId{};

    void run() {
        threadId = std::this_thread::get_id();
        asio::post(ioc, [this] { begin(); });
        ioc.run();
    }

    // Calls one of the handlers, unless the client is gone.
    template <class Call>
    void raise(Call&& call) {
        if (!gate->enter()) return;
        struct Leave {
            Gate& gate;
            ~Leave() { gate.leave(); }
        } leave{*gate};
        call();
    }

    void begin() {
        if (!addressValid) {
            finish(SocketOperation::Connect);
            return;
        }
        deadline.expires_after(std::chrono::milliseconds(handshakeTimeoutMs));
        deadline.async_wait([this](beast::error_code ec) {
            if (!ec && !opened) finish(SocketOperation::Connect);
        });
        lookUp();
    }

    // The name is looked up on a thread of its own rather than by an asio resolver: the system's
    // look-up cannot be interrupted (a name server that never answers holds it as long as it
    // likes), and an io_context with a resolver waits for that look-up when it goes, which would
    // hold the next start or the program's end. The answer reaches the connection only while it
    // exists; once it has ended, nothing runs it.
    void lookUp() {
        try {
            std::thread([weak = weak_from_this(), host = address.host, port = address.port] {
                addrinfo hints{};
                hints.ai_family = AF_UNSPEC;
                hints.ai_socktype = SOCK_STREAM;
                hints.ai_flags = AI_NUMERICSERV;
                addrinfo* found = nullptr;
                std::vector<tcp::endpoint> answer;
                if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) == 0) {
                    for (const addrinfo* a = found; a; a = a->ai_next) {
                        if (a->ai_family != AF_INET && a->ai_family != AF_INET6) continue;
                        tcp::endpoint endpoint;
                        if (a->ai_addrlen > endpoint.capacity()) continue;
                        std::memcpy(endpoint.data(), a->ai_addr, a->ai_addrlen);
                        endpoint.resize(a->ai_addrlen);
                        answer.push_back(endpoint);
                    }
                    ::freeaddrinfo(found);
                }
                const auto connection = weak.lock();
                if (!connection) return;
                asio::post(connection->ioc, [weak, answer = std::move(answer)]() mutable {
                    if (auto c = weak.lock()) c->onResolved(std::move(answer));
                });
            }).detach();
        } catch (const std::system_error&) {
            finish(SocketOperation::Connect);
        }
    }

    void onResolved(std::vector<tcp::endpoint> answer) {
        if (finished) return;
        if (answer.empty()) {
            finish(SocketOperation::Connect);
            return;
        }
        endpoints = std::move(answer);
        beast::get_lowest_layer(ws).async_connect(
            endpoints, [this](beast::error_code ec, const tcp::endpoint&) { onConnected(ec); });
    }

    void onConnected(beast::error_code ec) {
        if (finished) return;
        if (ec) {
            finish(SocketOperation::Connect);
            return;
        }
        beast::error_code ignored;
        beast::get_lowest_layer(ws).socket().set_option(tcp::no_delay(true), ignored);
        ws.read_message_max(maxMessageBytes);
        ws.auto_fragment(false);
        ws.binary(true);
        ws.async_handshake(address.host + ":" + address.port, address.target,
                           [this](beast::error_code ec) { onHandshake(ec); });
    }

    void onHandshake(beast::error_code ec) {
        if (finished) return;
        if (ec) {
            // The peer closing in order before the upgrade is how a relay refuses a client.
            const bool orderly = ec == beast::http::error::end_of_stream || ec == asio::error::eof;
            finish(orderly ? SocketOperation::Close : SocketOperation::Connect);
            return;
        }
        opened = true;
        deadline.cancel();
        websocket::stream_base::timeout timeouts{};
        timeouts.handshake_timeout = std::chrono::seconds(2);
        // The stream pings after half its idle limit without a byte from the peer and times out
        // (error::timeout, a failed read) after the whole limit; every read restarts the clock.
        if (keepAliveMs > 0) {
            timeouts.idle_timeout = std::chrono::milliseconds(2 * static_cast<int64_t>(keepAliveMs));
            timeouts.keep_alive_pings = true;
        } else {
            timeouts.idle_timeout = websocket::stream_base::none();
            timeouts.keep_alive_pings = false;
        }
        ws.set_option(timeouts);
        state = State::Started;
        if (handlers.opened) raise(handlers.opened);
        if (finished) return;  // the opened handler stopped the client
        read();
        flush();
    }

    void read() {
        ws.async_read(readBuffer, [this](beast::error_code ec, size_t) { onRead(ec); });
    }

    void onRead(beast::error_code ec) {
        if (finished) return;
        if (ec) {
            const bool orderly = ec == websocket::error::closed || ec == asio::error::eof ||
                                 ec == beast::http::error::end_of_stream ||
                                 (closing && ec == asio::error::operation_aborted);
            finish(orderly ? SocketOperation::Close : SocketOperation::Receive);
            return;
        }
        if (ws.got_binary()) {
            const auto data = readBuffer.cdata();
            ByteBuffer message(static_cast<const uint8_t*>(data.data()),
                               static_cast<const uint8_t*>(data.data()) + data.size());
            readBuffer.consume(readBuffer.size());
            if (handlers.message) raise([&] { handlers.message(std::move(message)); });
            if (finished) return;
        } else {
            readBuffer.consume(readBuffer.size());
        }
        read();
    }

    void queue(std::shared_ptr<const ByteBuffer> message) {
        if (finished || closing) return;
        writeQueue.push_back(std::move(message));
        flush();
    }

    void flush() {
        if (writing || writeQueue.empty() || !opened || finished || closing) return;
        writing = true;
        const auto& front = writeQueue.front();
        ws.async_write(asio::buffer(front->data(), front->size()),
                       [this](beast::error_code ec, size_t) { onWritten(ec); });
    }

    void onWritten(beast::error_code ec) {
        writing = false;
        if (finished) return;
        if (ec) {
            finish(closing ? SocketOperation::Close : SocketOperation::Send);
            return;
        }
        writeQueue.pop_front();
        flush();
    }

    void requestClose() {
        if (finished || closing) return;
        closing = true;
        if (!opened) {
            finish(SocketOperation::Connect);
            return;
        }
        state = State::Stopping;
        deadline.expires_after(std::chrono::milliseconds(CloseHandshakeLimitMs));
        deadline.async_wait([this](beast::error_code ec) {
            if (!ec) finish(SocketOperation::Close);
        });
        ws.async_close(websocket::close_code::normal,
                       [this](beast::error_code) { finish(SocketOperation::Close); });
    }

    void finish(SocketOperation operation) {
        if (finished) return;
        finished = true;
        deadline.cancel();
        beast::error_code ignored;
        beast::get_lowest_layer(ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(ws).close();
        writeQueue.clear();
        state = State::Stopped;
        if (handlers.closed) raise([&] { handlers.closed(static_cast<int32_t>(operation)); });
        closedHandled = true;
        // Nothing of this connection is left to do: its thread ends now, not when the stream's
        // keep-alive timer or a write the peer never takes would have.
        ioc.stop();
    }
};

WebSocketClient::WebSocketClient(Handlers handlers)
    : handlers_(std::move(handlers)), gate_(std::make_shared<Gate>()) {}

WebSocketClient::~WebSocketClient() {
    stop();
    // A handler still running reaches the owner, which goes with this client.
    dropHandlers();
    std::lock_guard lock(mutex_);
    reapWorkers(true);
}

void WebSocketClient::dropHandlers() {
    gate_->close();
    WaitPumping([&] { return !gate_->busyElsewhere(); });
}

void WebSocketClient::reapWorkers(bool detachRest) {
    for (auto it = workers_.begin(); it != workers_.end();) {
        const bool own = it->thread.get_id() == std::this_thread::get_id();
        if (!own && it->ended->load()) {
            it->thread.join();
        } else if (detachRest) {
            it->thread.detach();
        } else {
            ++it;
            continue;
        }
        it = workers_.erase(it);
    }
}

void WebSocketClient::setHandlers(Handlers handlers) {
    std::lock_guard lock(mutex_);
    if (!connection_ || connection_->state.load() == State::Stopped) handlers_ = std::move(handlers);
}

bool WebSocketClient::start(const WideText& address) {
    std::shared_ptr<Connection> old;
    {
        std::lock_guard lock(mutex_);
        old = connection_;
        if (old && old->state.load() != State::Stopped) return false;
    }
    // The old connection has ended, but its closed handler may still be running: let it return
    // first, without the lock (the pump can run handlers that ask state() or send, and the handler
    // may be handing work to this thread). Its thread is not waited for.
    if (old && old->threadId.load() != std::this_thread::get_id())
        WaitPumping([&] { return old->closedHandled.load(); });
    std::lock_guard lock(mutex_);
    if (connection_ != old) return false;  // started by someone else meanwhile
    reapWorkers(false);
    auto connection =
        std::make_shared<Connection>(handlers_, gate_, handshakeTimeoutMs_, maxMessageBytes_, keepAliveMs_);
    connection->addressValid = ParseWsAddress(address, connection->address);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([connection, ended]() mutable {
        connection->run();
        // The last owner may be this thread: the connection goes here, off the caller's path.
        connection.reset();
        *ended = true;
    });
    workers_.push_back({std::move(thread), std::move(ended)});
    connection_ = std::move(connection);
    return true;
}

void WebSocketClient::stop() {
    std::shared_ptr<Connection> connection;
    {
        std::lock_guard lock(mutex_);
        connection = connection_;
    }
    if (!connection || connection->closedHandled.load()) return;
    // Posted work holds the connection weakly: work left queued after the thread ended must not
    // keep its own io_context alive.
    asio::post(connection->ioc, [weak = std::weak_ptr<Connection>(connection)] {
        if (auto c = weak.lock()) c->requestClose();
    });
    if (connection->threadId.load() == std::this_thread::get_id()) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(StopWaitLimitMs);
    WaitPumping([&] { return connection->closedHandled.load() || std::chrono::steady_clock::now() > until; });
}

WebSocketClient::State WebSocketClient::state() const {
    std::lock_guard lock(mutex_);
    return connection_ ? connection_->state.load() : State::Stopped;
}

bool WebSocketClient::send(const ByteBuffer& message) {
    return send(ByteBuffer(message));
}

bool WebSocketClient::send(ByteBuffer&& message) {
    std::shared_ptr<Connection> connection;
    {
        std::lock_guard lock(mutex_);
        connection = connection_;
    }
    if (!connection || connection->state.load() != State::Started) return false;
    auto shared = std::make_shared<const ByteBuffer>(std::move(message));
    asio::post(connection->ioc, [weak = std::weak_ptr<Connection>(connection), shared]() mutable {
        if (auto c = weak.lock()) c->queue(std::move(shared));
    });
    return true;
}
