#pragma once
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// The options of the upstream back ends, read from the same JSON file as the relay configuration:
// an optional top-level "upstream" object with defaults for every group, then per group, per model
// and per engine entries. Providers rename models and change switches often, so everything that is
// provider-specific lives here rather than in code.

struct UpstreamLimits {
    // Every request ends within this, retries and polling included, so the reply reaches the
    // client inside its 420 s wait.
    int64_t deadlineMs = 400000;
    int64_t connectTimeoutMs = 15000;
    int maxRetries = 8;           // retries after a "too many requests" answer
    int64_t retryDelayMs = 2000;  // first back-off; doubled on each retry
    int64_t maxRetryDelayMs = 30000;
};

[[nodiscard]] const std::vector<std::string>& DefaultRateLimitMarkers();

struct UpstreamGroupOptions {
    UpstreamLimits limits;
    bool keepReasoning = false;
    // Lower-case pieces of a provider's error code or message that mean "too many requests".
    std::vector<std::string> rateLimitMarkers = DefaultRateLimitMarkers();
    std::map<std::string, std::string> headers;  // extra request headers (never the key)
    std::string chatPath = "/chat/completions";
    std::string imagesPath = "/images/generations";
    std::string submitPath = "/services/aigc/text2image/image-synthesis";
    std::string taskPath = "/tasks/";
    int64_t pollIntervalMs = 2000;
};

struct UpstreamModelOptions {
    nlohmann::json extraBody = nlohmann::json::object();  // merged into the request body
    std::optional<bool> keepReasoning;
};

struct UpstreamEngineOptions {
    std::string sizeRule;   // empty: the rule of the engine's index
    std::string fixedSize;  // "WxH" for the "fixed" rule
    std::string responseFormat;
    // Dotted paths of the body fields that take the watermark and style options; empty when the
    // provider has no such switch (the option is then ignored).
    std::string watermarkField;
    std::string styleField;
    nlohmann::json extraBody = nlohmann::json::object();
    std::optional<int64_t> pollIntervalMs;
};

struct UpstreamOptions {
    UpstreamGroupOptions defaults;  // for groups without an entry of their own
    std::map<std::string, UpstreamGroupOptions> groups;
    std::map<int, UpstreamModelOptions> models;
    std::map<int, UpstreamEngineOptions> engines;

    [[nodiscard]] UpstreamGroupOptions group(const std::string& name) const;
    [[nodiscard]] UpstreamModelOptions model(int index) const;
    [[nodiscard]] UpstreamEngineOptions engine(int index) const;
};

// Throws std::runtime_error with a readable reason on bad input.
[[nodiscard]] UpstreamOptions ParseUpstreamOptions(const std::string& jsonText);
