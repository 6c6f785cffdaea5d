/*
 * Carries out the HTTP side of the upstream back ends with libcurl. PerformHttp runs one blocking
 * exchange with a body cap, a timeout and a process-wide cancel flag. UpstreamCall fixes a
 * deadline at construction, so every attempt, back-off sleep and download of one request draws
 * from the same time budget. send retries only rate-limited answers and turns every other outcome
 * into a failure text. The helpers decode Base64 pictures, identify picture formats, join URLs and
 * read API keys.
 */
#include "server/upstream_http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "server/upstream_log.h"
#include "util/text_codec.h"

using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// Process-wide flag. Once it is set, running transfers abort through OnProgress, and the sleeps
// and new attempts of every UpstreamCall end at their next check.
std::atomic<bool> Cancelled{false};

const char16_t CancelledText[] = u"中继服务正在停止，请求已取消";

// A non-zero return makes curl abort the transfer, which PerformHttp reports as Failed. Callers
// check Cancelled to tell this apart from a network error.
int OnProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return Cancelled.load() ? 1 : 0;
}

// curl_global_init is not thread-safe, so call_once runs it exactly once however many worker
// threads start transfers together.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    std::string body;
    size_t maxBytes = 0;
    bool tooLarge = false;
    int64_t retryAfterMs = -1;
};

// Returning fewer bytes than offered makes curl stop with a write error, and tooLarge records that
// the cap caused it. Example: with maxBytes 1000 and 900 bytes already stored, a 200-byte chunk is
// refused whole.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer->body.size() + bytes > transfer->maxBytes) {
        transfer->tooLarge = true;
        return 0;
    }
    transfer->body.append(data, bytes);
    return bytes;
}

// Curl hands over one header line per call, and only the seconds form is used. For "Retry-After:
// 3", strtol skips the space and gives 3000 ms. A date form parses no digits and leaves end at the
// start, so it is ignored and -1 is kept.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::string line(data, size * count);
    constexpr char Name[] = "retry-after:";
    if (line.size() > sizeof Name - 1) {
        std::string head = line.substr(0, sizeof Name - 1);
        std::transform(head.begin(), head.end(), head.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (head == Name) {
            char* end = nullptr;
            const long seconds = std::strtol(line.c_str() + sizeof Name - 1, &end, 10);
            if (end != line.c_str() + sizeof Name - 1 && seconds >= 0)
                transfer->retryAfterMs = seconds * 1000;
        }
    }
    return size * count;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string ScalarText(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number() || value.is_boolean()) return value.dump();
    return {};
}

// Provider texts go into a reply: keep them short and free of secrets.
WideText ShortProviderText(const std::string& text) {
    WideText wide = FromUtf8(HideUpstreamSecrets(text));
    if (wide.size() > 200) wide = wide.left(200) + u"…";
    return wide;
}

std::string HostAndPath(const std::string& url) {
    const size_t query = url.find('?');
    return url.substr(0, query);
}

}  // namespace

void SetUpstreamCallsCancelled(bool cancelled) {
    Cancelled = cancelled;
}
bool UpstreamCallsCancelled() {
    return Cancelled.load();
}

