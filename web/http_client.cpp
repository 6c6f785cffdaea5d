#include "web/http_client.h"

#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "util/globals.h"
#include "util/system_hooks.h"
#include "util/text_codec.h"
#include "util/text_helpers.h"

namespace http_detail {

struct TransferResult {
    ByteBuffer body;
    HttpStreamOutcome outcome = HttpStreamOutcome::Failed;
    int64_t receivedBytes = 0;
    // Ended by the redirect limit: asked again, it would run into that limit again.
    bool tooManyRedirects = false;
};

// Shared by the copies of a client and by its running transfers, so a transfer thread never depends
// on the client object that started it; cleaned up by whichever holder lets go last.
struct EasyHandle {
    CURL* curl = nullptr;
    // Drives the handle's transfers, made on first use; it keeps the connections between them, as
    // the one curl_easy_perform makes for itself would.
    CURLM* multi = nullptr;
    curl_slist* headerList = nullptr;
    // libcurl forbids using one easy handle from two threads at once; copies share the handle.
    std::mutex performLock;

    EasyHandle() = default;
    EasyHandle(const EasyHandle&) = delete;
    EasyHandle& operator=(const EasyHandle&) = delete;
    ~EasyHandle() {
        if (multi) curl_multi_cleanup(multi);
        if (curl) curl_easy_cleanup(curl);
        curl_slist_free_all(headerList);
    }
};

}  // namespace http_detail

namespace {

using http_detail::EasyHandle;
using http_detail::TransferResult;

std::atomic<int> runningTransferThreads{0};

// How long a transfer waits for its sockets before it looks again whether the program is ending.
constexpr int EndCheckIntervalMs = 100;

// Everything a transfer needs, already in the bytes that go out.
struct TransferInput {
    std::string url;
    bool bodyOmitted = true;
    ByteBuffer body;
    std::vector<std::string> headerLines;
    std::string cookies;
    std::string proxyAddress;
    std::string proxyUser;
    std::string proxyPassword;
    int32_t timeoutMs = 0;
    // A streamed body goes to the sink instead of memory; above 0, a longer body ends the transfer.
    HttpBodySink sink;
    int64_t maxBodyBytes = 0;
};

// One attempt handed to a transfer thread; the thread holds it (and through it the handle) until it ends.
struct TransferJob {
    std::shared_ptr<EasyHandle> handle;
    TransferInput input;
    TransferResult result;
    std::atomic<int32_t> done{0};
};

// Pieces trimmed, empty pieces dropped.
TextArray splitTrimmedNonEmpty(const WideText& text, const WideText& separator) {
    TextArray pieces;
    SplitText(text, pieces, separator, true, true);
    return pieces;
}

const char* nullWhenEmpty(const std::string& text) {
    return text.empty() ? nullptr : text.c_str();
}

struct BodyReceiver {
    const TransferInput& input;
    TransferResult& result;
    bool tooLarge = false;
};

// A short count makes libcurl end the transfer with a write error.
size_t receiveBody(char* data, size_t size, size_t count, void* user) {
    auto* receiver = static_cast<BodyReceiver*>(user);
    const size_t bytes = size * count;
    const int64_t limit = receiver->input.maxBodyBytes;
    if (limit > 0 && receiver->result.receivedBytes + static_cast<int64_t>(bytes) > limit) {
        receiver->tooLarge = true;
        return 0;
    }
    receiver->result.receivedBytes += static_cast<int64_t>(bytes);
    if (receiver->input.sink) return receiver->input.sink(std::string_view(data, bytes)) ? bytes : 0;
    receiver->result.body.append(data, bytes);
    return bytes;
}

// Nothing listens to the default progress reports; the callback only has to let the transfer go on.
int ignoreProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return 0;
}

void configureNewHandle(CURL* curl) {
    curl_easy_setopt(curl, CURLOPT_TCP_FASTOPEN, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &ignoreProgress);
    // Transfers run on several threads; time-outs must not be signalled.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
}

