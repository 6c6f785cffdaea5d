#include "support/loopback_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace test_support {

namespace {

// Self-signed, for 127.0.0.1 and localhost, valid for a hundred years.
const char kCertificatePem[] = R"(-----BEGIN CERTIFICATE-----
MIIBmzCCAUGgAwIBAgIULD/V2Eg/5bt47bnLOd6rO9OrWuAwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxMjE5MzE0NFoYDzIxMjYxMTE4
MTkzMTQ0WjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAATM6iRKLaoXUWuXi3lilnf+XOazR0buFiR8RES8sMU8hN1kcfvuYu7y
VzsPPou8fkDtSH/xvXG8RTv9DuSz4PsBo28wbTAdBgNVHQ4EFgQU93nsCvPdx27r
fJ5AIm2v0HhJ1AQwHwYDVR0jBBgwFoAU93nsCvPdx27rfJ5AIm2v0HhJ1AQwDwYD
VR0TAQH/BAUwAwEB/zAaBgNVHREEEzARhwR/AAABgglsb2NhbGhvc3QwCgYIKoZI
zj0EAwIDSAAwRQIgKLsn6W88GF1QfS0sJiXcpt7St63p2EQ7E2GePjwfl9sCIQCp
Td1shQK1yBWFqczHKPY2cItOGGv/qgNUs11fEup2DQ==
-----END CERTIFICATE-----
)";
const char kPrivateKeyPem[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgRhN/Y5OBeS2D3SIp
Qf5zquUzqGa3gus8qtjwAw71yquhRANCAATM6iRKLaoXUWuXi3lilnf+XOazR0bu
FiR8RES8sMU8hN1kcfvuYu7yVzsPPou8fkDtSH/xvXG8RTv9DuSz4PsB
-----END PRIVATE KEY-----
)";

constexpr int kPollSliceMs = 20;

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return std::string(s);
}

const char* reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// One accepted connection, plain or TLS; every wait gives up when the server stops.
class Connection {
public:
    Connection(int fd, SSL* ssl, const std::atomic<bool>& stopping)
        : fd_(fd), ssl_(ssl), stopping_(stopping) {}
    ~Connection() {
        if (ssl_) {
            SSL_shutdown(ssl_);
            SSL_free(ssl_);
        }
        ::close(fd_);
    }

    // Bytes read (> 0), 0 when the peer closed, -1 on an error or when the server stops.
    int read(char* buffer, int size) {
        if (!(ssl_ && SSL_pending(ssl_) > 0) && !waitFor(POLLIN)) return -1;
        if (ssl_) {
            const int n = SSL_read(ssl_, buffer, size);
            if (n > 0) return n;
            return SSL_get_error(ssl_, n) == SSL_ERROR_ZERO_RETURN ? 0 : -1;
        }
        const ssize_t n = ::recv(fd_, buffer, size, 0);
        return n < 0 ? -1 : static_cast<int>(n);
    }

    bool write(std::string_view data) {
        while (!data.empty()) {
            if (!waitFor(POLLOUT)) return false;
            const size_t chunk = std::min<size_t>(data.size(), 1 << 16);
            ssize_t n;
            if (ssl_)
                n = SSL_write(ssl_, data.data(), static_cast<int>(chunk));
            else
                n = ::send(fd_, data.data(), chunk, MSG_NOSIGNAL);
            if (n <= 0) return false;
            data.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }

    // Holds the connection open, sending nothing, until the client closes it or the server stops.
    void holdUntilClientCloses() {
        char scratch[4096];
        while (read(scratch, sizeof scratch) > 0) {
        }
    }

private:
    bool waitFor(short events) {
        while (!stopping_.load()) {
            pollfd p{fd_, events, 0};
            const int r = ::poll(&p, 1, kPollSliceMs);
            if (r < 0) return false;
            if (r > 0) return true;  // readable, writable, or hung up: the next call tells which
        }
        return false;
    }

    int fd_;
    SSL* ssl_;
    const std::atomic<bool>& stopping_;
};

// 64 KiB of noise that a generated body repeats.
const std::string& generatedPiece() {
    static const std::string piece = [] {
        std::string bytes(1 << 16, '\0');
        uint32_t seed = 2463534242u;
        for (char& c : bytes) c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
        return bytes;
    }();
    return piece;
}

// Reads one request; false when the connection ended first.
bool readRequest(Connection& connection, ReceivedRequest& request) {
    std::string data;
    char buffer[16384];
    size_t headerEnd;
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const int n = connection.read(buffer, sizeof buffer);
        if (n <= 0) return false;
        data.append(buffer, n);
    }
    const std::string head = data.substr(0, headerEnd);
    std::string rest = data.substr(headerEnd + 4);

