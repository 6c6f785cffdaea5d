#pragma once
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/loopback_http_server.h"

// A loopback HTTP server standing in for a provider. It records every request it receives and
// answers with what the test's handler returns, optionally after a delay. The shared loopback test
// server does the serving; this adapts it to the provider tests' request and answer shapes.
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

    [[nodiscard]] std::string baseUrl() const;  // "http://127.0.0.1:<port>"
    [[nodiscard]] std::vector<FakeRequest> requests() const;
    [[nodiscard]] size_t requestCount() const;
    bool waitForRequests(size_t count, int timeoutMs) const;

private:
    test_support::LoopbackHttpServer server_;
};