// Whether the answer under way is a redirect whose body, which libcurl reads and drops, has grown
// beyond `limit` (above 0): such a body never reaches the write callback and its limit.
bool redirectBodyBeyond(CURL* curl, int64_t limit) {
    long status = 0;
    curl_off_t received = 0;
    return limit > 0 && curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
           status >= 300 && status < 400 &&
           curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &received) == CURLE_OK && received > limit;
}

// curl_easy_perform, except that the transfer ends as a failure once the program's end has been
// asked for, and none starts after it, and that a redirect's body beyond `bodyLimit` ends it as too
// large. Looked at between the socket waits, not in a progress callback: a caller may have set its
// own on the handle.
CURLcode performUnlessEnding(EasyHandle& handle, int64_t bodyLimit) {
    if (ProgramEndRequested()) return CURLE_ABORTED_BY_CALLBACK;
    if (!handle.multi) handle.multi = curl_multi_init();
    if (!handle.multi) return CURLE_OUT_OF_MEMORY;
    if (curl_multi_add_handle(handle.multi, handle.curl) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode code = CURLE_ABORTED_BY_CALLBACK;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(handle.multi, &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            int left = 0;
            const CURLMsg* message = curl_multi_info_read(handle.multi, &left);
            code = message && message->msg == CURLMSG_DONE ? message->data.result : CURLE_FAILED_INIT;
            break;
        }
        if (ProgramEndRequested()) {
            // A name look-up the system holds is left to end on its own.
            curl_easy_setopt(handle.curl, CURLOPT_QUICK_EXIT, 1L);
            break;
        }
        if (redirectBodyBeyond(handle.curl, bodyLimit)) {
            code = CURLE_FILESIZE_EXCEEDED;
            break;
        }
        if (curl_multi_poll(handle.multi, nullptr, 0, EndCheckIntervalMs, nullptr) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
    }
    curl_multi_remove_handle(handle.multi, handle.curl);
    return code;
}

std::shared_ptr<EasyHandle> makeHandle() {
    auto handle = std::make_shared<EasyHandle>();
    handle->curl = curl_easy_init();
    if (handle->curl) configureNewHandle(handle->curl);
    return handle;
}

TransferResult runTransfer(EasyHandle& handle, const TransferInput& in) {
    std::lock_guard guard(handle.performLock);
    TransferResult result;
    CURL* curl = handle.curl;
    if (!curl) return result;

    curl_easy_setopt(curl, CURLOPT_URL, in.url.c_str());
    if (in.bodyOmitted) curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, in.bodyOmitted ? "GET" : "POST");

    curl_slist* headers = nullptr;
    for (const std::string& line : in.headerLines) {
        curl_slist* grown = curl_slist_append(headers, line.c_str());
        if (!grown) break;
        headers = grown;
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_slist_free_all(handle.headerList);
    handle.headerList = headers;

    curl_easy_setopt(curl, CURLOPT_COOKIE, nullWhenEmpty(in.cookies));

    if (in.bodyOmitted) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, 0L);
    } else if (!in.body.empty()) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(in.body.size()));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, in.body.data());
    } else {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, 0L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
    }
    curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // Five hops are more than a real site, its CDN and a sign-in page take, and they end a server
    // that redirects to itself after six requests (the relay service follows as many).
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(HttpMaxRedirects));
    // An address taken from a page must not reach local files or other protocols.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_PROXY, nullWhenEmpty(in.proxyAddress));
    curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, nullWhenEmpty(in.proxyUser));
    curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, nullWhenEmpty(in.proxyPassword));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(in.timeoutMs >= 1 ? in.timeoutMs : 0));
    // Certificates of the server and of a proxy are checked against the system's CA store.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);

    // A length announced beyond the limit is refused before any byte of the body.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(in.maxBodyBytes > 0 ? in.maxBodyBytes : 0));

    BodyReceiver receiver{in, result};
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &receiveBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &receiver);
    const CURLcode code = performUnlessEnding(handle, in.maxBodyBytes);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, nullptr);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, nullptr);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, nullptr);

    if (code == CURLE_OK)
        result.outcome = HttpStreamOutcome::Complete;
    else if (receiver.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        result.outcome = HttpStreamOutcome::TooLarge;
    result.tooManyRedirects = code == CURLE_TOO_MANY_REDIRECTS;
    // Bytes of a transfer that failed or timed out are not a response; the caller may try again.
    if (code != CURLE_OK) result.body.clear();
    return result;
}