    size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const size_t firstSpace = requestLine.find(' ');
    const size_t secondSpace = requestLine.find(' ', firstSpace + 1);
    request.method = requestLine.substr(0, firstSpace);
    request.target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    while (lineEnd != std::string::npos) {
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line =
            head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        request.headers.emplace_back(line.substr(0, colon), trim(std::string_view(line).substr(colon + 1)));
    }

    if (const auto expect = request.header("Expect"); expect && equalsIgnoringCase(*expect, "100-continue"))
        connection.write("HTTP/1.1 100 Continue\r\n\r\n");
    const size_t length = std::stoul(request.header("Content-Length").value_or("0"));
    while (rest.size() < length) {
        const int n = connection.read(buffer, sizeof buffer);
        if (n <= 0) return false;
        rest.append(buffer, n);
    }
    request.body = rest.substr(0, length);
    return true;
}

}  // namespace

std::optional<std::string> ReceivedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (equalsIgnoringCase(key, name)) return value;
    return std::nullopt;
}

struct LoopbackHttpServer::Tls {
    SSL_CTX* context = nullptr;
    ~Tls() { SSL_CTX_free(context); }
};

LoopbackHttpServer::LoopbackHttpServer(Handler handler, bool tls) : handler_(std::move(handler)) {
    std::signal(SIGPIPE, SIG_IGN);
    if (tls) {
        tls_ = std::make_unique<Tls>();
        tls_->context = SSL_CTX_new(TLS_server_method());
        BIO* certificateBio = BIO_new_mem_buf(kCertificatePem, -1);
        BIO* keyBio = BIO_new_mem_buf(kPrivateKeyPem, -1);
        X509* certificate = PEM_read_bio_X509(certificateBio, nullptr, nullptr, nullptr);
        EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
        const bool ok = tls_->context && certificate && key &&
                        SSL_CTX_use_certificate(tls_->context, certificate) == 1 &&
                        SSL_CTX_use_PrivateKey(tls_->context, key) == 1;
        X509_free(certificate);
        EVP_PKEY_free(key);
        BIO_free(certificateBio);
        BIO_free(keyBio);
        if (!ok) throw std::runtime_error("test server: TLS set-up failed");
    }

    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 64) != 0)
        throw std::runtime_error("test server: cannot listen on 127.0.0.1");
    socklen_t length = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    {
        std::lock_guard g(mutex_);
        stopping_ = true;
    }
    stopSignal_.notify_all();
    acceptThread_.join();
    for (std::thread& t : connections_) t.join();
    ::close(listenFd_);
}

std::string LoopbackHttpServer::url(std::string_view path) const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<ReceivedRequest> LoopbackHttpServer::requests() const {
    std::lock_guard g(mutex_);
    return requests_;
}

int LoopbackHttpServer::requestCount() const {
    std::lock_guard g(mutex_);
    return static_cast<int>(requests_.size());
}

void LoopbackHttpServer::pause(int ms) {
    std::unique_lock g(mutex_);
    stopSignal_.wait_for(g, std::chrono::milliseconds(ms), [this] { return stopping(); });
}

void LoopbackHttpServer::acceptLoop() {
    while (!stopping()) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, kPollSliceMs) <= 0) continue;
        const int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0) continue;
        // The connection list is only touched here and, after this thread ended, by the destructor.
        connections_.emplace_back([this, fd] {
            serve(fd);
            finishedConnections_.fetch_add(1);
        });
    }
}

