#include "fake_upstream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <stdexcept>

namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// Blocking reads and writes on a plain descriptor, as a Beast sync stream.
class FdStream {
public:
    explicit FdStream(int fd) : fd_(fd) {}

    template <class Buffers>
    size_t read_some(const Buffers& buffers, beast::error_code& ec) {
        ec = {};
        for (auto it = boost::asio::buffer_sequence_begin(buffers);
             it != boost::asio::buffer_sequence_end(buffers); ++it) {
            const boost::asio::mutable_buffer buffer = *it;
            if (buffer.size() == 0) continue;
            const ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), 0);
            if (got <= 0) {
                ec = boost::asio::error::eof;
                return 0;
            }
            return static_cast<size_t>(got);
        }
        return 0;
    }
    template <class Buffers>
    size_t read_some(const Buffers& buffers) {
        beast::error_code ec;
        const size_t n = read_some(buffers, ec);
        if (ec) throw beast::system_error(ec);
        return n;
    }
    template <class Buffers>
    size_t write_some(const Buffers& buffers, beast::error_code& ec) {
        ec = {};
        size_t total = 0;
        for (auto it = boost::asio::buffer_sequence_begin(buffers);
             it != boost::asio::buffer_sequence_end(buffers); ++it) {
            const boost::asio::const_buffer buffer = *it;
            const char* data = static_cast<const char*>(buffer.data());
            size_t left = buffer.size();
            while (left > 0) {
                const ssize_t sent = ::send(fd_, data, left, MSG_NOSIGNAL);
                if (sent <= 0) {
                    ec = boost::asio::error::broken_pipe;
                    return total;
                }
                data += sent;
                left -= static_cast<size_t>(sent);
                total += static_cast<size_t>(sent);
            }
        }
        return total;
    }
    template <class Buffers>
    size_t write_some(const Buffers& buffers) {
        beast::error_code ec;
        const size_t n = write_some(buffers, ec);
        if (ec) throw beast::system_error(ec);
        return n;
    }

private:
    int fd_;
};

}  // namespace

FakeUpstream::FakeUpstream(Handler handler) : handler_(std::move(handler)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 64) != 0) {
        throw std::runtime_error("fake upstream cannot listen");
    }
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

FakeUpstream::~FakeUpstream() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    acceptThread_.join();
    ::close(listener_);
    {
        std::lock_guard lock(mutex_);
        for (const int socket : sockets_) ::shutdown(socket, SHUT_RDWR);
    }
    changed_.notify_all();
    for (auto& thread : threads_) thread.join();
}

std::string FakeUpstream::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<FakeRequest> FakeUpstream::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

size_t FakeUpstream::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

bool FakeUpstream::waitForRequests(size_t count, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return requests_.size() >= count; });
}

void FakeUpstream::acceptLoop() {
    for (;;) {
        const int socket = ::accept(listener_, nullptr, nullptr);
        if (socket < 0 || stopping_) {
            if (socket >= 0) ::close(socket);
            return;
        }
        std::lock_guard lock(mutex_);
        sockets_.push_back(socket);
        threads_.emplace_back([this, socket] { serve(socket); });
    }
}

bool FakeUpstream::sleepUnlessStopping(int ms) {
    std::unique_lock lock(mutex_);
    return !changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping_.load(); });
}

void FakeUpstream::serve(int socket) {
    FdStream stream(socket);
    beast::flat_buffer buffer;
    for (;;) {
        http::request<http::string_body> request;
        beast::error_code ec;
        http::read(stream, buffer, request, ec);
        if (ec) break;
        FakeRequest recorded;
        recorded.method = std::string(request.method_string());
        recorded.target = std::string(request.target());
        for (const auto& field : request) {
            std::string name(field.name_string());
            for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            recorded.headers[name] = std::string(field.value());
        }
        recorded.body = request.body();
        size_t index = 0;
        {
            std::lock_guard lock(mutex_);
            index = requests_.size();
            requests_.push_back(recorded);
        }
        changed_.notify_all();
        const FakeResponse answer = handler_(recorded, index);
        if (answer.delayMs > 0 && !sleepUnlessStopping(answer.delayMs)) break;
        http::response<http::string_body> response{static_cast<http::status>(answer.status),
                                                   request.version()};
        response.set(http::field::content_type, answer.contentType);
        for (const auto& [name, value] : answer.headers) response.set(name, value);
        response.body() = answer.body;
        response.keep_alive(request.keep_alive());
        response.prepare_payload();
        http::write(stream, response, ec);
        if (ec || !request.keep_alive()) break;
    }
    ::shutdown(socket, SHUT_RDWR);
    std::lock_guard lock(mutex_);
    std::erase(sockets_, socket);
    ::close(socket);
}