WideText environmentText(const char* name) {
    const char* value = std::getenv(name);
    return value ? FromUtf8(value) : WideText();
}

WideText systemProxyAddress(const WideText& url) {
    const bool https = url.left(8).toLowerAscii() == u"https://";
    // The upper-case HTTP_PROXY is left alone, as libcurl does: CGI servers set it from a request header.
    const char* const names[] = {https ? "https_proxy" : "http_proxy", https ? "HTTPS_PROXY" : nullptr,
                                 "all_proxy", "ALL_PROXY"};
    for (const char* name : names) {
        if (!name) continue;
        WideText value = environmentText(name).trimmed();
        if (!value.isEmpty()) return value;
    }
    return {};
}

}  // namespace

bool HttpGlobalInit() {
    return curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
}

void HttpGlobalCleanup() {
    if (runningTransferThreads.load() == 0) curl_global_cleanup();
}

int RunningHttpTransferThreads() {
    return runningTransferThreads.load();
}

WideText NormalizeRequestUrl(const WideText& url) {
    WideText result = url;
    if (result.startsWith(u"//")) result = u"https:" + result;
    if (!result.contains(u"://")) result = u"http://" + result;
    const int hash = result.indexOf(u"#");
    if (hash >= 0) result = result.left(hash + 1);
    return result;
}

TextArray BuildRequestHeaderLines(const WideText& url, const WideText& referer, const WideText& contentType,
                                  const WideText& userAgent, const WideText& extraHeaders) {
    WideText text = extraHeaders;
    if (!contentType.isEmpty() && !text.contains(u"Content-Type: ", true))
        text += u"\r\nContent-Type: " + contentType;
    if (!text.contains(u"User-Agent: ", true) && userAgent != u"-1")
        text += u"\r\nUser-Agent: " + (userAgent.isEmpty() ? DefaultUserAgent : userAgent);
    WideText effectiveReferer = referer == u"-1" ? WideText() : (referer.isEmpty() ? url : referer);
    if (!effectiveReferer.isEmpty() && !text.contains(u"Referer: ", true))
        text += u"\r\nReferer: " + effectiveReferer;
    return splitTrimmedNonEmpty(text, u"\r\n");
}

ProxySetting ParseProxyText(const WideText& proxy, const WideText& url) {
    ProxySetting setting;
    if (proxy == u"IE") {
        setting.address = systemProxyAddress(url);
    } else {
        const TextArray pieces = splitTrimmedNonEmpty(proxy, u",");
        setting.address = pieces.get(0);
        setting.user = pieces.get(1);
        setting.password = pieces.get(2);
    }
    if (!setting.address.isEmpty() && !setting.address.contains(u"://"))
        setting.address = u"http://" + setting.address;
    return setting;
}

std::optional<ByteBuffer> BodyTextToBytes(const std::optional<WideText>& text) {
    if (!text) return std::nullopt;
    const std::string bytes = ToAnsi(*text);
    return ByteBuffer(bytes.data(), bytes.size());
}

struct rg_KorvaneWangYeFangWenLei::Attempt {
    TransferInput input;
};

rg_KorvaneWangYeFangWenLei::rg_KorvaneWangYeFangWenLei() {
    Construct();
}

rg_KorvaneWangYeFangWenLei::rg_KorvaneWangYeFangWenLei(const rg_KorvaneWangYeFangWenLei& other)
    : Generated(other),
      maxBodyBytes_(other.maxBodyBytes_),
      handle_(other.handle_),
      transferLock_(other.transferLock_) {
    allMembers() = other.allMembers();
}

