/*
 * Reads the upstream options from the configuration JSON into UpstreamOptions. The top-level
 * "upstream" object fills the defaults first. Each "groups" entry starts from a copy of those
 * defaults and overrides only what it names. Entries under "models" and "engines" are keyed by
 * their "index" or, failing that, their position. The accessors return copies, falling back to the
 * defaults or to default-constructed options for unknown names and indices.
 */
#include "server/upstream_config.h"

#include <stdexcept>

#include "server/config_json.h"

using nlohmann::json;

namespace {

template <class T>
void Read(const json& object, const char* key, T& target) {
    ReadConfigField(object, key, target, "upstream option");
}

// Leaves target unchanged when the container is not an object or the key is missing or null. Only
// a present value that is not an object throws.
void ReadObject(const json& object, const char* key, json& target) {
    if (!object.is_object()) return;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return;
    if (!it->is_object())
        throw std::runtime_error(std::string("upstream option \"") + key + "\" must be an object");
    target = *it;
}

void ReadLimits(const json& object, UpstreamLimits& limits) {
    Read(object, "deadlineMs", limits.deadlineMs);
    Read(object, "connectTimeoutMs", limits.connectTimeoutMs);
    Read(object, "maxRetries", limits.maxRetries);
    Read(object, "retryDelayMs", limits.retryDelayMs);
    Read(object, "maxRetryDelayMs", limits.maxRetryDelayMs);
    // Checked after reading, so defaults and inherited values are validated too. Deadline and
    // connect timeout must exceed zero, while the retry count and delays may be zero.
    if (limits.deadlineMs <= 0 || limits.connectTimeoutMs <= 0 || limits.maxRetries < 0 ||
        limits.retryDelayMs < 0 || limits.maxRetryDelayMs < 0) {
        throw std::runtime_error("upstream time limits and retry counts must be positive");
    }
}

void ReadGroup(const json& object, UpstreamGroupOptions& group) {
    ReadLimits(object, group.limits);
    Read(object, "keepReasoning", group.keepReasoning);
    Read(object, "rateLimitMarkers", group.rateLimitMarkers);
    for (auto& marker : group.rateLimitMarkers) {
        // rateLimited lowers error text with std::tolower before matching, so markers must be
        // lower case as well. Only A-Z is changed here; bytes of multi-byte markers pass through
        // as written.
        for (auto& c : marker) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    Read(object, "headers", group.headers);
    Read(object, "chatPath", group.chatPath);
    Read(object, "imagesPath", group.imagesPath);
    Read(object, "submitPath", group.submitPath);
    Read(object, "taskPath", group.taskPath);
    Read(object, "pollIntervalMs", group.pollIntervalMs);
    if (group.pollIntervalMs < 1)
        throw std::runtime_error("upstream option \"pollIntervalMs\" must be positive");
}

int EntryIndex(const json& entry, int position) {
    // An explicit "index" overrides the position, and of two entries with the same index the later
    // one stays in the map. Example: entries without an index at positions 0 and 1, followed by
    // one with index 0, leave slot 0 holding the third entry.
    int index = position;
    Read(entry, "index", index);
    return index;
}

}  // namespace

const std::vector<std::string>& DefaultRateLimitMarkers() {
    // These pieces are matched as lower-case substrings, so "throttl" covers several word forms.
    static const std::vector<std::string> markers = {
        "too many requests", "rate limit", "ratelimit", "rate_limit", "throttl", "qps", "并发", "频率",
        "请求过多",          "限流",
    };
    return markers;
}

UpstreamGroupOptions UpstreamOptions::group(const std::string& name) const {
    const auto it = groups.find(name);
    return it != groups.end() ? it->second : defaults;
}

UpstreamModelOptions UpstreamOptions::model(int index) const {
    const auto it = models.find(index);
    return it != models.end() ? it->second : UpstreamModelOptions{};
}

UpstreamEngineOptions UpstreamOptions::engine(int index) const {
    const auto it = engines.find(index);
    return it != engines.end() ? it->second : UpstreamEngineOptions{};
}

UpstreamOptions ParseUpstreamOptions(const std::string& jsonText) {
    // Parsed without exceptions, so a syntax error becomes the single readable runtime_error
    // below.
    const json root = json::parse(jsonText, nullptr, false);
    if (root.is_discarded() || !root.is_object())
        throw std::runtime_error("configuration is not a JSON object");
    UpstreamOptions options;
    // This must run before "groups" is read, because each group copies options.defaults as its
    // starting point.
    if (const auto it = root.find("upstream"); it != root.end()) ReadGroup(*it, options.defaults);
    if (const auto it = root.find("groups"); it != root.end() && it->is_object()) {
        for (const auto& [name, entry] : it->items()) {
            UpstreamGroupOptions group = options.defaults;
            ReadGroup(entry, group);
            options.groups[name] = group;
        }
    }
    if (const auto it = root.find("models"); it != root.end() && it->is_array()) {
        int position = 0;
        for (const auto& entry : *it) {
            UpstreamModelOptions model;
            ReadObject(entry, "extraBody", model.extraBody);
            // keepReasoning stays unset unless the entry names it. This lets a model that says
            // nothing be told apart from one that says false.
            if (entry.is_object() && entry.contains("keepReasoning")) {
                bool keep = false;
                Read(entry, "keepReasoning", keep);
                model.keepReasoning = keep;
            }
            options.models[EntryIndex(entry, position++)] = model;
        }
    }
    if (const auto it = root.find("engines"); it != root.end() && it->is_array()) {
        int position = 0;
        for (const auto& entry : *it) {
            UpstreamEngineOptions engine;
            Read(entry, "sizeRule", engine.sizeRule);
            Read(entry, "fixedSize", engine.fixedSize);
            Read(entry, "responseFormat", engine.responseFormat);
            Read(entry, "watermarkField", engine.watermarkField);
            Read(entry, "styleField", engine.styleField);
            ReadObject(entry, "extraBody", engine.extraBody);
            if (entry.is_object() && entry.contains("pollIntervalMs")) {
                int64_t interval = 0;
                Read(entry, "pollIntervalMs", interval);
                if (interval < 1)
                    throw std::runtime_error("upstream option \"pollIntervalMs\" must be positive");
                engine.pollIntervalMs = interval;
            }
            options.engines[EntryIndex(entry, position++)] = engine;
        }
    }
    return options;
}
