#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "server/upstream_config.h"
#include "util/byte_buffer.h"
#include "util/wide_text.h"

// One HTTP exchange with a provider through libcurl. TLS peer and host checks stay on; only http
// and https are spoken; the proxy comes from the usual environment variables.
struct HttpExchange {
    std::string method = "POST";
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;
    int64_t timeoutMs = 0;  // the whole transfer
    int64_t connectTimeoutMs = 15000;
    size_t maxResponseBytes = 64u * 1024 * 1024;
    bool followRedirects = false;
};

struct HttpResult {
    enum class Outcome { Done, TimedOut, Failed, TooLarge };
    Outcome outcome = Outcome::Failed;
    long status = 0;
    std::string body;
    std::string contentType;
    int64_t retryAfterMs = -1;  // from a Retry-After header in seconds
    std::string error;          // the transfer's failure, for the log
};

[[nodiscard]] HttpResult PerformHttp(const HttpExchange& exchange);

// While set, every upstream transfer, retry wait and poll ends at once with a failure: the
// service is stopping and must not wait out the providers' time limits.
void SetUpstreamCallsCancelled(bool cancelled);
[[nodiscard]] bool UpstreamCallsCancelled();

// The error a provider put into a JSON body ("error": {...}, "error_code"/"error_msg",
// "code"/"message"), empty when the body carries none.
[[nodiscard]] std::string ProviderErrorText(const nlohmann::json& body);

// One request to a provider with the group's limits: the overall deadline counts from `started`
// (when the client's frame arrived), "too many requests" answers are retried with doubling back-off until the
// deadline, the retry limit or the stop flag ends them.
class UpstreamCall {
public:
    UpstreamCall(std::string label, const UpstreamGroupOptions& options,
                 std::chrono::steady_clock::time_point started,
                 std::shared_ptr<const std::atomic<bool>> stopRetries = nullptr);

    struct Reply {
        bool ok = false;  // a 2xx answer whose JSON body carries no error
        nlohmann::json json;
        HttpResult http;
        WideText failure;  // why, in the user's language, when not ok
    };

    // Sends the exchange (its timeout is set from the remaining time) and parses the JSON answer.
    [[nodiscard]] Reply send(HttpExchange exchange);
    struct Download {
        ByteBuffer bytes;
        std::string extension;
        // Set on failure. `addressUsable` is false when the address cannot serve the client
        // either: it answered with something that is no picture, or time ran out.
        WideText failure;
        bool addressUsable = true;
    };
    // Fetches a picture a provider pointed to, without the provider's headers.
    [[nodiscard]] Download download(const std::string& url);
    // Sleeps up to `ms`; false when the deadline has passed or calls were cancelled meanwhile.
    bool pause(int64_t ms);

    [[nodiscard]] int64_t remainingMs() const;
    // Why the call ended early: the deadline, or the service stopping.
    [[nodiscard]] WideText expiredText() const;

private:
    // Sleeps until `until` in short steps; false as soon as the service stops or, when
    // `clientMayStop`, the client stops its retries.
    [[nodiscard]] bool sleepUntil(std::chrono::steady_clock::time_point until, bool clientMayStop) const;
    [[nodiscard]] bool rateLimited(const HttpResult& http, const nlohmann::json& body) const;

    std::string label_;
    UpstreamGroupOptions options_;
    std::shared_ptr<const std::atomic<bool>> stop_;
    std::chrono::steady_clock::time_point deadline_;
};

// Base64 (standard or URL alphabet, line breaks and a "data:...;base64," prefix allowed); empty
// on malformed input.
[[nodiscard]] ByteBuffer DecodeBase64(const std::string& text);
// "png", "jpg", "gif", "webp", "bmp" from the leading bytes; empty for anything else.
[[nodiscard]] std::string SniffPictureExtension(const ByteBuffer& bytes);
// Base URL + path with exactly one "/" between them.
[[nodiscard]] std::string JoinUrl(const std::string& base, const std::string& path);
// The group's key from its environment variable; empty when unset or blank. A key read here is
// registered with the secret filter at once, so no caller can forget to hide it.
[[nodiscard]] std::string ReadApiKey(const std::string& variable);
[[nodiscard]] WideText MissingKeyText(const std::string& variable);
// The headers of a JSON request to a provider, with the key when there is one.
[[nodiscard]] std::vector<std::string> JsonRequestHeaders(const std::string& apiKey);
