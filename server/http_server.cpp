/*
 * Accepts TCP connections on a strand and runs one HTTP/1.1 session per connection, each on its
 * own strand. A session reads a request, asks the web host for an answer, and writes the response
 * piece by piece, either from a string or streamed from a file. After a keep-alive response the
 * session reads again; otherwise it closes. The shared pointers captured by pending handlers keep
 * sessions and the listener alive.
 */
#include "server/http_server.h"

#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/version.hpp>
#include <chrono>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(tcp::socket socket, const WebHost& host) : stream_(std::move(socket)), host_(host) {}

    void run() {
        // Starts reading on the stream's executor, the connection's strand, so all of the
        // session's handlers run serialized there.
        asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read(); });
    }

private:
    void read() {
        // A fresh parser is made per request because a parser handles one message; the buffer is
        // kept, so bytes already read past the previous request are not lost.
        parser_.emplace();
        parser_->body_limit(16 * 1024);
        // Thirty seconds for the whole request; when it expires the read fails and the connection
        // is closed, which also ends idle keep-alive connections.
        stream_.expires_after(std::chrono::seconds(30));
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, size_t) { self->onRead(ec); });
    }

    void onRead(beast::error_code ec) {
        if (ec) {
            close();
            return;
        }
        const auto& request = parser_->get();
        const bool head = request.method() == http::verb::head;
        auto response = std::make_shared<http::response<http::string_body>>();
        response->version(request.version());
        response->keep_alive(request.keep_alive());
        response->set(http::field::server, "quorella-relay");
        // Methods other than GET and HEAD get a 405 with an Allow header, and the connection still
        // follows the client's keep-alive.
        if (request.method() != http::verb::get && !head) {
            response->result(http::status::method_not_allowed);
            response->set(http::field::allow, "GET, HEAD");
            response->set(http::field::content_type, "text/plain; charset=utf-8");
            response->body() = "405 Method Not Allowed\n";
        } else {
            WebHost::Response answer = host_.handle(std::string(request.target()));
            // A file answer is streamed by `sendFile`; when the file can no longer be opened, the
            // answer becomes a plain 404 instead.
            if (!answer.filePath.empty() && sendFile(*response, answer, head)) return;
            if (!answer.filePath.empty()) answer = {404, "text/plain; charset=utf-8", "404 Not Found\n", {}};
            response->result(static_cast<http::status>(answer.status));
            response->set(http::field::content_type, answer.contentType);
            response->body() = std::move(answer.body);
        }
        response->prepare_payload();
        // HEAD keeps the length GET would send but no body: `prepare_payload` first sets
        // Content-Length from the body, then the body is emptied and the length restored.
        if (head) {
            const auto length = response->body().size();
            response->body().clear();
            response->content_length(length);
        }
        send(std::move(response));
    }

    // Files go out from disk in small pieces, so a client that does not read holds only the
    // serializer's buffer. False when the file cannot be opened (it went away).
    bool sendFile(const http::response<http::string_body>& header, const WebHost::Response& answer,
                  bool head) {
        beast::error_code ec;
        http::file_body::value_type file;
        // Files always go out with status 200; Content-Length is taken from the opened file.
        file.open(answer.filePath.c_str(), beast::file_mode::scan, ec);
        if (ec) return false;
        const uint64_t size = file.size();
        if (head) {
            auto response =
                std::make_shared<http::response<http::empty_body>>(http::status::ok, header.version());
            copyHeader(header, *response, answer.contentType);
            response->content_length(size);
            send(std::move(response));
            return true;
        }
        auto response = std::make_shared<http::response<http::file_body>>(http::status::ok, header.version());
        copyHeader(header, *response, answer.contentType);
        response->body() = std::move(file);
        response->content_length(size);
        send(std::move(response));
        return true;
    }

    template <class Body>
    static void copyHeader(const http::response<http::string_body>& from, http::response<Body>& to,
                           const std::string& contentType) {
        // Only keep-alive, the server name and the content type are set here; other fields of the
        // string response are not carried over.
        to.keep_alive(from.keep_alive());
        to.set(http::field::server, "quorella-relay");
        to.set(http::field::content_type, contentType);
    }

    // Writes piece by piece; each piece re-arms the time limit, so a slow reader keeps its
    // download and one that stops reading is closed.
    template <class Body>
    void send(std::shared_ptr<http::response<Body>> response) {
        // The serializer and the response are captured by each write handler, so both live until
        // the last piece is written.
        auto serializer = std::make_shared<http::response_serializer<Body>>(*response);
        writeSome(std::move(response), std::move(serializer));
    }

    template <class Body>
    void writeSome(std::shared_ptr<http::response<Body>> response,
                   std::shared_ptr<http::response_serializer<Body>> serializer) {
        stream_.expires_after(std::chrono::seconds(30));
        http::async_write_some(
            stream_, *serializer,
            [self = shared_from_this(), response, serializer](beast::error_code ec, size_t) {
                if (ec) {
                    self->close();
                    return;
                }
                if (!serializer->is_done()) {
                    self->writeSome(response, serializer);
                    return;
                }
                // After the last piece a keep-alive connection goes back to `read`, which installs
                // a new parser; otherwise the connection closes.
                if (!response->keep_alive()) {
                    self->close();
                    return;
                }
                self->read();
            });
    }

    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.close();
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    const WebHost& host_;
};

}  // namespace

HttpListener::HttpListener(asio::io_context& ioc, const tcp::endpoint& endpoint, const WebHost& host)
    : ioc_(ioc), acceptor_(asio::make_strand(ioc)), retry_(acceptor_.get_executor()), host_(host) {
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(asio::socket_base::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen(asio::socket_base::max_listen_connections);
    // The port is read back from the bound socket, so an endpoint with port 0 reports the port the
    // system chose.
    port_ = acceptor_.local_endpoint().port();
}

void HttpListener::run() {
    accept();
}

void HttpListener::stop() {
    // Posted to the acceptor's strand; closing there makes a pending accept or retry wait finish
    // with an error, which ends the accept loop.
    asio::post(acceptor_.get_executor(), [self = shared_from_this()] {
        beast::error_code ignored;
        self->acceptor_.close(ignored);
        self->retry_.cancel();
    });
}

void HttpListener::accept() {
    acceptor_.async_accept(asio::make_strand(ioc_),
                           [self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
                               // Once stopped no new accept is started, so the last handler
                               // reference to the listener goes when this returns.
                               if (ec == asio::error::operation_aborted || !self->acceptor_.is_open()) return;
                               if (ec) {
                                   // Out of descriptors and the like: wait a little instead of spinning.
                                   self->retry_.expires_after(std::chrono::milliseconds(50));
                                   self->retry_.async_wait([self](beast::error_code waitError) {
                                       if (!waitError && self->acceptor_.is_open()) self->accept();
                                   });
                                   return;
                               }
                               // The session keeps itself alive through its own handlers;
                               // accepting resumes at once, without waiting for the session.
                               std::make_shared<HttpSession>(std::move(socket), self->host_)->run();
                               self->accept();
                           });
}
