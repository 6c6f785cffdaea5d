#pragma once
// A relay that speaks the frame format and answers as the test says: every binary message the
// client sends is handed to the test's handler on the relay's own thread, which may send any
// frames back (replies, pushes, frames nobody asked for) before the next message is read.
// One connection at a time; a client that reconnects is served again.
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "util/byte_buffer.h"

class FakeRelay {
public:
    using Send = std::function<void(const ByteBuffer& frame)>;
    using Handler = std::function<void(const ByteBuffer& frame, const Send& send)>;

    explicit FakeRelay(Handler handler)
        : handler_(std::move(handler)), acceptor_(ioc_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
        port_ = acceptor_.local_endpoint().port();
        accept();
        thread_ = std::thread([this] { ioc_.run(); });
    }
    ~FakeRelay() {
        ioc_.stop();
        thread_.join();
    }
    FakeRelay(const FakeRelay&) = delete;
    FakeRelay& operator=(const FakeRelay&) = delete;

    [[nodiscard]] int port() const { return port_; }
    [[nodiscard]] int connections() const { return connections_.load(); }

private:
    using tcp = boost::asio::ip::tcp;

    struct Session : std::enable_shared_from_this<Session> {
        Session(tcp::socket socket, FakeRelay& relay) : ws(std::move(socket)), relay(relay) {}
        boost::beast::websocket::stream<boost::beast::tcp_stream> ws;
        boost::beast::flat_buffer buffer;
        FakeRelay& relay;

        void start() {
            ws.read_message_max(64ull * 1024 * 1024);
            ws.binary(true);
            ws.async_accept([self = shared_from_this()](boost::beast::error_code ec) {
                if (ec) return;
                ++self->relay.connections_;
                self->read();
            });
        }
        void read() {
            ws.async_read(buffer, [self = shared_from_this()](boost::beast::error_code ec, size_t) {
                if (ec) return;
                const auto data = self->buffer.cdata();
                const ByteBuffer frame(static_cast<const uint8_t*>(data.data()),
                                       static_cast<const uint8_t*>(data.data()) + data.size());
                self->buffer.consume(self->buffer.size());
                // Written in place: no read is pending while the handler runs.
                bool failed = false;
                const Send send = [&](const ByteBuffer& out) {
                    if (failed) return;
                    boost::beast::error_code writeError;
                    self->ws.write(boost::asio::buffer(out.data(), out.size()), writeError);
                    failed = static_cast<bool>(writeError);
                };
                self->relay.handler_(frame, send);
                if (!failed) self->read();
            });
        }
    };

    void accept() {
        acceptor_.async_accept([this](boost::beast::error_code ec, tcp::socket socket) {
            if (ec) return;
            std::make_shared<Session>(std::move(socket), *this)->start();
            accept();
        });
    }

    Handler handler_;
    boost::asio::io_context ioc_;
    tcp::acceptor acceptor_;
    int port_ = 0;
    std::atomic<int> connections_{0};
    std::thread thread_;
};
