#pragma once
#include <curl/curl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "util/byte_buffer.h"
#include "util/containers.h"
#include "util/object_base.h"
#include "util/sync.h"
#include "util/wide_text.h"

// libcurl's process-wide set-up: the program calls HttpGlobalInit once at start, before any client
// exists, and HttpGlobalCleanup at exit. The clean-up is skipped while transfer threads still run,
// because they would use the library after it was torn down.
bool HttpGlobalInit();
void HttpGlobalCleanup();
// Transfer threads that have not ended yet (they are never joined).
[[nodiscard]] int RunningHttpTransferThreads();

// Redirects a transfer follows; one more ends it as failed, without a second attempt.
inline constexpr int HttpMaxRedirects = 5;

// The request's address as it is sent: "https:" before a leading "//", "http://" before an address
// without "://", everything after the first "#" cut (the "#" stays).
[[nodiscard]] WideText NormalizeRequestUrl(const WideText& url);
// The header lines of a request: the extra headers ("\r\n"-separated) followed by Content-Type,
// User-Agent and Referer lines unless already present; trimmed, empty lines dropped. `url` is the
// normalised address, which an empty referer stands for; "-1" leaves out the user agent or referer.
[[nodiscard]] TextArray BuildRequestHeaderLines(const WideText& url, const WideText& referer,
                                                const WideText& contentType, const WideText& userAgent,
                                                const WideText& extraHeaders);

struct ProxySetting {
    WideText address;
    WideText user;
    WideText password;
};
// "address,user,password" (pieces trimmed, empty pieces dropped), or "IE" for the system proxy,
// which on this platform comes from the https_proxy / http_proxy / all_proxy environment
// according to the scheme of `url`. An address without "://" gets "http://".
[[nodiscard]] ProxySetting ParseProxyText(const WideText& proxy, const WideText& url);

// The request body of a text: its bytes in the ANSI code page, no terminator. An omitted text stays
// omitted (the request becomes a GET); an empty text gives an empty body (a POST without bytes).
[[nodiscard]] std::optional<ByteBuffer> BodyTextToBytes(const std::optional<WideText>& text);

namespace http_detail {
struct EasyHandle;
struct TransferResult;
}  // namespace http_detail

// How a streamed request ended.
enum class HttpStreamOutcome {
    Complete,
    Failed,    // the transfer failed or timed out, or the sink refused a piece
    TooLarge,  // the body was announced or grew beyond the limit
};
// Takes each received piece of a streamed body in order, on the transfer's thread; false aborts.
using HttpBodySink = std::function<bool(std::string_view piece)>;

// One HTTP(S) request at a time over one libcurl easy handle; returns the response body only.
// On the user-interface thread the transfer runs on a thread of its own while the caller keeps
// processing window messages; on any other thread it runs in place. A failed or timed-out transfer
// gives an empty body (never a partial one), and an empty body is asked for once more, unless the
// transfer ended at the redirect limit or the body limit. Once the
// program's end has been asked for (ProgramEndRequested, util/system_hooks.h) a transfer fails within
// a tenth of a second, none starts, and nothing is asked for again.
class rg_KorvaneWangYeFangWenLei : public Generated<rg_KorvaneWangYeFangWenLei> {
public:
    rg_KorvaneWangYeFangWenLei();
    // Copies share the easy handle and the transfer lock.
    rg_KorvaneWangYeFangWenLei(const rg_KorvaneWangYeFangWenLei& other);
    rg_KorvaneWangYeFangWenLei& operator=(const rg_KorvaneWangYeFangWenLei& other);
    ~rg_KorvaneWangYeFangWenLei() override;

    bool assignFrom(const ObjectBase& other) override;

    [[nodiscard]] static std::unique_ptr<rg_KorvaneWangYeFangWenLei> NewInstance();

    // A fresh easy handle with TCP fast open and progress reporting on; hand-over fields cleared.
    void Construct();

