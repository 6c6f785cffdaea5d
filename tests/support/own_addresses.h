#pragma once
// Loopback addresses a test holds for itself, so that it never meets a relay or web host it did not
// start: a user's relay listens on 127.0.0.1:1992 (relay) and 1993 (web host), the workbench's
// built-in addresses.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "time_factor.h"

namespace test_support {

// A loopback address of the test's own for the relay port (the whole of 127/8 is loopback), so a
// relay on 127.0.0.1:1992 changes nothing.
inline std::string OwnLoopbackHost() {
    static std::mt19937 random{std::random_device{}()};
    const uint32_t host = (127u << 24) | (random() % 0xFFFFFDu + 2u);
    in_addr address{htonl(host)};
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

// A TCP port on a loopback host, bound by this process for as long as the object lives, so nobody
// else can take it meanwhile. With port 0 the system picks a free one; with host AnyHost a free host
// of 127/8 is sought (the whole of 127/8 is loopback), whoever holds the port on 127.0.0.1.
class OwnLoopbackPort {
public:
    enum class Mode {
        Refuse,  // not listening: a connect is refused at once
        Hold,    // connections are taken and held open unanswered: a handshake or request waits
        Listen,  // listening; the owner takes the connections itself (fd())
    };
    static constexpr uint32_t AnyHost = 0;

    explicit OwnLoopbackPort(uint16_t port = 0, Mode mode = Mode::Refuse, uint32_t host = INADDR_LOOPBACK) {
        const bool listening = mode != Mode::Refuse;
        for (int attempt = 0; attempt < 50 && fd_ < 0; ++attempt) {
            const uint32_t tried =
                host != AnyHost ? host : (127u << 24) | ((::getpid() + attempt * 7919u) % 0xFFFFFDu + 2u);
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(tried);
            socklen_t length = sizeof address;
            if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                (!listening || ::listen(fd, 8) == 0) &&
                ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
                fd_ = fd;
                port_ = ntohs(address.sin_port);
                char text[INET_ADDRSTRLEN] = {};
                ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
                host_ = text;
            } else {
                ::close(fd);
                if (host != AnyHost) break;
            }
        }
        if (fd_ >= 0 && mode == Mode::Hold) thread_ = std::thread([this] { acceptLoop(); });
    }
    ~OwnLoopbackPort() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
        for (const int fd : accepted_) ::close(fd);
        if (fd_ >= 0) ::close(fd_);
    }
    OwnLoopbackPort(const OwnLoopbackPort&) = delete;
    OwnLoopbackPort& operator=(const OwnLoopbackPort&) = delete;

    [[nodiscard]] bool held() const { return fd_ >= 0; }
    [[nodiscard]] const std::string& host() const { return host_; }
    [[nodiscard]] int port() const { return port_; }
    // The bound socket (Listen: for the owner's accepts).
    [[nodiscard]] int fd() const { return fd_; }
    // "http://host:port/"
    [[nodiscard]] std::string url() const { return "http://" + host_ + ":" + std::to_string(port_) + "/"; }

    // Connections taken so far (Hold).
    [[nodiscard]] int connections() const { return connections_.load(); }
    // Waits until more than `before` connections were taken; `seconds` on a quiet machine.
    [[nodiscard]] bool waitForConnection(int seconds, int before = 0) const {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(ScaledMs(seconds * 1000));
        while (connections_.load() <= before && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return connections_.load() > before;
    }

private:
    void acceptLoop() {
        while (!stopping_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            accepted_.push_back(connection);
            ++connections_;
        }
    }

    int fd_ = -1;
    std::string host_;
    int port_ = 0;
    std::thread thread_;
    std::vector<int> accepted_;  // open, unanswered
    std::atomic<int> connections_{0};
    std::atomic<bool> stopping_{false};
};

}  // namespace test_support
