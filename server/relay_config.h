#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The relay service's configuration, read from JSON. Every field has a default, so "{}" is a
// complete configuration: loopback ports 1992 and 1993, pictures in the working folder's "pictures"
// and the offline back end for everything.

// A provider group: where a set of models lives upstream.
struct ProviderGroup {
    std::string name;
    std::string kind = "offline";  // back-end kind, e.g. "offline" or "openai"
    std::string baseUrl;
    std::string apiKeyEnv;  // name of the environment variable that holds the key, never the key
};

// One entry of the model list; the index is what a text request carries.
struct ModelRoute {
    int index = -1;
    std::string name;
    std::string group = "offline";
    std::string model;  // the upstream model name
};

// One picture engine; the index is what a picture request carries.
struct EngineRoute {
    int index = -1;
    std::string name;
    std::string kind = "offline";  // e.g. "offline", "openai-images", "dashscope"
    std::string group;
    std::string model;
};

struct VersionAnnouncement {
    int32_t number = 0;  // 0: no announcement
    bool ask = true;     // false forces the upgrade
    std::string address;
    std::string notes;
};

struct RelayConfig {
    std::string bindAddress = "127.0.0.1";
    std::string publicHost;  // the host clients use; empty = the bind address
    uint16_t relayPort = 1992;
    uint16_t httpPort = 1993;
    std::string webRoot;  // folder served by the web host before its built-in pages
    // Where pictures are kept, relative to the working folder, so that they outlive a restart;
    // empty = memory only.
    std::string pictureFolder = "pictures";
    uint64_t pictureMemoryBytes = 256ull * 1024 * 1024;
    uint64_t pictureFolderBytes = 2ull * 1024 * 1024 * 1024;  // least recently used go first above it
    uint64_t maxMessageBytes = 64ull * 1024 * 1024;
    // Large request frames of all connections together, while read and until answered; above it
    // further large frames wait for reading.
    uint64_t frameBudgetBytes = 256ull * 1024 * 1024;
    // Replies a connection has not taken yet; above it the connection stops reading.
    uint64_t maxUnsentReplyBytes = 16ull * 1024 * 1024;
    int handshakeTimeoutSeconds = 30;
    int idleTimeoutSeconds = 300;       // nothing received or sent for this long closes a connection
    int picturesPerClient = 4;          // picture requests of one connection rendered at once
    int textJobsPerClient = 32;         // text requests of one connection answered at once
    int ioThreads = 0;                  // 0 = one per core, at most 8
    int workerThreads = 32;             // back-end calls run here
    std::vector<std::string> denyList;  // addresses or CIDR blocks refused before the upgrade
    std::string notice;                 // notice pushed after every open; empty = none
    VersionAnnouncement version;
    std::map<std::string, ProviderGroup> groups;
    std::vector<ModelRoute> models;    // 24 entries, by index
    std::vector<EngineRoute> engines;  // 16 entries, by index

    // The host clients reach the service by: the public host, else the bind address (loopback for
    // the any-address).
    [[nodiscard]] std::string advertisedHost() const {
        if (!publicHost.empty()) return publicHost;
        if (bindAddress == "0.0.0.0" || bindAddress == "::") return "127.0.0.1";
        return bindAddress;
    }
};

constexpr int RelayModelCount = 24;
constexpr int RelayEngineCount = 16;

// Parses a JSON configuration; missing fields keep their defaults, missing model or engine entries
// use the offline back end. Throws std::runtime_error with a readable reason on bad input.
[[nodiscard]] RelayConfig ParseRelayConfig(const std::string& jsonText);
// The text of a configuration file; throws std::runtime_error naming the file when it cannot be
// read. The upstream back ends read their options from the same text.
[[nodiscard]] std::string ReadRelayConfigText(const std::string& path);
// The shipped default: every model and engine offline.
[[nodiscard]] RelayConfig DefaultRelayConfig();
// The shipped default as JSON text, a starting point for a configuration file.
[[nodiscard]] std::string DefaultRelayConfigJson();