HttpResult PerformHttp(const HttpExchange& exchange) {
    InitCurlOnce();
    HttpResult result;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        result.error = "cannot create a transfer";
        return result;
    }
    Transfer transfer;
    transfer.maxBytes = exchange.maxResponseBytes;
    curl_slist* headers = nullptr;
    for (const auto& header : exchange.headers) headers = curl_slist_append(headers, header.c_str());
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers, &curl_slist_free_all);
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, exchange.url.c_str());
    // Without NOSIGNAL, curl may use signals for name-resolution timeouts, which does not mix with
    // transfers running on several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    // Progress callbacks run only while NOPROGRESS is off, and they are what lets Cancelled stop a
    // running transfer.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    // Both timeouts are at least 1 ms, since curl reads 0 as no timeout. The connect timeout is
    // also capped by the overall one: 15000 with 4000 remaining gives 4000.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<int64_t>(1, exchange.timeoutMs)));
    curl_easy_setopt(
        h, CURLOPT_CONNECTTIMEOUT_MS,
        static_cast<long>(std::max<int64_t>(1, std::min(exchange.connectTimeoutMs, exchange.timeoutMs))));
    if (exchange.followRedirects) {
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    }
    if (exchange.method == "POST") {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, exchange.body.data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(exchange.body.size()));
    } else if (exchange.method != "GET") {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, exchange.method.c_str());
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode code = curl_easy_perform(h);
    // Status and content type are read even after a failure, so a transfer that broke after the
    // headers still reports the status it saw.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.status);
    if (const char* type = nullptr; curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) {
        result.contentType = type;
    }
    result.retryAfterMs = transfer.retryAfterMs;
    if (code == CURLE_OK) {
        result.outcome = HttpResult::Outcome::Done;
        result.body = std::move(transfer.body);
    } else if (transfer.tooLarge) {
        result.outcome = HttpResult::Outcome::TooLarge;
        result.error = "the answer is larger than allowed";
    } else {
        // A partial body is never passed on as complete.
        result.outcome =
            code == CURLE_OPERATION_TIMEDOUT ? HttpResult::Outcome::TimedOut : HttpResult::Outcome::Failed;
        // Uses curl's detailed message when it wrote one, and otherwise the generic text for the
        // code.
        result.error = errorText[0] ? errorText : curl_easy_strerror(code);
    }
    return result;
}

// Tries several error shapes in order. {"error":{"code":"x","message":"m"}} gives "x m". An error
// object with neither field gives its type, else its JSON dump. "error": false counts as no error.
// A top-level "code" of 0, 200, "success" in any case, or empty means success.
std::string ProviderErrorText(const json& body) {
    if (!body.is_object()) return {};
    if (const auto it = body.find("error"); it != body.end() && !it->is_null()) {
        if (it->is_object()) {
            std::string text = ScalarText(it->value("message", json()));
            const std::string code = ScalarText(it->value("code", json()));
            if (!code.empty()) text = text.empty() ? code : code + " " + text;
            if (text.empty()) text = ScalarText(it->value("type", json()));
            return text.empty() ? it->dump() : text;
        }
        const std::string text = ScalarText(*it);
        if (!text.empty() && text != "false") return text;
    }
    if (const auto it = body.find("error_code"); it != body.end() && !it->is_null()) {
        const std::string code = ScalarText(*it);
        if (!code.empty() && code != "0") return code + " " + ScalarText(body.value("error_msg", json()));
    }
    if (const auto it = body.find("code"); it != body.end() && !it->is_null()) {
        const std::string code = ScalarText(*it);
        const bool success = code.empty() || code == "0" || code == "200" || Lower(code) == "success";
        if (!success) return code + " " + ScalarText(body.value("message", json()));
    }
    return {};
}

// The deadline runs from the start time the caller passes, not from the first send, so time spent
// before sending counts against it.
UpstreamCall::UpstreamCall(std::string label, const UpstreamGroupOptions& options, Clock::time_point started,
                           std::shared_ptr<const std::atomic<bool>> stopRetries)
    : label_(std::move(label)),
      options_(options),
      stop_(std::move(stopRetries)),
      deadline_(started + std::chrono::milliseconds(options.limits.deadlineMs)) {}

int64_t UpstreamCall::remainingMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
}

WideText UpstreamCall::expiredText() const {
    if (Cancelled) return CancelledText;
    // Seconds are rounded up: 400000 ms gives 400, and 400001 gives 401.
    return u"上游服务超时：" + WideText::number((options_.limits.deadlineMs + 999) / 1000) + u" 秒内没有完成";
}