void LoopbackHttpServer::serve(int fd) {
    SSL* ssl = nullptr;
    if (tls_) {
        // The handshake blocks; a time limit keeps a silent client from holding the server.
        timeval limit{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ssl = SSL_new(tls_->context);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) != 1) {
            SSL_free(ssl);
            ::close(fd);
            return;
        }
    }
    Connection connection(fd, ssl, stopping_);

    ReceivedRequest request;
    if (!readRequest(connection, request)) return;
    int index;
    {
        std::lock_guard g(mutex_);
        index = static_cast<int>(requests_.size());
        requests_.push_back(request);
    }
    const ServerReply reply = handler_(request, index);
    if (reply.delayMs > 0) pause(reply.delayMs);
    if (stopping()) return;

    using Kind = ServerReply::Kind;
    if (reply.kind == Kind::NeverAnswer) {
        connection.holdUntilClientCloses();
        return;
    }
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonPhrase(reply.status) + "\r\n";
    for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
    if (reply.kind == Kind::InvalidChunked || reply.kind == Kind::EndlessChunked)
        head += "Transfer-Encoding: chunked\r\n";
    else if (!reply.withoutLength)
        head += "Content-Length: " +
                std::to_string(reply.generatedBytes > 0 ? static_cast<size_t>(reply.generatedBytes)
                                                        : reply.body.size()) +
                "\r\n";
    if (reply.kind != Kind::EndlessChunked) head += "Connection: close\r\n";
    head += "\r\n";

    const std::string_view body = reply.body;
    const std::string_view half = body.substr(0, body.size() / 2);
    switch (reply.kind) {
        case Kind::Complete:
            if (!connection.write(head)) break;
            if (reply.generatedBytes <= 0) {
                connection.write(body);
                break;
            }
            if (!connection.write(body)) break;
            if (reply.generatedSent) reply.generatedSent->store(static_cast<int64_t>(body.size()));
            for (auto sent = static_cast<int64_t>(body.size()); sent < reply.generatedBytes && !stopping();) {
                const std::string& piece = generatedPiece();
                const auto size =
                    static_cast<size_t>(std::min<int64_t>(reply.generatedBytes - sent, piece.size()));
                if (!connection.write(std::string_view(piece).substr(0, size))) break;
                sent += static_cast<int64_t>(size);
                if (reply.generatedSent) reply.generatedSent->store(sent);
            }
            break;
        case Kind::StallAfterHalf:
            if (connection.write(head) && connection.write(half)) connection.holdUntilClientCloses();
            break;
        case Kind::CloseAfterHalf:
            if (connection.write(head)) connection.write(half);
            break;
        case Kind::ByteByByte: {
            const std::string whole = head + reply.body;
            for (const char c : whole) {
                if (!connection.write(std::string_view(&c, 1))) break;
                pause(reply.byteIntervalMs);
                if (stopping()) break;
            }
            break;
        }
        case Kind::PauseAfterHalf:
            if (!connection.write(head) || !connection.write(half)) break;
            while (!stopping() && !(reply.resume && reply.resume())) pause(1);
            if (!stopping()) connection.write(body.substr(half.size()));
            break;
        case Kind::InvalidChunked:
            if (connection.write(head)) connection.write("zz\r\nnot a chunk\r\n0\r\n\r\n");
            break;
        case Kind::EndlessChunked: {
            if (!connection.write(head)) break;
            const std::string& piece = generatedPiece();
            std::string chunk(1, '\0');
            for (int64_t sent = 0;
                 !stopping() && (reply.generatedBytes <= 0 || sent < reply.generatedBytes);) {
                const auto size = static_cast<size_t>(
                    reply.generatedBytes > 0 ? std::min<int64_t>(reply.generatedBytes - sent, piece.size())
                                             : static_cast<int64_t>(piece.size()));
                char length[32];
                std::snprintf(length, sizeof length, "%zx\r\n", size);
                chunk.assign(length).append(piece, 0, size).append("\r\n");
                if (!connection.write(chunk)) break;
                sent += static_cast<int64_t>(size);
                if (reply.generatedSent) reply.generatedSent->store(sent);
            }
            break;
        }
        case Kind::NeverAnswer:
            break;
    }
}

}  // namespace test_support