    // `method` and `ignored` are accepted and not used: the method follows the body (omitted: GET,
    // given, even empty: POST). `timeoutMs` below 1 means no time-out. `bodyCopy`, when given,
    // receives a copy of the returned body.
    ByteBuffer Request(const WideText& url, const std::optional<ByteBuffer>& body = std::nullopt,
                       int32_t method = -1, int32_t timeoutMs = 0, const WideText& cookies = {},
                       const WideText& proxy = {}, const WideText& referer = {},
                       const WideText& contentType = {}, const WideText& userAgent = {},
                       const WideText& extraHeaders = {}, const WideText& ignored = {},
                       ByteBuffer* bodyCopy = nullptr);

    // Request with the body text in the ANSI code page (BodyTextToBytes).
    ByteBuffer Fetch(const WideText& url, const std::optional<WideText>& body = std::nullopt,
                     int32_t method = -1, int32_t timeoutMs = 0, const WideText& cookies = {},
                     const WideText& proxy = {}, const WideText& referer = {},
                     const WideText& contentType = {}, const WideText& userAgent = {},
                     const WideText& extraHeaders = {}, const WideText& ignored = {},
                     ByteBuffer* bodyCopy = nullptr);

    // A GET whose body is never held whole: each piece goes to `sink`, and a body announced or
    // grown beyond `maxBodyBytes` ends the transfer as soon as that shows. Asked once more only when
    // nothing at all arrived (the sink may hold a part) and no limit ended it. Same thread rules as
    // Request.
    HttpStreamOutcome RequestStreamed(const WideText& url, int64_t maxBodyBytes, const HttpBodySink& sink,
                                      int32_t timeoutMs = 0, const WideText& referer = {},
                                      const WideText& userAgent = {});

    // The largest body a request takes; a bigger one (declared or received, a followed redirect's
    // own included) ends the transfer and gives an empty body, without the second attempt. 0, the
    // default, sets no limit.
    void SetMaxBodyBytes(uint64_t bytes) { maxBodyBytes_ = bytes; }
    // Whether the last request gave nothing because its body was beyond that limit.
    [[nodiscard]] bool LastBodyTooLarge() const { return lastBodyTooLarge_; }

    // The client's easy handle (created when missing). Options a caller sets on it, such as its own
    // progress callback, stay in force for the next request; a null result means libcurl failed.
    [[nodiscard]] CURL* GetEasyHandle();

private:
    struct Attempt;
    [[nodiscard]] Attempt makeAttempt(const WideText& url, const std::optional<ByteBuffer>& body,
                                      int32_t timeoutMs, const WideText& cookies, const WideText& proxy,
                                      const WideText& referer, const WideText& contentType,
                                      const WideText& userAgent, const WideText& extraHeaders);
    http_detail::TransferResult runAttempt(const Attempt& attempt, bool* clientDestroyed);

    // The hand-over fields of the last attempt and its result.
    WideText url_;
    ByteBuffer body_;
    bool bodyOmitted_ = true;
    TextArray headerLines_;
    WideText cookies_;
    WideText proxyAddress_;
    WideText proxyUser_;
    WideText proxyPassword_;
    int32_t timeoutMs_ = 0;
    uint64_t maxBodyBytes_ = 0;
    bool lastBodyTooLarge_ = false;
    int32_t doneFlag_ = 0;
    ByteBuffer threadResult_;

    std::shared_ptr<http_detail::EasyHandle> handle_;
    std::shared_ptr<CriticalSection> transferLock_ = std::make_shared<CriticalSection>();
    // Per object (never shared with copies): lets a waiting request notice that a handler run
    // during its wait destroyed the client.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);

    QUORELLA_OBJECT(rg_KorvaneWangYeFangWenLei, url_, body_, bodyOmitted_, headerLines_, cookies_,
                    proxyAddress_, proxyUser_, proxyPassword_, timeoutMs_, doneFlag_, threadResult_)
};