// Sleeps in slices of at most 10 ms, so cancellation ends the wait within about 10 ms. When
// clientMayStop is true, the client's stop flag does the same. Returns false when cut short or
// when cancelled.
bool UpstreamCall::sleepUntil(Clock::time_point until, bool clientMayStop) const {
    for (auto now = Clock::now(); now < until; now = Clock::now()) {
        if (Cancelled || (clientMayStop && stop_ && stop_->load())) return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(10), until - now));
    }
    return !Cancelled;
}

bool UpstreamCall::pause(int64_t ms) {
    (void)sleepUntil(std::min(deadline_, Clock::now() + std::chrono::milliseconds(ms)), false);
    return remainingMs() > 0 && !Cancelled;
}

// HTTP 429 alone is enough. Otherwise the lowered provider error text must contain a non-empty
// marker, so a 200 answer that carries a rate-limit error also counts.
bool UpstreamCall::rateLimited(const HttpResult& http, const json& body) const {
    if (http.status == 429) return true;
    const std::string error = Lower(ProviderErrorText(body));
    if (error.empty()) return false;
    return std::any_of(options_.rateLimitMarkers.begin(), options_.rateLimitMarkers.end(),
                       [&](const std::string& marker) {
                           return !marker.empty() && error.find(marker) != std::string::npos;
                       });
}

UpstreamCall::Reply UpstreamCall::send(HttpExchange exchange) {
    Reply reply;
    // exchange is a copy, so the group's extra headers and connect timeout are added per call
    // without touching the caller's exchange.
    for (const auto& [name, value] : options_.headers) exchange.headers.push_back(name + ": " + value);
    exchange.connectTimeoutMs = options_.limits.connectTimeoutMs;
    for (int attempt = 0;; ++attempt) {
        const int64_t remaining = remainingMs();
        if (remaining <= 0 || Cancelled) {
            reply.failure = expiredText();
            return reply;
        }
        // Each attempt may run only until the deadline, so retries shrink their own timeouts
        // rather than extending the request.
        exchange.timeoutMs = remaining;
        const auto started = Clock::now();
        reply.http = PerformHttp(exchange);
        const auto elapsedMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
        const std::string where = label_ + " " + exchange.method + " " + HostAndPath(exchange.url);
        if (reply.http.outcome != HttpResult::Outcome::Done) {
            UpstreamLog(where + " failed after " + std::to_string(elapsedMs) + " ms: " + reply.http.error);
            // Transport failures are never retried. A cancelled transfer shows up as Failed and is
            // reported with the expired text.
            if (reply.http.outcome == HttpResult::Outcome::TimedOut || Cancelled) {
                reply.failure = expiredText();
            } else if (reply.http.outcome == HttpResult::Outcome::TooLarge) {
                reply.failure = u"上游服务的回答过大";
            } else {
                reply.failure = u"无法连接上游服务：" + ShortProviderText(reply.http.error);
            }
            return reply;
        }
        UpstreamLog(where + " -> HTTP " + std::to_string(reply.http.status) + " in " +
                    std::to_string(elapsedMs) + " ms" +
                    (attempt > 0 ? " (retry " + std::to_string(attempt) + ")" : ""));
        reply.json = json::parse(reply.http.body, nullptr, false);
        // A body that is not JSON becomes null, so the rate-limit and status checks still run on
        // it. The null check comes after the status check, so a non-JSON error page reports its
        // HTTP status.
        if (reply.json.is_discarded()) reply.json = json();
        if (rateLimited(reply.http, reply.json)) {
            if (stop_ && stop_->load()) {
                reply.failure = u"已停止重试：上游服务请求过于频繁";
                return reply;
            }
            // attempt counts the retries already made, so maxRetries 8 allows nine requests in
            // all.
            if (attempt >= options_.limits.maxRetries) {
                reply.failure = u"上游服务请求过于频繁（HTTP " + WideText::number(reply.http.status) +
                                u"），重试 " + WideText::number(attempt) + u" 次后仍未成功";
                return reply;
            }
            int64_t delay = options_.limits.retryDelayMs;
            // The delay doubles once per earlier retry and is capped. With 2000 and a cap of
            // 30000, the delays run 2000, 4000, 8000, 16000, 30000. A Retry-After value overrides
            // this but is still capped, so 60 seconds waits 30000 ms.
            for (int i = 0; i < attempt && delay < options_.limits.maxRetryDelayMs; ++i) delay *= 2;
            delay = std::min(delay, options_.limits.maxRetryDelayMs);
            if (reply.http.retryAfterMs >= 0)
                delay = std::min(reply.http.retryAfterMs, options_.limits.maxRetryDelayMs);
            // Giving up now avoids a sleep that would leave no time for another attempt.
            if (delay >= remainingMs()) {
                reply.failure = u"上游服务请求过于频繁，时限内重试未成功";
                return reply;
            }
            // Only this wait honours the client's stop flag. A stop caught here ends the request
            // with the same text as a stop seen right after an answer.
            if (!sleepUntil(Clock::now() + std::chrono::milliseconds(delay), true)) {
                if (Cancelled) {
                    reply.failure = expiredText();
                } else {
                    UpstreamLog(label_ + " retries stopped by the client");
                    reply.failure = u"已停止重试：上游服务请求过于频繁";
                }
                return reply;
            }
            continue;
        }
        if (reply.http.status < 200 || reply.http.status > 299) {
            const std::string error = ProviderErrorText(reply.json);
            reply.failure = u"上游服务返回错误：HTTP " + WideText::number(reply.http.status);
            if (!error.empty()) reply.failure += u"，" + ShortProviderText(error);
            return reply;
        }
        if (reply.json.is_null()) {
            reply.failure = u"上游服务返回的内容无法解析";
            return reply;
        }
        if (const std::string error = ProviderErrorText(reply.json); !error.empty()) {
            reply.failure = u"上游服务返回错误：" + ShortProviderText(error);
            return reply;
        }
        reply.ok = true;
        return reply;
    }
}