rg_KorvaneWangYeFangWenLei& rg_KorvaneWangYeFangWenLei::operator=(const rg_KorvaneWangYeFangWenLei& other) {
    assignFrom(other);
    return *this;
}

rg_KorvaneWangYeFangWenLei::~rg_KorvaneWangYeFangWenLei() {
    alive_->store(false);
}

bool rg_KorvaneWangYeFangWenLei::assignFrom(const ObjectBase& other) {
    if (!Generated::assignFrom(other)) return false;
    const auto& source = static_cast<const rg_KorvaneWangYeFangWenLei&>(other);
    handle_ = source.handle_;
    transferLock_ = source.transferLock_;
    maxBodyBytes_ = source.maxBodyBytes_;
    return true;
}

std::unique_ptr<rg_KorvaneWangYeFangWenLei> rg_KorvaneWangYeFangWenLei::NewInstance() {
    return std::make_unique<rg_KorvaneWangYeFangWenLei>();
}

void rg_KorvaneWangYeFangWenLei::Construct() {
    handle_ = makeHandle();
    url_.clear();
    body_.clear();
    bodyOmitted_ = true;
    headerLines_.clear();
    cookies_.clear();
    proxyAddress_.clear();
    proxyUser_.clear();
    proxyPassword_.clear();
    timeoutMs_ = 0;
    doneFlag_ = 0;
    threadResult_.clear();
}

CURL* rg_KorvaneWangYeFangWenLei::GetEasyHandle() {
    if (!handle_ || !handle_->curl) handle_ = makeHandle();
    return handle_->curl;
}

rg_KorvaneWangYeFangWenLei::Attempt rg_KorvaneWangYeFangWenLei::makeAttempt(
    const WideText& url, const std::optional<ByteBuffer>& body, int32_t timeoutMs, const WideText& cookies,
    const WideText& proxy, const WideText& referer, const WideText& contentType, const WideText& userAgent,
    const WideText& extraHeaders) {
    const WideText requestUrl = NormalizeRequestUrl(url);
    const TextArray headerLines =
        BuildRequestHeaderLines(requestUrl, referer, contentType, userAgent, extraHeaders);
    const ProxySetting proxySetting = ParseProxyText(proxy, requestUrl);

    Attempt attempt;
    attempt.input.url = ToAnsi(requestUrl);
    attempt.input.bodyOmitted = !body.has_value();
    if (body) attempt.input.body = *body;
    for (const WideText& line : headerLines) attempt.input.headerLines.push_back(ToAnsi(line));
    attempt.input.cookies = ToAnsi(cookies);
    attempt.input.proxyAddress = ToAnsi(proxySetting.address);
    attempt.input.proxyUser = ToAnsi(proxySetting.user);
    attempt.input.proxyPassword = ToAnsi(proxySetting.password);
    attempt.input.timeoutMs = timeoutMs;
    attempt.input.maxBodyBytes = static_cast<int64_t>(maxBodyBytes_);

    url_ = requestUrl;
    body_ = body.value_or(ByteBuffer());
    bodyOmitted_ = !body.has_value();
    headerLines_ = headerLines;
    cookies_ = cookies;
    proxyAddress_ = proxySetting.address;
    proxyUser_ = proxySetting.user;
    proxyPassword_ = proxySetting.password;
    timeoutMs_ = timeoutMs;
    return attempt;
}

