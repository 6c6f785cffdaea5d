#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace test_support {

struct ReceivedRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;  // in the order received
    std::string body;

    // The first header of that name (ASCII case ignored).
    [[nodiscard]] std::optional<std::string> header(std::string_view name) const;
    [[nodiscard]] bool hasHeader(std::string_view name) const { return header(name).has_value(); }
};

// How the server answers one request.
struct ServerReply {
    enum class Kind {
        Complete,        // status line, headers with Content-Length, the whole body
        NeverAnswer,     // reads the request and sends nothing until the client gives up
        StallAfterHalf,  // announces the whole body, sends half of it, then nothing more
        CloseAfterHalf,  // announces the whole body, sends half of it and closes the connection
        ByteByByte,      // sends the whole answer one byte every byteIntervalMs
        InvalidChunked,  // chunked encoding with a chunk size that is not hexadecimal
        PauseAfterHalf,  // sends half of the body, then the rest once `resume` returns true
        // Chunked encoding whose chunks never end: sent until the client stops taking them, the
        // server stops or, with `generatedBytes` above 0, that many bytes went out (then the
        // connection closes without the last chunk); `generatedSent` counts them. The answer does
        // not say that the connection closes, so a client has no reason to stop reading.
        EndlessChunked,
    };
    Kind kind = Kind::Complete;
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    int delayMs = 0;  // before the first byte of the answer
    int byteIntervalMs = 10;
    bool withoutLength = false;    // no Content-Length: the body ends when the connection closes
    std::function<bool()> resume;  // PauseAfterHalf: polled about every millisecond
    // Complete only: above 0, a body of that many bytes made piece by piece while it is sent, never
    // held whole (`body`, when given, is its start); `generatedSent` counts the bytes of it that
    // went out.
    int64_t generatedBytes = 0;
    std::shared_ptr<std::atomic<int64_t>> generatedSent;

    // A generated body of `bytes` bytes, with or without its length announced.
    static ServerReply generated(int64_t bytes, bool announced = true) {
        ServerReply r;
        r.generatedBytes = bytes;
        r.withoutLength = !announced;
        r.generatedSent = std::make_shared<std::atomic<int64_t>>(0);
        return r;
    }

    // An endless chunked body; above 0, `safetyCap` bytes end it.
    static ServerReply endlessChunked(int64_t safetyCap = 0) {
        ServerReply r;
        r.kind = Kind::EndlessChunked;
        r.generatedBytes = safetyCap;
        r.generatedSent = std::make_shared<std::atomic<int64_t>>(0);
        return r;
    }

    static ServerReply text(std::string body, int status = 200) {
        ServerReply r;
        r.body = std::move(body);
        r.status = status;
        return r;
    }
    static ServerReply redirect(std::string location) {
        ServerReply r;
        r.status = 302;
        r.headers.emplace_back("Location", std::move(location));
        return r;
    }
};

// An HTTP/1.1 server on 127.0.0.1 at a free port, one thread per connection, each connection closed
// after its answer. The handler decides every answer; all requests are recorded. With `tls` the
// server speaks HTTPS with a self-signed certificate for 127.0.0.1 (which a checking client rejects).
class LoopbackHttpServer {
public:
    using Handler = std::function<ServerReply(const ReceivedRequest& request, int index)>;

    explicit LoopbackHttpServer(Handler handler, bool tls = false);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    [[nodiscard]] int port() const { return port_; }
    // "http://127.0.0.1:PORT" + path (https with tls).
    [[nodiscard]] std::string url(std::string_view path = "/") const;
    [[nodiscard]] std::vector<ReceivedRequest> requests() const;
    [[nodiscard]] int requestCount() const;
    // Connections whose handling has ended (answered, closed by the client, or failed).
    [[nodiscard]] int finishedConnections() const { return finishedConnections_.load(); }

private:
    struct Tls;
    void acceptLoop();
    void serve(int fd);
    bool stopping() const { return stopping_.load(); }
    // Sleeps up to `ms`, returning early when the server stops.
    void pause(int ms);

    Handler handler_;
    std::unique_ptr<Tls> tls_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> finishedConnections_{0};
    mutable std::mutex mutex_;
    std::condition_variable stopSignal_;
    std::vector<ReceivedRequest> requests_;
    std::vector<std::thread> connections_;
    std::thread acceptThread_;
};

}  // namespace test_support