// addressUsable becomes false when the address itself or the time budget rules out another try.
// This covers a scheme other than http or https, an expired deadline, a timeout, or bytes that are
// not a picture. Connection errors and non-2xx statuses leave it at its initial value.
UpstreamCall::Download UpstreamCall::download(const std::string& url) {
    Download result;
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        result.failure = u"上游服务给出的图片地址无效";
        result.addressUsable = false;
        return result;
    }
    const int64_t remaining = remainingMs();
    if (remaining <= 0 || Cancelled) {
        result.failure = expiredText();
        result.addressUsable = false;
        return result;
    }
    HttpExchange exchange;
    exchange.method = "GET";
    exchange.url = url;
    exchange.timeoutMs = remaining;
    exchange.connectTimeoutMs = options_.limits.connectTimeoutMs;
    // Pictures are capped at 40 MiB, and redirects are followed at most five times and only to
    // http or https.
    exchange.maxResponseBytes = 40u * 1024 * 1024;
    exchange.followRedirects = true;
    const HttpResult http = PerformHttp(exchange);
    const std::string where = label_ + " GET picture " + HostAndPath(url);
    if (http.outcome != HttpResult::Outcome::Done) {
        UpstreamLog(where + " failed: " + http.error);
        if (http.outcome == HttpResult::Outcome::TimedOut || Cancelled) {
            result.failure = expiredText();
            result.addressUsable = false;
        } else {
            result.failure = u"下载上游图片失败";
        }
        return result;
    }
    UpstreamLog(where + " -> HTTP " + std::to_string(http.status) + ", " + std::to_string(http.body.size()) +
                " bytes");
    if (http.status < 200 || http.status > 299) {
        result.failure = u"下载上游图片失败：HTTP " + WideText::number(http.status);
        return result;
    }
    ByteBuffer bytes(http.body.begin(), http.body.end());
    // The status alone is not enough: the first bytes must also match a known picture format.
    result.extension = SniffPictureExtension(bytes);
    if (result.extension.empty()) {
        result.failure = u"上游图片地址返回的不是图片";
        result.addressUsable = false;
        return result;
    }
    result.bytes = std::move(bytes);
    return result;
}