ByteBuffer rg_KorvaneWangYeFangWenLei::Request(const WideText& url, const std::optional<ByteBuffer>& body,
                                               int32_t /*method*/, int32_t timeoutMs, const WideText& cookies,
                                               const WideText& proxy, const WideText& referer,
                                               const WideText& contentType, const WideText& userAgent,
                                               const WideText& extraHeaders, const WideText& /*ignored*/,
                                               ByteBuffer* bodyCopy) {
    const Attempt attempt =
        makeAttempt(url, body, timeoutMs, cookies, proxy, referer, contentType, userAgent, extraHeaders);
    ByteBuffer result;
    lastBodyTooLarge_ = false;
    for (int attemptNumber = 0; attemptNumber < 2; ++attemptNumber) {
        bool clientDestroyed = false;
        TransferResult transfer = runAttempt(attempt, &clientDestroyed);
        result = std::move(transfer.body);
        if (clientDestroyed) break;  // no member may be touched any more
        lastBodyTooLarge_ = transfer.outcome == HttpStreamOutcome::TooLarge;
        // A body too large or a redirect chain too long would be so again; an ending program asks
        // nothing more.
        if (!result.empty() || transfer.outcome == HttpStreamOutcome::TooLarge || transfer.tooManyRedirects ||
            ProgramEndRequested())
            break;
    }
    if (bodyCopy) *bodyCopy = result;
    return result;
}

HttpStreamOutcome rg_KorvaneWangYeFangWenLei::RequestStreamed(const WideText& url, int64_t maxBodyBytes,
                                                              const HttpBodySink& sink, int32_t timeoutMs,
                                                              const WideText& referer,
                                                              const WideText& userAgent) {
    Attempt attempt = makeAttempt(url, std::nullopt, timeoutMs, {}, {}, referer, {}, userAgent, {});
    attempt.input.sink = sink;
    attempt.input.maxBodyBytes = maxBodyBytes;
    TransferResult result;
    for (int attemptNumber = 0; attemptNumber < 2; ++attemptNumber) {
        bool clientDestroyed = false;
        result = runAttempt(attempt, &clientDestroyed);
        if (clientDestroyed || result.receivedBytes > 0 || ProgramEndRequested()) break;
        if (result.outcome != HttpStreamOutcome::Failed || result.tooManyRedirects) break;
    }
    return result.outcome;
}

TransferResult rg_KorvaneWangYeFangWenLei::runAttempt(const Attempt& attempt, bool* clientDestroyed) {
    if (!handle_) handle_ = makeHandle();
    std::shared_ptr<EasyHandle> handle = handle_;
    if (!IsUserInterfaceThread()) return runTransfer(*handle, attempt.input);

    // Locals keep the lock and the liveness flag valid even if a handler run during the wait
    // destroys this client.
    const std::shared_ptr<CriticalSection> lock = transferLock_;
    const std::shared_ptr<std::atomic<bool>> alive = alive_;
    std::unique_lock guard(*lock);

    auto job = std::make_shared<TransferJob>();
    job->handle = handle;
    job->input = attempt.input;
    doneFlag_ = 0;

    runningTransferThreads.fetch_add(1);
    try {
        std::thread([job]() mutable {
            job->result = runTransfer(*job->handle, job->input);
            job->done.store(1, std::memory_order_release);
            job.reset();  // the last holder may clean up the handle here
            runningTransferThreads.fetch_sub(1);
        }).detach();
    } catch (const std::exception&) {
        // No thread to wait for: transfer in place rather than wait forever.
        runningTransferThreads.fetch_sub(1);
        TransferResult result = runTransfer(*handle, attempt.input);
        doneFlag_ = 1;
        threadResult_ = result.body;
        return result;
    }

    while (job->done.load(std::memory_order_acquire) == 0) {
        ProcessPendingMessages();
        SleepMs(1);
    }
    TransferResult result = std::move(job->result);
    if (!alive->load()) {
        *clientDestroyed = true;
        return result;
    }
    doneFlag_ = 1;
    threadResult_ = result.body;
    return result;
}

ByteBuffer rg_KorvaneWangYeFangWenLei::Fetch(const WideText& url, const std::optional<WideText>& body,
                                             int32_t /*method*/, int32_t timeoutMs, const WideText& cookies,
                                             const WideText& proxy, const WideText& referer,
                                             const WideText& contentType, const WideText& userAgent,
                                             const WideText& extraHeaders, const WideText& ignored,
                                             ByteBuffer* bodyCopy) {
    return Request(url, BodyTextToBytes(body), -1, timeoutMs, cookies, proxy, referer, contentType, userAgent,
                   extraHeaders, ignored, bodyCopy);
}
