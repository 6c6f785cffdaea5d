#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "server/backend.h"
#include "server/relay_config.h"

struct RelayServiceOptions {
    std::string recordPath;  // non-empty: every received frame is written there as a JSON line
};

struct RelayServiceStats {
    std::atomic<uint64_t> framesReceived{0};
    std::atomic<uint64_t> repliesSent{0};
    // Replies whose connection was gone when they were ready.
    std::atomic<uint64_t> repliesDropped{0};
    std::atomic<uint64_t> connectionsRefused{0};
};

class PictureStore;

// The relay service: WebSocket frames on one port, the web host and picture store on another.
// Requests run concurrently on worker threads, also several from one connection; each reply goes
// out when it is ready, under its request's id.
class RelayService {
public:
    RelayService(RelayConfig config, BackendSet backends, RelayServiceOptions options = {});
    ~RelayService();
    RelayService(const RelayService&) = delete;
    RelayService& operator=(const RelayService&) = delete;

    // Binds both ports (0 picks free ones) and starts serving. Throws std::runtime_error with the
    // reason when a port cannot be bound or the recording file cannot be opened.
    void start();
    void stop();

    [[nodiscard]] uint16_t relayPort() const;
    [[nodiscard]] uint16_t httpPort() const;
    [[nodiscard]] const RelayServiceStats& stats() const;
    [[nodiscard]] size_t openConnections() const;
    [[nodiscard]] PictureStore& pictures();
    // "http://host:port/pictures/" for the addresses of stored pictures.
    [[nodiscard]] std::string pictureAddressPrefix() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};
