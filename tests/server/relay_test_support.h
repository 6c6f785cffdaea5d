/*
 * FrameClient wraps a WebSocketClient whose open, close and message callbacks fill shared state
 * under one mutex and wake waiters through one condition variable. Tests connect, send request
 * frames, then block in waitReply, waitAnswer or waitPushes with a timeout. TextPayload and
 * PicturePayload build request payloads with fixed defaults. HttpRequest and HttpGetAddress fetch
 * the addresses the service hands out. TempFolder gives each test its own folder, removed on
 * destruction, and TestConfig gives a configuration on ports the system picks.
 */
#pragma once
// Loopback helpers for the relay service tests: a frame-level client, plain HTTP requests and
// temporary folders.
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "relay/relay_frame.h"
#include "relay/request_fields.h"
#include "relay/websocket_client.h"
#include "server/relay_service.h"
#include "tests/support/wait_for.h"
#include "util/text_codec.h"

// A relay client at frame level: replies are filed by id, pushes kept in arrival order.
class FrameClient {
public:
    // The callbacks are, in order, open, close and message; close records the operation number
    // that tests compare with SocketOperation values.
    FrameClient()
        : client_({[this] { opened_ = true; },
                   [this](int32_t operation) {
                       std::lock_guard lock(mutex_);
                       closedOps_.push_back(operation);
                       changed_.notify_all();
                   },
                   [this](ByteBuffer message) {
                       std::lock_guard lock(mutex_);
                       // Pushes are told apart by IsRelayPush; any other message needs at least 8
                       // bytes to carry its id, and shorter ones are not stored, though waiters
                       // are still woken.
                       if (IsRelayPush(message.data(), message.size())) {
                           pushes_.push_back(std::move(message));
                       } else if (message.size() >= 8) {
                           const int64_t id = ReadInt64Le(message.data(), message.size(), 0);
                           arrival_.push_back(id);
                           // A repeated id overwrites the stored reply but adds a second entry to
                           // arrival_, so replyCount and arrivalOrder().size() can differ.
                           replies_[id] = std::move(message);
                       }
                       changed_.notify_all();
                   }}) {}

    bool connect(uint16_t port) {
        client_.start(FromUtf8("ws://127.0.0.1:" + std::to_string(port) + "/"));
        // A reported close ends the wait early. isStarted is checked again because the wait may
        // have ended on that close rather than on a start.
        return WaitFor([&] { return client_.isStarted() || !closedOps().empty(); }) && client_.isStarted();
    }

    bool send(int64_t id, int32_t command, int64_t clientId, const ByteBuffer& payload = {}) {
        return client_.send(EncodeRequestFrame({id, command, clientId, payload}));
    }
    bool sendRaw(const ByteBuffer& bytes) { return client_.send(bytes); }

    std::optional<ByteBuffer> waitReply(int64_t id, int timeoutMs = 5000) {
        std::unique_lock lock(mutex_);
        // The predicate is checked before any waiting, so a reply that already arrived returns at
        // once, and a timeout of 0 only checks.
        if (!changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return replies_.count(id) > 0; })) {
            return std::nullopt;
        }
        // Returns a copy and keeps the reply filed, so the same id can be waited for again.
        return replies_[id];
    }
    std::optional<RelayAnswer> waitAnswer(int64_t id, int timeoutMs = 5000) {
        auto reply = waitReply(id, timeoutMs);
        if (!reply) return std::nullopt;
        return DecodeAnswerReply(reply->data(), reply->size());
    }
    // The count is the total number of pushes received, so waitPushes(2) after waitPushes(1) waits
    // for just one more.
    bool waitPushes(size_t count, int timeoutMs = 5000) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [&] { return pushes_.size() >= count; });
    }
    // Copies are taken under the lock, so callers read them without holding it.
    std::vector<ByteBuffer> pushes() {
        std::lock_guard lock(mutex_);
        return pushes_;
    }
    std::vector<int64_t> arrivalOrder() {
        std::lock_guard lock(mutex_);
        return arrival_;
    }
    size_t replyCount() {
        std::lock_guard lock(mutex_);
        return replies_.size();
    }
    std::vector<int32_t> closedOps() {
        std::lock_guard lock(mutex_);
        return closedOps_;
    }
    bool opened() const { return opened_; }
    WebSocketClient& socket() { return client_; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<int64_t, ByteBuffer> replies_;
    std::vector<int64_t> arrival_;
    std::vector<ByteBuffer> pushes_;
    std::vector<int32_t> closedOps_;
    // Atomic because the open callback sets it on the client's own thread.
    std::atomic<bool> opened_{false};
    // Declared last, so it is built after the mutex and containers its callbacks use and destroyed
    // before them.
    WebSocketClient client_;
};

inline ByteBuffer TextPayload(const WideText& prompt, int modelIndex,
                              const WideText& systemPrompt = u"系统提示") {
    TextRequestFields fields;
    fields.prompt = prompt;
    fields.systemPrompt = systemPrompt;
    fields.modelIndex = modelIndex;
    return fields.toPayload();
}

inline ByteBuffer PicturePayload(const WideText& text, int engine = 0) {
    PictureRequestFields fields;
    fields.text = text;
    fields.engine = engine;
    // The picture test expects 768 by 432 pixels from these two values.
    fields.aspectRatio = 2;
    fields.maxPixels = 768;
    fields.engineName = u"智谱CogView4";
    return fields.toPayload();
}

struct HttpResult {
    int status = 0;
    std::string contentType;
    std::string body;
};

// One HTTP/1.1 request with the target sent exactly as given (no normalisation).
inline HttpResult HttpRequest(uint16_t port, const std::string& target,
                              boost::beast::http::verb method = boost::beast::http::verb::get) {
    namespace beast = boost::beast;
    namespace http = beast::http;
    boost::asio::io_context ioc;
    beast::tcp_stream stream(ioc);
    stream.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
    http::request<http::empty_body> request(method, target, 11);
    request.set(http::field::host, "127.0.0.1");
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // The raised limit lets large pictures be read whole.
    parser.body_limit(64 * 1024 * 1024);
    // A HEAD response announces a length but carries no body; without skip the read would wait for
    // one.
    parser.skip(method == http::verb::head);
    http::read(stream, buffer, parser);
    const auto& response = parser.get();
    return {static_cast<int>(response.result_int()), std::string(response[http::field::content_type]),
            response.body()};
}

// "http://127.0.0.1:port/path" -> target "/path" on port.
inline HttpResult HttpGetAddress(const std::string& address) {
    const std::string prefix = "http://127.0.0.1:";
    // Any other address gives a default result with status 0.
    if (address.rfind(prefix, 0) != 0) return {};
    const size_t slash = address.find('/', prefix.size());
    const auto port = static_cast<uint16_t>(std::stoi(address.substr(prefix.size(), slash - prefix.size())));
    return HttpRequest(port, address.substr(slash));
}

class TempFolder {
public:
    TempFolder() {
        std::random_device random;
        // The random suffix keeps folders of tests running at the same time apart.
        path_ = std::filesystem::temp_directory_path() / ("quorella-relay-test-" + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::filesystem::remove_all(path_, ignored);
    }
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// A configuration on free loopback ports, pictures in memory only (the service runs inside the
// test, whose working folder is no place for them).
inline RelayConfig TestConfig() {
    RelayConfig config = DefaultRelayConfig();
    // Port 0 lets the system choose a free port; tests read the real one back through relayPort().
    config.relayPort = 0;
    config.httpPort = 0;
    config.pictureFolder.clear();
    config.ioThreads = 2;
    return config;
}
