#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "relay/request_fields.h"
#include "server/relay_config.h"
#include "util/byte_buffer.h"
#include "util/wide_text.h"

// What a back end receives and returns. Back ends are called on the service's worker threads and
// may block (upstream calls); several calls of one back end run at once.

struct TextJob {
    int64_t requestId = 0;
    // When the frame arrived; time limits count from here, so time spent waiting for a worker
    // is not added to the client's wait.
    std::chrono::steady_clock::time_point receivedAt = std::chrono::steady_clock::now();
    int64_t clientId = 0;
    std::string peer;
    TextRequestFields fields;
    ModelRoute route;
};

// What the service does with a text request's connection once the back end is done: reply (the
// normal case), send nothing, close the connection in order, or reset it. Only the scripted back
// end asks for anything but a reply, to test the client's failure paths.
enum class ReplyAction { Reply, None, Close, Reset };

// The reply to a request: an answer, or an empty answer with a message that says why.
struct AnswerOutcome {
    WideText answer;
    WideText message;
    ReplyAction action = ReplyAction::Reply;
};

struct PictureJob {
    int64_t requestId = 0;
    std::chrono::steady_clock::time_point receivedAt = std::chrono::steady_clock::now();
    int64_t clientId = 0;
    std::string peer;
    PictureRequestFields fields;
    EngineRoute route;
    // Set when the client asks to stop retrying its running picture requests.
    std::shared_ptr<const std::atomic<bool>> stopRetries;
};

// A picture comes back either as an address the engine gave or as bytes, which the service puts
// into its picture store and answers with the store's address.
struct PictureOutcome {
    WideText address;
    ByteBuffer bytes;
    std::string extension = "png";
    WideText message;
};

class TextBackend {
public:
    virtual ~TextBackend() = default;
    [[nodiscard]] virtual AnswerOutcome generate(const TextJob& job) = 0;
    // True for back ends that answer at once without blocking; the service then runs them on a
    // small pool of its own (as many threads as network threads) instead of the large one that
    // blocking upstream calls need.
    [[nodiscard]] virtual bool answersAtOnce() const { return false; }
};

class PictureBackend {
public:
    virtual ~PictureBackend() = default;
    [[nodiscard]] virtual PictureOutcome generate(const PictureJob& job) = 0;
};

// One back end per model index and per engine index.
struct BackendSet {
    std::vector<std::shared_ptr<TextBackend>> models;      // RelayModelCount entries
    std::vector<std::shared_ptr<PictureBackend>> engines;  // RelayEngineCount entries
};

// Back-end kinds by name. The offline kinds are always there; upstream kinds register themselves
// with addTextKind / addPictureKind before the configuration is turned into a BackendSet.
class BackendRegistry {
public:
    using TextFactory = std::function<std::shared_ptr<TextBackend>(const ProviderGroup&, const ModelRoute&)>;
    using PictureFactory =
        std::function<std::shared_ptr<PictureBackend>(const EngineRoute&, const ProviderGroup* group)>;

    BackendRegistry();
    void addTextKind(const std::string& kind, TextFactory factory);
    void addPictureKind(const std::string& kind, PictureFactory factory);
    // Throws std::runtime_error naming the model or engine whose kind is unknown.
    [[nodiscard]] BackendSet build(const RelayConfig& config) const;

private:
    std::map<std::string, TextFactory> textKinds_;
    std::map<std::string, PictureFactory> pictureKinds_;
};
