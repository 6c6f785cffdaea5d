/*
 * Runs one io_context on the requested number of threads; the acceptor re-arms after each
 * connection and hands every socket, on its own strand, to a Session that owns its stream and
 * buffers. Each Session stays alive through the shared_ptr its pending handler captures, and its
 * handler chain ends on the first error, freeing it. The mode is fixed at construction and read by
 * every session, and the echo path counts each message it reads in an atomic the test can poll.
 * Destruction stops the io_context and joins the threads without closing open sessions first.
 */
#pragma once
// A plain Beast WebSocket server on loopback for client tests and benchmarks: it echoes binary
// messages, or refuses before the upgrade, or closes right after it (in order, or by dropping the
// connection without a close frame), or floods pings and never reads.
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class TestWebSocketServer {
public:
    enum class Mode { Echo, RefuseBeforeUpgrade, CloseAfterOpen, DropAfterOpen, FloodPings };

    // Binding to port 0 lets the system choose a free port, read back right after; the first
    // accept is queued before any thread runs the io_context, so run() has work and does not
    // return at once.
    explicit TestWebSocketServer(Mode mode = Mode::Echo, int threads = 1)
        : mode_(mode), acceptor_(ioc_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
        port_ = acceptor_.local_endpoint().port();
        accept();
        for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { ioc_.run(); });
    }

    // stop() makes each run() return so the threads can be joined; sessions still waiting are
    // dropped, not closed in order.
    ~TestWebSocketServer() {
        ioc_.stop();
        for (auto& t : threads_) t.join();
    }

    [[nodiscard]] uint16_t port() const { return port_; }
    [[nodiscard]] std::string address() const { return "ws://127.0.0.1:" + std::to_string(port_) + "/"; }
    // Incremented for each message read on the echo path, before its echo is written.
    [[nodiscard]] uint64_t messagesReceived() const { return received_.load(); }

private:
    using tcp = boost::asio::ip::tcp;

    struct Session : std::enable_shared_from_this<Session> {
        Session(tcp::socket socket, TestWebSocketServer& server) : ws(std::move(socket)), server(server) {}
        boost::beast::websocket::stream<boost::beast::tcp_stream> ws;
        boost::beast::flat_buffer buffer;
        TestWebSocketServer& server;
        // Scratch space for bytes read and thrown away in RefuseBeforeUpgrade mode.
        std::array<char, 4096> drain{};
        // Kept in the session so the bytes outlive every async_write that points into them.
        std::string pings;

        void start() {
            boost::beast::error_code ignored;
            auto& socket = boost::beast::get_lowest_layer(ws).socket();
            socket.set_option(tcp::no_delay(true), ignored);
            // No handshake reply is ever sent: the send side is shut so the client reads end of
            // stream, and incoming bytes are read and discarded until the client closes.
            if (server.mode_ == Mode::RefuseBeforeUpgrade) {
                socket.shutdown(tcp::socket::shutdown_send, ignored);
                drainAll();
                return;
            }
            // Raises the limit on one incoming message to 128 MiB so large echo payloads are
            // accepted.
            ws.read_message_max(128ull * 1024 * 1024);
            ws.async_accept([self = shared_from_this()](boost::beast::error_code ec) {
                if (ec) return;
                if (self->server.mode_ == Mode::CloseAfterOpen) {
                    self->ws.async_close(boost::beast::websocket::close_code::normal,
                                         [self](boost::beast::error_code) {});
                    return;
                }
                if (self->server.mode_ == Mode::DropAfterOpen) {
                    boost::beast::error_code ignored;
                    auto& socket = boost::beast::get_lowest_layer(self->ws).socket();
                    // Both directions shut and the socket closed with no close frame, so the
                    // client sees the connection vanish.
                    socket.shutdown(tcp::socket::shutdown_both, ignored);
                    socket.close(ignored);
                    return;
                }
                // Written straight to the socket, past the WebSocket stream, so nothing paces the
                // frames.
                if (self->server.mode_ == Mode::FloodPings) {
                    // Unmasked ping frames of the largest control payload, back to back.
                    for (int i = 0; i < 512; ++i) self->pings += "\x89\x7D" + std::string(125, 'p');
                    self->flood();
                    return;
                }
                self->read();
            });
        }

        void flood() {
            boost::asio::async_write(boost::beast::get_lowest_layer(ws).socket(), boost::asio::buffer(pings),
                                     [self = shared_from_this()](boost::beast::error_code ec, size_t) {
                                         // Writes the same block again as soon as the last write
                                         // ends, until a write fails.
                                         if (!ec) self->flood();
                                     });
        }

        void drainAll() {
            boost::beast::get_lowest_layer(ws).socket().async_read_some(
                boost::asio::buffer(drain), [self = shared_from_this()](boost::beast::error_code ec, size_t) {
                    if (!ec) self->drainAll();
                });
        }

        void read() {
            ws.async_read(buffer, [self = shared_from_this()](boost::beast::error_code ec, size_t) {
                if (ec) return;
                ++self->server.received_;
                // Replies with the frame type it received, binary or text.
                self->ws.binary(self->ws.got_binary());
                self->ws.async_write(self->buffer.data(), [self](boost::beast::error_code ec, size_t) {
                    if (ec) return;
                    // The buffer is cleared only after the write completes, since the write reads
                    // from it.
                    self->buffer.consume(self->buffer.size());
                    self->read();
                });
            });
        }
    };

    // make_strand gives each session its own strand, so with several threads one session's
    // handlers never run at once.
    void accept() {
        acceptor_.async_accept(boost::asio::make_strand(ioc_),
                               [this](boost::beast::error_code ec, tcp::socket socket) {
                                   if (ec) return;
                                   // accept() is called again only after a success; one failed
                                   // accept ends accepting for good.
                                   std::make_shared<Session>(std::move(socket), *this)->start();
                                   accept();
                               });
    }

    Mode mode_;
    // Declared before acceptor_ because acceptor_ is built from it in the initializer list and
    // members are built in declaration order.
    boost::asio::io_context ioc_;
    tcp::acceptor acceptor_;
    uint16_t port_ = 0;
    std::vector<std::thread> threads_;
    // Atomic because sessions on different threads increment it while the test reads it.
    std::atomic<uint64_t> received_{0};
};
