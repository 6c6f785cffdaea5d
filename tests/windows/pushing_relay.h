#pragma once
// A relay that only pushes: once the workbench's first frame (its version check) arrives, it sends
// the given frames, each as one binary message, then reads until the client leaves.
#include <sys/socket.h>

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <thread>
#include <vector>

#include "util/byte_buffer.h"

class PushingRelay {
public:
    explicit PushingRelay(std::vector<ByteBuffer> frames)
        : frames_(std::move(frames)), acceptor_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
        port_ = acceptor_.local_endpoint().port();
        thread_ = std::thread([this] { serve(); });
    }
    // Blocking calls of the serving thread are woken by shutting its sockets down underneath them.
    ~PushingRelay() {
        stopping_ = true;
        ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
        if (const int fd = connectionFd_.load(); fd >= 0) ::shutdown(fd, SHUT_RDWR);
        thread_.join();
    }
    PushingRelay(const PushingRelay&) = delete;
    PushingRelay& operator=(const PushingRelay&) = delete;

    [[nodiscard]] int port() const { return port_; }
    // Every frame has gone out.
    [[nodiscard]] bool allSent() const { return allSent_.load(); }

private:
    void serve() {
        namespace websocket = boost::beast::websocket;
        boost::system::error_code ec;
        boost::asio::ip::tcp::socket socket(io_);
        acceptor_.accept(socket, ec);
        if (ec) return;
        connectionFd_ = socket.native_handle();
        if (stopping_) return;
        websocket::stream<boost::asio::ip::tcp::socket&> ws(socket);
        ws.accept(ec);
        if (ec) return;
        ws.binary(true);
        boost::beast::flat_buffer buffer;
        ws.read(buffer, ec);
        for (const ByteBuffer& frame : frames_) {
            if (ec) return;
            ws.write(boost::asio::buffer(frame.data(), frame.size()), ec);
        }
        allSent_ = !ec;
        while (!ec) {
            buffer.clear();
            ws.read(buffer, ec);
        }
    }

    std::vector<ByteBuffer> frames_;
    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::atomic<int> connectionFd_{-1};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> allSent_{false};
    int port_ = 0;
    std::thread thread_;
};
