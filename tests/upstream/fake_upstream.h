#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A loopback HTTP server standing in for a provider. It records every request it receives and
// answers with what the test's handler returns, optionally after a delay.
struct FakeRequest {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

struct FakeResponse {
    FakeResponse() = default;
    FakeResponse(int status_, std::string body_, std::string contentType_ = "application/json",
                 int delayMs_ = 0, std::vector<std::pair<std::string, std::string>> headers_ = {})
        : status(status_),
          body(std::move(body_)),
          contentType(std::move(contentType_)),
          delayMs(delayMs_),
          headers(std::move(headers_)) {}

    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    int delayMs = 0;
    std::vector<std::pair<std::string, std::string>> headers;
};

class FakeUpstream {
public:
    // `index` counts the requests received so far, from 0.
    using Handler = std::function<FakeResponse(const FakeRequest& request, size_t index)>;

    explicit FakeUpstream(Handler handler);
    ~FakeUpstream();

    [[nodiscard]] std::string baseUrl() const;  // "http://127.0.0.1:<port>"
    [[nodiscard]] std::vector<FakeRequest> requests() const;
    [[nodiscard]] size_t requestCount() const;
    bool waitForRequests(size_t count, int timeoutMs) const;

private:
    void acceptLoop();
    void serve(int socket);
    bool sleepUnlessStopping(int ms);

    Handler handler_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<FakeRequest> requests_;
    std::vector<int> sockets_;
    std::vector<std::thread> threads_;
    std::thread acceptThread_;
};
