// A WebSocket peer of a test's own on the relay port of a loopback address of its own, for relays
// that misbehave in ways the built relay service never does.
#pragma once
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/websocket.hpp>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/own_addresses.h"

namespace test_support {

class OwnWebSocketPeer {
public:
    using Stream = boost::beast::websocket::stream<boost::asio::ip::tcp::socket>;
    // Runs on the peer's thread for each connection whose handshake it answered, one at a time; it
    // returns once `stopping` holds (a blocking read ends when the peer goes).
    using Serve = std::function<void(Stream& ws, const std::atomic<bool>& stopping)>;
    // Asked for each new connection first: false takes it and never answers (a relay that hangs).
    using Answer = std::function<bool()>;

    explicit OwnWebSocketPeer(Serve serve, Answer answer = {})
        : serve_(std::move(serve)), answer_(std::move(answer)) {
        if (port_.held()) thread_ = std::thread([this] { acceptLoop(); });
    }
    ~OwnWebSocketPeer() {
        stopping_ = true;
        if (const int fd = current_.load(); fd >= 0) ::shutdown(fd, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        for (const int fd : held_) ::close(fd);
    }
    OwnWebSocketPeer(const OwnWebSocketPeer&) = delete;
    OwnWebSocketPeer& operator=(const OwnWebSocketPeer&) = delete;

    // Empty when no address of its own could be had.
    [[nodiscard]] const std::string& host() const { return port_.host(); }

private:
    void acceptLoop() {
        while (!stopping_) {
            pollfd p{port_.fd(), POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int connection = ::accept4(port_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            if (answer_ && !answer_()) {
                held_.push_back(connection);
                continue;
            }
            serve(connection);
        }
    }

    void serve(int fd) {
        boost::asio::io_context ioc;
        boost::asio::ip::tcp::socket socket(ioc);
        boost::beast::error_code ec;
        socket.assign(boost::asio::ip::tcp::v4(), fd, ec);
        if (ec) {
            ::close(fd);
            return;
        }
        current_ = fd;
        // The destructor may have looked before the connection was noted.
        if (stopping_) ::shutdown(fd, SHUT_RDWR);
        Stream ws(std::move(socket));
        ws.accept(ec);
        if (!ec) serve_(ws, stopping_);
        current_ = -1;
    }

    Serve serve_;
    Answer answer_;
    const OwnLoopbackPort port_{1992, OwnLoopbackPort::Mode::Listen, OwnLoopbackPort::AnyHost};
    std::vector<int> held_;
    std::atomic<int> current_{-1};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace test_support
