/*
 * Plays the workbench side of the relay over a WebSocket on a loopback port. The constructor
 * installs the handlers, starts the connection and waits up to a scaled 10 s for the open handler,
 * so callers check isOpen afterwards. send gives each request frame an id one above the previous
 * one. The message handler files each reply under the id read from its first 8 bytes, and
 * waitForReply blocks on changed_ until that id is present. mutex_ guards opened_ and replies_,
 * which the handlers write while the test's calls read them.
 */
#pragma once
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "relay/relay_frame.h"
#include "relay/websocket_client.h"
#include "support/time_factor.h"

// A workbench stand-in: sends request frames to the relay and collects the replies by id.
class RelayTestClient {
public:
    explicit RelayTestClient(uint16_t port) {
        client_.setHandlers({[this] {
                                 std::lock_guard lock(mutex_);
                                 opened_ = true;
                                 changed_.notify_all();
                             },
                             {},
                             [this](ByteBuffer message) {
                                 // Pushes and messages too short to hold an id are dropped. A
                                 // later reply carrying the same id replaces the earlier one.
                                 if (message.size() < 8 || IsRelayPush(message.data(), message.size()))
                                     return;
                                 std::lock_guard lock(mutex_);
                                 replies_[ReadInt64Le(message.data(), message.size(), 0)] =
                                     std::move(message);
                                 changed_.notify_all();
                             }});
        client_.start(u"ws://127.0.0.1:" + WideText::number(port));
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::milliseconds(test_support::ScaledMs(10'000)),
                          [&] { return opened_; });
    }
    ~RelayTestClient() { client_.stop(); }

    [[nodiscard]] bool isOpen() {
        std::lock_guard lock(mutex_);
        return opened_;
    }

    int64_t send(int32_t command, int64_t clientId, const ByteBuffer& payload = {}) {
        const int64_t id = nextId_++;
        client_.send(EncodeRequestFrame({id, command, clientId, payload}));
        return id;
    }

    std::optional<RelayAnswer> waitForReply(int64_t id, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        // Replies are never removed, so waiting again for the same id returns the stored frame at
        // once.
        if (!changed_.wait_for(lock, limit, [&] { return replies_.count(id) > 0; })) return std::nullopt;
        const ByteBuffer& frame = replies_[id];
        return DecodeAnswerReply(frame.data(), frame.size());
    }

private:
    WebSocketClient client_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool opened_ = false;
    std::map<int64_t, ByteBuffer> replies_;
    int64_t nextId_ = 1'700'000'000'000;
};
