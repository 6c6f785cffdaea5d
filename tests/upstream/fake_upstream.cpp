/*
 * Adapts the shared loopback test server to the request and answer shapes the provider tests use.
 * Each received request becomes a FakeRequest with lower-cased header names, so lookups such as
 * headers.at("authorization") match whatever case the client sent; when a name repeats, its last
 * value wins. The handler's FakeResponse becomes a ServerReply whose Content-Type header comes
 * first, followed by any extra headers in their order. requests() converts the server's record
 * afresh on every call.
 */
#include "fake_upstream.h"

#include <cctype>

#include "support/wait_for.h"

namespace {

FakeRequest ToFakeRequest(const test_support::ReceivedRequest& received) {
    FakeRequest request{received.method, received.target, {}, received.body};
    for (const auto& [name, value] : received.headers) {
        std::string lower = name;
        // The cast to unsigned char keeps std::tolower defined for bytes above 0x7F.
        for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        request.headers[lower] = value;
    }
    return request;
}

}  // namespace

FakeUpstream::FakeUpstream(Handler handler)
    : server_([handler = std::move(handler)](const test_support::ReceivedRequest& received, int index) {
          const FakeResponse answer = handler(ToFakeRequest(received), static_cast<size_t>(index));
          test_support::ServerReply reply;
          reply.status = answer.status;
          reply.body = answer.body;
          reply.delayMs = answer.delayMs;
          reply.headers.emplace_back("Content-Type", answer.contentType);
          reply.headers.insert(reply.headers.end(), answer.headers.begin(), answer.headers.end());
          return reply;
      }) {}

std::string FakeUpstream::baseUrl() const {
    return server_.url("");
}

std::vector<FakeRequest> FakeUpstream::requests() const {
    std::vector<FakeRequest> requests;
    for (const auto& received : server_.requests()) requests.push_back(ToFakeRequest(received));
    return requests;
}

size_t FakeUpstream::requestCount() const {
    return static_cast<size_t>(server_.requestCount());
}

bool FakeUpstream::waitForRequests(size_t count, int timeoutMs) const {
    // Returns WaitFor's result for the condition that at least count requests have arrived within
    // timeoutMs.
    return WaitFor([&] { return requestCount() >= count; }, timeoutMs);
}
