#pragma once
// An HTTP server on 127.0.0.1 that answers every GET with a huge picture made on the fly: a PNG
// signature and then zeros, `bodyBytes` in all, written in 64 KiB pieces until the client stops
// reading or hangs up. The body never exists in memory as a whole. With `declareLength` the
// answer carries a Content-Length; without, the body ends when the connection closes.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

class StreamingHttpServer {
public:
    StreamingHttpServer(uint64_t bodyBytes, bool declareLength)
        : bodyBytes_(bodyBytes), declare_(declareLength) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 16);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~StreamingHttpServer() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    StreamingHttpServer(const StreamingHttpServer&) = delete;
    StreamingHttpServer& operator=(const StreamingHttpServer&) = delete;

    [[nodiscard]] std::string url(const std::string& path = "/huge.png") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Body bytes handed to the kernel over all connections.
    [[nodiscard]] uint64_t bytesSent() const { return sent_.load(); }
    [[nodiscard]] int requests() const { return requests_.load(); }

private:
    bool readable(int fd) const {
        pollfd p{fd, POLLIN, 0};
        while (!stop_) {
            if (::poll(&p, 1, 20) > 0) return true;
        }
        return false;
    }

    void serve() {
        while (readable(listener_)) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            answer(client);
            ::close(client);
        }
    }

    void answer(int client) {
        std::string request;
        char piece[4096];
        while (request.find("\r\n\r\n") == std::string::npos && readable(client)) {
            const ssize_t got = ::recv(client, piece, sizeof piece, 0);
            if (got <= 0) return;
            request.append(piece, static_cast<size_t>(got));
        }
        ++requests_;
        std::string head = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n";
        if (declare_) head += "Content-Length: " + std::to_string(bodyBytes_) + "\r\n";
        head += "\r\n\x89PNG\r\n\x1a\n";
        if (!sendAll(client, head.data(), head.size())) return;
        uint64_t left = bodyBytes_ - 8;
        const std::vector<char> zeros(64 * 1024, 0);
        while (left > 0 && !stop_) {
            const size_t size = left < zeros.size() ? static_cast<size_t>(left) : zeros.size();
            if (!sendAll(client, zeros.data(), size)) return;
            sent_ += size;
            left -= size;
        }
    }

    bool sendAll(int client, const char* data, size_t size) {
        while (size > 0) {
            pollfd p{client, POLLOUT, 0};
            if (::poll(&p, 1, 20) <= 0) {
                if (stop_) return false;
                continue;
            }
            const ssize_t put = ::send(client, data, size, MSG_NOSIGNAL);
            if (put <= 0) return false;
            data += put;
            size -= static_cast<size_t>(put);
        }
        return true;
    }

    uint64_t bodyBytes_;
    bool declare_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> sent_{0};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

}  // namespace test_support
