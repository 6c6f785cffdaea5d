#pragma once
// A web host that tries to hold or flood its client: endless redirects, a redirect chain longer than
// the client's limit, an endless body, a body far beyond the caller's limit. Where a client without
// limits would get through, it gets what an ordinary host answers (`content`), so a test sees the
// caller take that answer instead of its failure path. Each answer stops at a safety cap, so a
// client without limits fails the test instead of eating the machine or its ports.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "support/loopback_http_server.h"

namespace test_support {

enum class HostileAnswer {
    RedirectToItself,         // 302 to the very address asked for
    LongRedirectChain,        // a chain of distinct addresses, one hop longer than the limit
    EndlessChunkedBody,       // chunks that never end
    RedirectWithEndlessBody,  // a redirect whose own body never ends (a client reads it to drop it)
    OversizedAnnouncedBody,   // a Content-Length far beyond any news or info file
};

// The redirects a transfer of the program follows at the most (`HttpMaxRedirects`), as a number of
// its own: a limit raised in the program fails the tests instead of passing them.
inline constexpr int RedirectLimit = 5;

struct HostileCase {
    const char* name;
    HostileAnswer answer;
    bool redirects;  // the client follows redirects until the limit ends it

    // The requests for one address a client with the redirect limit makes: one round only.
    [[nodiscard]] constexpr int requestsPerAddress() const { return redirects ? RedirectLimit + 1 : 1; }
};

inline constexpr HostileCase HostileCases[] = {
    {"redirect to itself", HostileAnswer::RedirectToItself, true},
    {"redirect chain longer than the limit", HostileAnswer::LongRedirectChain, true},
    {"endless chunked body", HostileAnswer::EndlessChunkedBody, false},
    // Its body ends the transfer before the redirect is followed.
    {"redirect with an endless body", HostileAnswer::RedirectWithEndlessBody, false},
    {"body over the limit with its length", HostileAnswer::OversizedAnnouncedBody, false},
};

// Self-redirects per address before the host gives in and answers the content.
inline constexpr int HostileSelfRedirectCap = 100;
// The endless body ends after this much (without its last chunk); the announced one is this long.
inline constexpr int64_t HostileEndlessBodyCap = int64_t{128} << 20;
inline constexpr int64_t HostileAnnouncedBodyBytes = int64_t{32} << 20;

// `content(path)`: an ordinary host's answer for the path asked for (without the chain's query).
// `redirectLimit`: the redirects a client follows; the chain has one more.
inline LoopbackHttpServer::Handler HostileHandler(
    HostileAnswer answer, int redirectLimit, std::function<std::string(const std::string& path)> content) {
    struct State {
        std::mutex lock;
        std::map<std::string, int> selfRedirects;
    };
    auto state = std::make_shared<State>();
    return [answer, redirectLimit, content = std::move(content), state](const ReceivedRequest& request,
                                                                        int) -> ServerReply {
        const std::string& target = request.target;
        switch (answer) {
            case HostileAnswer::RedirectToItself: {
                std::lock_guard guard(state->lock);
                if (state->selfRedirects[target]++ < HostileSelfRedirectCap)
                    return ServerReply::redirect(target);
                return ServerReply::text(content(target));
            }
            case HostileAnswer::LongRedirectChain: {
                const size_t mark = target.find("hop=");
                const int hop = mark == std::string::npos ? 0 : std::stoi(target.substr(mark + 4));
                const std::string path = mark == std::string::npos ? target : target.substr(0, mark - 1);
                if (hop > redirectLimit) return ServerReply::text(content(path));
                return ServerReply::redirect(path + (path.find('?') == std::string::npos ? "?" : "&") +
                                             "hop=" + std::to_string(hop + 1));
            }
            case HostileAnswer::EndlessChunkedBody:
                return ServerReply::endlessChunked(HostileEndlessBodyCap);
            case HostileAnswer::RedirectWithEndlessBody: {
                ServerReply reply = ServerReply::endlessChunked(HostileEndlessBodyCap);
                reply.status = 302;
                reply.headers.emplace_back("Location", target);
                return reply;
            }
            case HostileAnswer::OversizedAnnouncedBody: {
                ServerReply reply = ServerReply::generated(HostileAnnouncedBodyBytes);
                reply.body = content(target);
                return reply;
            }
        }
        return ServerReply::text("", 500);
    };
}

}  // namespace test_support
