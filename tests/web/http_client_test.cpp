#include "web/http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "support/hostile_web_host.h"
#include "support/loopback_http_server.h"
#include "support/memory_watch.h"
#include "support/time_factor.h"
#include "support/wait_for.h"
#include "util/globals.h"
#include "util/system_hooks.h"
#include "util/text_codec.h"
#include "web/url_redirect.h"

using test_support::LoopbackHttpServer;
using test_support::ReceivedRequest;
using test_support::ServerReply;

namespace {

const char* const kProxyVariables[] = {"http_proxy", "https_proxy", "all_proxy", "no_proxy",
                                       "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"};

// libcurl also honours the proxy environment, which must not send loopback requests elsewhere.
class HttpEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        for (const char* name : kProxyVariables) unsetenv(name);
        ASSERT_TRUE(HttpGlobalInit());
    }
    void TearDown() override { HttpGlobalCleanup(); }
};
[[maybe_unused]] ::testing::Environment* const httpEnvironment =
    ::testing::AddGlobalTestEnvironment(new HttpEnvironment);

WideText W(std::string_view utf8) {
    return FromUtf8(utf8);
}
std::string S(const ByteBuffer& bytes) {
    return bytes.toString();
}

int64_t elapsedMsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

// Waits (bounded) until detached transfer threads have ended, so no test leaves one behind.
void waitForTransferThreads() {
    for (int i = 0; i < 1000 && RunningHttpTransferThreads() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

class HttpClientTest : public ::testing::Test {
protected:
    void TearDown() override {
        waitForTransferThreads();
        hooks::ResetAll();
        hooks::SetUserInterfaceThreadCheck(nullptr);
        for (const char* name : kProxyVariables) unsetenv(name);
    }
    // Makes the calling thread the "user-interface thread" and counts the pumps made on it; a pump
    // also advances a 50 ms timer the way a message loop would.
    void becomeUserInterfaceThread() {
        const std::thread::id self = std::this_thread::get_id();
        hooks::SetUserInterfaceThreadCheck([self] { return std::this_thread::get_id() == self; });
        lastTickMs_ = GetTickCountMs();
        hooks::SetPumpMessages([this, self] {
            ++pumps_;
            if (std::this_thread::get_id() != self) pumpedOffThread_ = true;
            const int64_t now = GetTickCountMs();
            if (now - lastTickMs_ >= 50) {
                ++timerTicks_;
                lastTickMs_ = now;
            }
            if (onPump_) onPump_();
        });
    }

    std::atomic<int> pumps_{0};
    std::atomic<bool> pumpedOffThread_{false};
    int timerTicks_ = 0;
    int64_t lastTickMs_ = 0;
    std::function<void()> onPump_;
};

// The address sent: scheme added where missing, fragment cut after its "#".
TEST(HttpRequestUrl, IsNormalised) {
    struct Case {
        const char16_t* given;
        const char16_t* sent;
    };
    const Case cases[] = {
        {u"//host/a", u"https://host/a"},     {u"host", u"http://host"},
        {u"http://h/p#frag", u"http://h/p#"}, {u"https://h/#a#b", u"https://h/#"},
        {u"HTTP://h/x", u"HTTP://h/x"},       {u"ftp://h/x", u"ftp://h/x"},
        {u"h/p?q=//x", u"http://h/p?q=//x"},
    };
    for (const Case& c : cases) EXPECT_EQ(NormalizeRequestUrl(c.given), WideText(c.sent)) << ToUtf8(c.given);
}

// Added lines never duplicate one the extra headers already carry (any letter case); "-1" leaves a
// line out; an empty referer stands for the address itself.
TEST(HttpRequestHeaders, AreAssembled) {
    const WideText url = u"http://h/p";
    const WideText agent = u"User-Agent: " + DefaultUserAgent;
    struct Case {
        const char* name;
        WideText referer, contentType, userAgent, extra;
        TextArray expected;
    };
    const Case cases[] = {
        {"program defaults", u"-1", u"", u"", u"", {agent}},
        {"no agent either", u"-1", u"", u"-1", u"", {}},
        {"empty referer is the address", u"", u"", u"-1", u"", {u"Referer: http://h/p"}},
        {"given values",
         u"http://r/",
         u"text/plain",
         u"Agent/1",
         u"",
         {u"Content-Type: text/plain", u"User-Agent: Agent/1", u"Referer: http://r/"}},
        {"present lines win",
         u"http://r/",
         u"application/json",
         u"Agent/1",
         u"content-type: text/plain\r\nuser-agent: Mine\r\nREFERER: x",
         {u"content-type: text/plain", u"user-agent: Mine", u"REFERER: x"}},
        {"trimmed, empty lines dropped",
         u"-1",
         u"",
         u"-1",
         u"  X-A: 1 \r\n\r\n\r\n\tX-B: 2\r\n",
         {u"X-A: 1", u"X-B: 2"}},
        {"a name without the blank does not count",
         u"-1",
         u"a/b",
         u"-1",
         u"Content-Type:x",
         {u"Content-Type:x", u"Content-Type: a/b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildRequestHeaderLines(url, c.referer, c.contentType, c.userAgent, c.extra), c.expected)
            << c.name;
}

// Empty pieces are dropped before they are counted, so ",," shifts the password into the user.
TEST(HttpProxyText, IsSplitIntoAddressUserPassword) {
    struct Case {
        const char16_t* proxy;
        const char16_t* address;
        const char16_t* user;
        const char16_t* password;
    };
    const Case cases[] = {
        {u"", u"", u"", u""},
        {u"proxyhost:8080", u"http://proxyhost:8080", u"", u""},
        {u"socks5://h:1080", u"socks5://h:1080", u"", u""},
        {u" h:1 , me , secret ", u"http://h:1", u"me", u"secret"},
        {u"h:1,,secret", u"http://h:1", u"secret", u""},
        {u"ie", u"http://ie", u"", u""},
    };
    for (const Case& c : cases) {
        const ProxySetting p = ParseProxyText(c.proxy, u"http://x/");
        EXPECT_EQ(p.address, WideText(c.address)) << ToUtf8(c.proxy);
        EXPECT_EQ(p.user, WideText(c.user)) << ToUtf8(c.proxy);
        EXPECT_EQ(p.password, WideText(c.password)) << ToUtf8(c.proxy);
    }
}

// "IE" is the system proxy: the environment variable for the address's scheme, then all_proxy.
TEST_F(HttpClientTest, SystemProxyComesFromTheEnvironment) {
    struct Case {
        const char* name;
        const char* httpProxy;
        const char* httpsProxy;
        const char* allProxy;
        const char16_t* url;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"http address", "h1:1", "h2:2", "h3:3", u"http://x/", u"http://h1:1"},
        {"https address", "h1:1", "socks5h://h2:2", "h3:3", u"https://x/", u"socks5h://h2:2"},
        {"fallback", nullptr, nullptr, "h3:3", u"https://x/", u"http://h3:3"},
        {"none", nullptr, nullptr, nullptr, u"http://x/", u""},
    };
    for (const Case& c : cases) {
        for (const char* name : kProxyVariables) unsetenv(name);
        if (c.httpProxy) setenv("http_proxy", c.httpProxy, 1);
        if (c.httpsProxy) setenv("https_proxy", c.httpsProxy, 1);
        if (c.allProxy) setenv("all_proxy", c.allProxy, 1);
        const ProxySetting p = ParseProxyText(u"IE", c.url);
        EXPECT_EQ(p.address, WideText(c.expected)) << c.name;
        EXPECT_TRUE(p.user.isEmpty() && p.password.isEmpty()) << c.name;
    }
}

// An omitted text stays omitted (GET); an empty one is an empty body (POST); text goes out as ANSI.
TEST(HttpBodyText, BecomesAnsiBytes) {
    EXPECT_FALSE(BodyTextToBytes(std::nullopt).has_value());
    ASSERT_TRUE(BodyTextToBytes(WideText()).has_value());
    EXPECT_TRUE(BodyTextToBytes(WideText())->empty());
    EXPECT_EQ(S(*BodyTextToBytes(W("中a"))),
              "\xD6\xD0"
              "a");
}

// The program's own calls: GET, the default user agent, no referer, the fragment not sent.
TEST_F(HttpClientTest, GetWithProgramDefaults) {
    LoopbackHttpServer server([](const ReceivedRequest&, int) { return ServerReply::text("hello"); });
    rg_KorvaneWangYeFangWenLei client;
    ByteBuffer copy;
    const ByteBuffer body = client.Request(W(server.url("/p#frag")), std::nullopt, -1, 5000, u"", u"", u"-1",
                                           u"", u"", u"", u"", &copy);
    EXPECT_EQ(S(body), "hello");
    EXPECT_EQ(S(copy), "hello");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/p");
    EXPECT_EQ(requests[0].header("User-Agent"), ToAnsi(DefaultUserAgent));
    EXPECT_FALSE(requests[0].hasHeader("Referer"));
    EXPECT_FALSE(requests[0].hasHeader("Cookie"));
    EXPECT_TRUE(requests[0].body.empty());
}

// The method follows the body alone; headers, cookies and body bytes go out in the ANSI code page.
TEST_F(HttpClientTest, MethodBodyAndHeadersReachTheServer) {
    struct Case {
        const char* name;
        std::optional<WideText> body;
        WideText cookies, contentType, extraHeaders, referer;
        const char* method;
        const char* sentBody;
        std::vector<std::pair<const char*, const char*>> headers;  // value nullptr: must be absent
    };
    const Case cases[] = {
        {"omitted body", std::nullopt, u"", u"", u"", u"-1", "GET", "", {{"Content-Length", nullptr}}},
        {"empty body", WideText(), u"", u"", u"", u"-1", "POST", "", {{"Content-Length", "0"}}},
        {"text body",
         W("a=1&b=中"),
         u"",
         u"application/x-www-form-urlencoded",
         u"",
         u"-1",
         "POST",
         "a=1&b=\xD6\xD0",
         {{"Content-Type", "application/x-www-form-urlencoded"}}},
        {"cookies and headers",
         std::nullopt,
         W("k=值; j=2"),
         u"",
         u"X-Token: abc\r\nAccept: */*",
         u"http://r/",
         "GET",
         "",
         {{"Cookie", "k=\xD6\xB5; j=2"}, {"X-Token", "abc"}, {"Accept", "*/*"}, {"Referer", "http://r/"}}},
    };
    for (const Case& c : cases) {
        LoopbackHttpServer server([](const ReceivedRequest&, int) { return ServerReply::text("ok"); });
        rg_KorvaneWangYeFangWenLei client;
        const ByteBuffer result = client.Fetch(W(server.url("/submit")), c.body, 1, 5000, c.cookies, u"",
                                               c.referer, c.contentType, u"", c.extraHeaders);
        EXPECT_EQ(S(result), "ok") << c.name;
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u) << c.name;
        EXPECT_EQ(requests[0].method, c.method) << c.name;
        EXPECT_EQ(requests[0].body, c.sentBody) << c.name;
        for (const auto& [name, value] : c.headers) {
            if (value) {
                EXPECT_EQ(requests[0].header(name), std::string(value)) << c.name << ": " << name;
            } else {
                EXPECT_FALSE(requests[0].hasHeader(name)) << c.name << ": " << name;
            }
        }
    }
}

// An empty body is asked for once more, never a third time; any non-empty body ends the request,
// whatever its status.
TEST_F(HttpClientTest, AnEmptyBodyIsAskedForOnceMore) {
    struct Case {
        const char* name;
        std::vector<ServerReply> replies;
        const char* expected;
        int requests;
    };
    const Case cases[] = {
        {"first answer empty", {ServerReply::text(""), ServerReply::text("second")}, "second", 2},
        {"both empty", {ServerReply::text(""), ServerReply::text(""), ServerReply::text("third")}, "", 2},
        {"first answer given", {ServerReply::text("first"), ServerReply::text("second")}, "first", 1},
        {"error page is a body", {ServerReply::text("<h1>missing</h1>", 404)}, "<h1>missing</h1>", 1},
    };
    for (const Case& c : cases) {
        LoopbackHttpServer server([&c](const ReceivedRequest&, int index) {
            return c.replies[std::min<size_t>(index, c.replies.size() - 1)];
        });
        rg_KorvaneWangYeFangWenLei client;
        EXPECT_EQ(S(client.Request(W(server.url("/r")), std::nullopt, -1, 5000, u"", u"", u"-1")), c.expected)
            << c.name;
        EXPECT_EQ(server.requestCount(), c.requests) << c.name;
    }
}

// Redirects are followed, and the body comes back decoded.
TEST_F(HttpClientTest, FollowsRedirects) {
    LoopbackHttpServer server([](const ReceivedRequest& request, int) {
        if (request.target == "/a") return ServerReply::redirect("/b");
        if (request.target == "/b") return ServerReply::redirect("/c");
        return ServerReply::text("end of " + request.target);
    });
    rg_KorvaneWangYeFangWenLei client;
    EXPECT_EQ(S(client.Request(W(server.url("/a")), std::nullopt, -1, 5000, u"", u"", u"-1")), "end of /c");
    EXPECT_EQ(server.requestCount(), 3);
}

// A hostile host neither holds nor floods the client: a redirect loop or a chain ends at the
// redirect limit, an endless or oversized body at the body limit, each at once as a failure and
// without a second attempt, streamed or not, and nothing beyond the limit is ever held. A chain as
// long as the limit still arrives.
TEST_F(HttpClientTest, HostileHostsStayWithinTheLimits) {
    constexpr int64_t Limit = 64 * 1024;
    constexpr int TimeoutMs = 30'000;
    const auto content = [](const std::string& path) { return "content of " + path; };
    for (const test_support::HostileCase& c : test_support::HostileCases) {
        for (const bool streamed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (streamed ? ", streamed" : ""));
            LoopbackHttpServer server(
                test_support::HostileHandler(c.answer, test_support::RedirectLimit, content));
            const test_support::MemoryWatch memory(test_support::ResidentBytes() + (int64_t{1} << 30));
            rg_KorvaneWangYeFangWenLei client;
            int64_t held = 0;
            bool failed = false;
            bool tooLarge = false;
            const auto start = std::chrono::steady_clock::now();
            if (streamed) {
                const HttpStreamOutcome outcome = client.RequestStreamed(
                    W(server.url("/file")), Limit,
                    [&held](std::string_view piece) {
                        held += static_cast<int64_t>(piece.size());
                        return true;
                    },
                    TimeoutMs, u"-1");
                failed = outcome != HttpStreamOutcome::Complete;
                tooLarge = outcome == HttpStreamOutcome::TooLarge;
            } else {
                client.SetMaxBodyBytes(Limit);
                const ByteBuffer body =
                    client.Request(W(server.url("/file")), std::nullopt, -1, TimeoutMs, u"", u"", u"-1");
                held = static_cast<int64_t>(body.size());
                failed = body.empty();
                tooLarge = client.LastBodyTooLarge();
            }
            const int64_t elapsedMs = elapsedMsSince(start);
            EXPECT_TRUE(failed);
            EXPECT_EQ(tooLarge, !c.redirects);
            EXPECT_EQ(server.requestCount(), c.requestsPerAddress());
            EXPECT_LE(held, Limit);
            EXPECT_LT(memory.growth(), int64_t{16} << 20);
            EXPECT_LT(elapsedMs, test_support::ScaledMs(10'000));
        }
    }
    // One hop fewer: the chain ends where the limit allows, and its end arrives.
    LoopbackHttpServer server(test_support::HostileHandler(test_support::HostileAnswer::LongRedirectChain,
                                                           test_support::RedirectLimit - 1, content));
    rg_KorvaneWangYeFangWenLei client;
    client.SetMaxBodyBytes(Limit);
    EXPECT_EQ(S(client.Request(W(server.url("/file")), std::nullopt, -1, TimeoutMs, u"", u"", u"-1")),
              "content of /file");
    EXPECT_EQ(server.requestCount(), test_support::RedirectLimit + 1);
}

// A server that misbehaves never yields a partial body and never holds the caller longer than two
// attempts of its time-out.
TEST_F(HttpClientTest, BadServersGiveAnEmptyBodyWithinTwoTimeOuts) {
    const int timeoutMs = 1000;
    const std::string body(400, 'x');
    auto reply = [&body](ServerReply::Kind kind) {
        ServerReply r = ServerReply::text(body);
        r.kind = kind;
        r.byteIntervalMs = 20;
        return r;
    };
    using Kind = ServerReply::Kind;
    // Each hop of the loop waits a little, as a slow host would; the redirect limit ends it.
    ServerReply slowRedirect = ServerReply::redirect("/loop");
    slowRedirect.delayMs = 20;
    struct Case {
        const char* name;
        ServerReply reply;
        int requests;  // -1: not checked
        bool runsIntoTimeOut;
    };
    const Case cases[] = {
        {"never answers", reply(Kind::NeverAnswer), 2, true},
        {"stalls after half the body", reply(Kind::StallAfterHalf), 2, true},
        {"too slow, byte by byte", reply(Kind::ByteByByte), 2, true},
        {"closes mid-body", reply(Kind::CloseAfterHalf), 2, false},
        {"invalid chunked encoding", reply(Kind::InvalidChunked), 2, false},
        {"endless redirect loop", slowRedirect, test_support::RedirectLimit + 1, false},
    };
    for (const Case& c : cases) {
        LoopbackHttpServer server([&c](const ReceivedRequest&, int) { return c.reply; });
        rg_KorvaneWangYeFangWenLei client;
        const auto start = std::chrono::steady_clock::now();
        const ByteBuffer result =
            client.Request(W(server.url("/loop")), std::nullopt, -1, timeoutMs, u"", u"", u"-1");
        const int64_t elapsedMs = elapsedMsSince(start);
        EXPECT_TRUE(result.empty()) << c.name << ": " << result.size() << " bytes";
        if (c.requests >= 0) {
            EXPECT_EQ(server.requestCount(), c.requests) << c.name;
        }
        EXPECT_LT(elapsedMs, 2 * timeoutMs + test_support::ScaledMs(1500)) << c.name;
        if (c.runsIntoTimeOut) {
            EXPECT_GE(elapsedMs, 2 * timeoutMs - 100) << c.name;
        }
    }
}

// The time-out case of the requirements: two attempts of 2 s each, no partial body.
TEST_F(HttpClientTest, StallAfterHalfTheBodyTimesOutTwice) {
    LoopbackHttpServer server([](const ReceivedRequest&, int) {
        ServerReply r = ServerReply::text(std::string(10000, 'y'));
        r.kind = ServerReply::Kind::StallAfterHalf;
        return r;
    });
    rg_KorvaneWangYeFangWenLei client;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(client.Request(W(server.url("/half")), std::nullopt, -1, 2000, u"", u"", u"-1").empty());
    const int64_t elapsedMs = elapsedMsSince(start);
    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_GE(elapsedMs, 3900);
    // No wait beyond the two attempts: a quiet machine ends them within 1.5 s of the 4 s.
    EXPECT_LT(elapsedMs, 4000 + test_support::ScaledMs(1500));
}

// Slow but complete answers and large ones arrive whole.
TEST_F(HttpClientTest, SlowAndLargeAnswersArriveWhole) {
    struct Case {
        const char* name;
        ServerReply reply;
    };
    ServerReply slow = ServerReply::text("slow but complete");
    slow.kind = ServerReply::Kind::ByteByByte;
    slow.byteIntervalMs = 2;
    const Case cases[] = {
        {"byte by byte", slow},
        {"100 MB", ServerReply::text(std::string(100 * 1024 * 1024, 'z'))},
    };
    for (const Case& c : cases) {
        LoopbackHttpServer server([&c](const ReceivedRequest&, int) { return c.reply; });
        rg_KorvaneWangYeFangWenLei client;
        const ByteBuffer result =
            client.Request(W(server.url("/big")), std::nullopt, -1, 30000, u"", u"", u"-1");
        EXPECT_EQ(result.size(), c.reply.body.size()) << c.name;
        EXPECT_TRUE(result.view() == c.reply.body) << c.name;
        EXPECT_EQ(server.requestCount(), 1) << c.name;
    }
}

// Nothing but http and https is fetched, not even through the address of a page.
TEST_F(HttpClientTest, OtherSchemesGiveAnEmptyBody) {
    LoopbackHttpServer server(
        [](const ReceivedRequest&, int) { return ServerReply::redirect("file:///etc/hostname"); });
    rg_KorvaneWangYeFangWenLei client;
    EXPECT_TRUE(client.Request(u"file:///etc/hostname", std::nullopt, -1, 2000, u"", u"", u"-1").empty());
    EXPECT_TRUE(client.Request(W(server.url("/to-file")), std::nullopt, -1, 2000, u"", u"", u"-1").empty());
}

// A refused connection is a failure like any other: empty after two attempts, no hang.
TEST_F(HttpClientTest, RefusedConnectionGivesAnEmptyBody) {
    std::string url;
    {
        LoopbackHttpServer closed([](const ReceivedRequest&, int) { return ServerReply::text("x"); });
        url = closed.url("/gone");
    }
    rg_KorvaneWangYeFangWenLei client;
    EXPECT_TRUE(client.Request(W(url), std::nullopt, -1, 2000, u"", u"", u"-1").empty());
}

// The server's certificate is checked: a self-signed one gives an empty body, although the same
// server answers a client that does not check.
TEST_F(HttpClientTest, SelfSignedCertificateIsRejected) {
    LoopbackHttpServer server([](const ReceivedRequest&, int) { return ServerReply::text("secret"); }, true);
    rg_KorvaneWangYeFangWenLei client;
    EXPECT_TRUE(client.Request(W(server.url("/tls")), std::nullopt, -1, 5000, u"", u"", u"-1").empty());
    EXPECT_EQ(server.requestCount(), 0);

    CURL* unchecked = curl_easy_init();
    ASSERT_NE(unchecked, nullptr);
    std::string received;
    const std::string url = server.url("/tls");
    curl_easy_setopt(unchecked, CURLOPT_URL, url.c_str());
    curl_easy_setopt(unchecked, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(unchecked, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(
        unchecked, CURLOPT_WRITEFUNCTION, +[](char* p, size_t s, size_t n, void* out) {
            static_cast<std::string*>(out)->append(p, s * n);
            return s * n;
        });
    curl_easy_setopt(unchecked, CURLOPT_WRITEDATA, &received);
    EXPECT_EQ(curl_easy_perform(unchecked), CURLE_OK);
    curl_easy_cleanup(unchecked);
    EXPECT_EQ(received, "secret");
}

// Requests go through a given proxy, with its credentials, or through the environment's under "IE".
TEST_F(HttpClientTest, RequestsGoThroughTheProxy) {
    LoopbackHttpServer proxy([](const ReceivedRequest&, int) { return ServerReply::text("via proxy"); });
    const std::string proxyAddress = "127.0.0.1:" + std::to_string(proxy.port());
    setenv("http_proxy", ("http://" + proxyAddress).c_str(), 1);
    struct Case {
        const char* name;
        WideText proxyText;
        std::optional<std::string> authorization;
    };
    const Case cases[] = {
        {"given with credentials", W(proxyAddress + ",me,pw"), "Basic bWU6cHc="},
        {"system proxy", u"IE", std::nullopt},
    };
    for (const Case& c : cases) {
        const int before = proxy.requestCount();
        rg_KorvaneWangYeFangWenLei client;
        EXPECT_EQ(S(client.Request(u"http://example.invalid/page", std::nullopt, -1, 5000, u"", c.proxyText,
                                   u"-1")),
                  "via proxy")
            << c.name;
        const auto requests = proxy.requests();
        ASSERT_EQ(static_cast<int>(requests.size()), before + 1) << c.name;
        EXPECT_EQ(requests.back().target, "http://example.invalid/page") << c.name;
        EXPECT_EQ(requests.back().header("Proxy-Authorization"), c.authorization) << c.name;
    }
}

// On the user-interface thread the caller keeps pumping messages (a 50 ms timer keeps ticking during a
// 1 s server delay); on any other thread the transfer runs in place and nothing is pumped.
TEST_F(HttpClientTest, UserInterfaceThreadKeepsPumpingWhileWaiting) {
    LoopbackHttpServer server([](const ReceivedRequest&, int) {
        ServerReply r = ServerReply::text("late");
        r.delayMs = 1000;
        return r;
    });
    becomeUserInterfaceThread();

    rg_KorvaneWangYeFangWenLei client;
    EXPECT_EQ(S(client.Request(W(server.url("/slow")), std::nullopt, -1, 5000, u"", u"", u"-1")), "late");
    EXPECT_GE(timerTicks_, 10);
    EXPECT_FALSE(pumpedOffThread_.load());

    pumps_ = 0;
    ByteBuffer workerResult;
    std::thread worker([&] {
        rg_KorvaneWangYeFangWenLei workerClient;
        workerResult = workerClient.Request(W(server.url("/slow")), std::nullopt, -1, 5000, u"", u"", u"-1");
    });
    worker.join();
    EXPECT_EQ(S(workerResult), "late");
    EXPECT_EQ(pumps_.load(), 0);
}

// A handler run during the wait may destroy the client: the request still returns, and the transfer
// thread finishes on state it shares rather than on the destroyed object.
TEST_F(HttpClientTest, ClientDestroyedDuringTheWait) {
    LoopbackHttpServer server([](const ReceivedRequest&, int) {
        ServerReply r = ServerReply::text("answer");
        r.delayMs = 300;
        return r;
    });
    becomeUserInterfaceThread();
    auto client = rg_KorvaneWangYeFangWenLei::NewInstance();
    rg_KorvaneWangYeFangWenLei* raw = client.get();
    onPump_ = [&client] { client.reset(); };

    const ByteBuffer result = raw->Request(W(server.url("/x")), std::nullopt, -1, 5000, u"", u"", u"-1");
    EXPECT_EQ(client, nullptr);
    EXPECT_EQ(S(result), "answer");
    EXPECT_EQ(server.requestCount(), 1);
    waitForTransferThreads();
    EXPECT_EQ(RunningHttpTransferThreads(), 0);
}

// The handle is the client's own: options set on it (a progress callback) stay in force for the request,
// and copies share it.
TEST_F(HttpClientTest, CallerOptionsOnTheEasyHandleApply) {
    LoopbackHttpServer server(
        [](const ReceivedRequest&, int) { return ServerReply::text(std::string(1 << 20, 'p')); });
    for (const bool onUserInterfaceThread : {false, true}) {
        if (onUserInterfaceThread) becomeUserInterfaceThread();
        auto client = rg_KorvaneWangYeFangWenLei::NewInstance();
        CURL* handle = client->GetEasyHandle();
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(client->GetEasyHandle(), handle);

        struct Progress {
            std::atomic<int> calls{0};
            std::atomic<curl_off_t> lastReceived{0};
        } progress;
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &progress);
        curl_easy_setopt(
            handle, CURLOPT_XFERINFOFUNCTION,
            +[](void* data, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
                auto* p = static_cast<Progress*>(data);
                ++p->calls;
                p->lastReceived = received;
                return 0;
            });
        EXPECT_EQ(client->Request(W(server.url("/p")), std::nullopt, -1, 5000, u"", u"", u"-1").size(),
                  1u << 20);
        EXPECT_GT(progress.calls.load(), 0);
        EXPECT_EQ(progress.lastReceived.load(), 1 << 20);

        const rg_KorvaneWangYeFangWenLei copy(*client);
        EXPECT_EQ(const_cast<rg_KorvaneWangYeFangWenLei&>(copy).GetEasyHandle(), handle);
        EXPECT_TRUE(copy == *client);
    }
}

// A streamed body reaches the sink piece by piece instead of memory. One beyond the limit ends the
// transfer as soon as that shows: before any byte when its length is announced, at the limit when
// not; it is not asked for again. A sink that refuses a piece ends the transfer as failed.
TEST_F(HttpClientTest, StreamedBodiesStopAtTheirLimit) {
    constexpr int64_t MiB = int64_t{1} << 20;
    struct Case {
        const char* name;
        int64_t bytes;
        bool announced;
        int64_t limit;
        int64_t sinkRefusesAfter;  // bytes; 0: never
        HttpStreamOutcome expected;
        int requests;
    };
    const Case cases[] = {
        {"within the limit", 3 * MiB, true, 4 * MiB, 0, HttpStreamOutcome::Complete, 1},
        {"exactly the limit, no length", 4 * MiB, false, 4 * MiB, 0, HttpStreamOutcome::Complete, 1},
        {"no limit", 5 * MiB, false, 0, 0, HttpStreamOutcome::Complete, 1},
        {"announced beyond", 1024 * MiB, true, 4 * MiB, 0, HttpStreamOutcome::TooLarge, 1},
        {"growing beyond", 1024 * MiB, false, 4 * MiB, 0, HttpStreamOutcome::TooLarge, 1},
        {"sink refuses", 3 * MiB, true, 0, MiB, HttpStreamOutcome::Failed, 1},
        {"empty body", 0, true, 4 * MiB, 0, HttpStreamOutcome::Complete, 1},
    };
    for (const Case& c : cases) {
        const ServerReply reply =
            c.bytes > 0 ? ServerReply::generated(c.bytes, c.announced) : ServerReply::text("");
        LoopbackHttpServer server([&reply](const ReceivedRequest&, int) { return reply; });
        int64_t received = 0;
        int pieces = 0;
        rg_KorvaneWangYeFangWenLei client;
        const HttpStreamOutcome outcome = client.RequestStreamed(
            W(server.url("/big")), c.limit,
            [&](std::string_view piece) {
                received += static_cast<int64_t>(piece.size());
                ++pieces;
                return c.sinkRefusesAfter == 0 || received < c.sinkRefusesAfter;
            },
            60'000, u"-1");
        EXPECT_EQ(outcome, c.expected) << c.name;
        EXPECT_EQ(server.requestCount(), c.requests) << c.name;
        if (c.expected == HttpStreamOutcome::Complete) {
            EXPECT_EQ(received, c.bytes) << c.name;
            if (c.bytes > MiB) {
                EXPECT_GT(pieces, 1) << c.name;
            }
        } else if (c.expected == HttpStreamOutcome::TooLarge) {
            EXPECT_LE(received, c.limit) << c.name;
            if (c.announced) {
                EXPECT_EQ(received, 0) << c.name;
            }
            EXPECT_LT(reply.generatedSent->load(), 256 * MiB) << c.name;
        }
    }
    // Nothing arrived at all: asked once more, as a plain request is.
    LoopbackHttpServer refusing([](const ReceivedRequest&, int) {
        ServerReply reply = ServerReply::text("x");
        reply.kind = ServerReply::Kind::CloseAfterHalf;
        return reply;
    });
    rg_KorvaneWangYeFangWenLei client;
    EXPECT_EQ(client.RequestStreamed(
                  W(refusing.url("/x")), 0, [](std::string_view) { return true; }, 5000),
              HttpStreamOutcome::Failed);
    EXPECT_EQ(refusing.requestCount(), 2);
}

// Once the program's end is asked for, a transfer waiting on a server that never answers ends at
// once as a failure, without its second attempt: on the user-interface thread (where the caller
// pumps meanwhile) and on any other, streamed or not, and also when the caller put a progress
// callback of its own on the handle. A request made afterwards reaches no server.
TEST_F(HttpClientTest, TheProgramsEndEndsAWaitingTransfer) {
    constexpr int TimeoutMs = 30'000;
    struct Case {
        const char* name;
        bool onUserInterfaceThread;
        bool streamed;
        bool ownProgressCallback;
    };
    const Case cases[] = {
        {"on the user-interface thread", true, false, false},
        {"streamed on the user-interface thread", true, true, false},
        {"with the caller's progress callback", true, true, true},
        {"on another thread", false, false, false},
    };
    for (const Case& c : cases) {
        hooks::ResetAll();
        LoopbackHttpServer server([](const ReceivedRequest&, int) {
            ServerReply reply = ServerReply::text("never sent");
            reply.kind = ServerReply::Kind::NeverAnswer;
            return reply;
        });
        rg_KorvaneWangYeFangWenLei client;
        if (c.ownProgressCallback) {
            curl_easy_setopt(
                client.GetEasyHandle(), CURLOPT_XFERINFOFUNCTION,
                +[](void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return 0; });
        }
        std::chrono::steady_clock::time_point askedAt;
        const auto askForTheEnd = [&] {
            askedAt = std::chrono::steady_clock::now();
            RequestProgramEnd();
        };
        bool failed = false;
        int sunk = 0;
        const auto request = [&] {
            if (c.streamed) {
                failed = client.RequestStreamed(
                             W(server.url("/never")), 0,
                             [&sunk](std::string_view) {
                                 ++sunk;
                                 return true;
                             },
                             TimeoutMs, u"-1") == HttpStreamOutcome::Failed;
            } else {
                failed = client.Request(W(server.url("/never")), std::nullopt, -1, TimeoutMs, u"", u"", u"-1")
                             .empty();
            }
        };
        if (c.onUserInterfaceThread) {
            becomeUserInterfaceThread();
            onPump_ = [&] {
                if (server.requestCount() > 0 && !ProgramEndRequested()) askForTheEnd();
            };
            request();
            onPump_ = nullptr;
        } else {
            std::thread worker(request);
            const bool arrived = WaitFor([&] { return server.requestCount() > 0; });
            askForTheEnd();
            worker.join();
            ASSERT_TRUE(arrived) << c.name;
        }
        ASSERT_TRUE(ProgramEndRequested()) << c.name;
        const int64_t afterTheEndMs = elapsedMsSince(askedAt);
        EXPECT_TRUE(failed) << c.name;
        EXPECT_EQ(sunk, 0) << c.name;
        EXPECT_LT(afterTheEndMs, test_support::ScaledMs(3000)) << c.name;
        EXPECT_EQ(server.requestCount(), 1) << c.name;

        EXPECT_TRUE(
            client.Request(W(server.url("/later")), std::nullopt, -1, TimeoutMs, u"", u"", u"-1").empty())
            << c.name;
        EXPECT_EQ(server.requestCount(), 1) << c.name;
    }
}

// The redirect holder keeps nothing and behaves as a plain value.
TEST(UrlRedirectHolder, HoldsNothing) {
    const rg_KorvaneWangZhiChongDingXiangLei holder;
    auto copy = holder.clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->equals(holder));
}

}  // namespace