// Accepts both the standard and the URL-safe alphabet, an optional data: URL prefix, embedded
// whitespace and trailing padding. A character outside the alphabet, or any character after '=',
// yields an empty buffer.
ByteBuffer DecodeBase64(const std::string& input) {
    std::string_view text(input);
    if (text.rfind("data:", 0) == 0) {
        const size_t comma = text.find(',');
        if (comma == std::string_view::npos) return {};
        text.remove_prefix(comma + 1);
    }
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+' || c == '-') return 62;
        if (c == '/' || c == '_') return 63;
        return -1;
    };
    ByteBuffer out;
    out.reserve(text.size() * 3 / 4);
    uint32_t bits = 0;
    int count = 0;
    bool padding = false;
    for (const char c : text) {
        if (c == '\r' || c == '\n' || c == ' ' || c == '\t') continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        const int v = value(c);
        if (v < 0 || padding) return {};
        bits = (bits << 6) | static_cast<uint32_t>(v);
        if (++count == 4) {
            out.push_back(static_cast<uint8_t>(bits >> 16));
            out.push_back(static_cast<uint8_t>(bits >> 8));
            out.push_back(static_cast<uint8_t>(bits));
            bits = 0;
            count = 0;
        }
    }
    // Leftover characters are handled by count. Two carry 12 bits and give 1 byte from the top 8.
    // Three carry 18 bits and give 2 bytes from the top 16. A single leftover character cannot
    // form a byte, so decoding fails.
    if (count == 1) return {};
    if (count == 2) out.push_back(static_cast<uint8_t>(bits >> 4));
    if (count == 3) {
        out.push_back(static_cast<uint8_t>(bits >> 10));
        out.push_back(static_cast<uint8_t>(bits >> 2));
    }
    return out;
}

// Identifies the format from its leading signature. webp also needs its marker at offset 8, and
// bmp needs more than 26 bytes. An empty result means the format was not recognised.
std::string SniffPictureExtension(const ByteBuffer& b) {
    auto starts = [&](std::initializer_list<uint8_t> prefix, size_t offset = 0) {
        if (b.size() < offset + prefix.size()) return false;
        return std::equal(prefix.begin(), prefix.end(), b.begin() + static_cast<std::ptrdiff_t>(offset));
    };
    if (starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return "png";
    if (starts({0xFF, 0xD8, 0xFF})) return "jpg";
    if (starts({'G', 'I', 'F', '8'})) return "gif";
    if (starts({'R', 'I', 'F', 'F'}) && starts({'W', 'E', 'B', 'P'}, 8)) return "webp";
    if (starts({'B', 'M'}) && b.size() > 26) return "bmp";
    return {};
}

std::string JoinUrl(const std::string& base, const std::string& path) {
    if (path.empty()) return base;
    std::string joined = base;
    while (!joined.empty() && joined.back() == '/') joined.pop_back();
    return joined + (path.front() == '/' ? path : "/" + path);
}

// Trims surrounding spaces, tabs and line breaks, and an unset or blank variable gives an empty
// key. A key that is found is registered through AddUpstreamSecret, which is what lets
// HideUpstreamSecrets mask it in provider text.
std::string ReadApiKey(const std::string& variable) {
    if (variable.empty()) return {};
    const char* value = std::getenv(variable.c_str());
    if (!value) return {};
    std::string key = value;
    const auto first = key.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    key = key.substr(first, key.find_last_not_of(" \t\r\n") - first + 1);
    AddUpstreamSecret(key);
    return key;
}

WideText MissingKeyText(const std::string& variable) {
    return u"缺少 API 密钥：环境变量 " + FromUtf8(variable) + u" 没有设置";
}

// The Authorization header is left out when the key is empty.
std::vector<std::string> JsonRequestHeaders(const std::string& apiKey) {
    std::vector<std::string> headers = {"Content-Type: application/json", "Accept: application/json"};
    if (!apiKey.empty()) headers.push_back("Authorization: Bearer " + apiKey);
    return headers;
}
