/*
 * Turns the relay's JSON configuration text into a RelayConfig and renders the defaults back as
 * JSON. ParseRelayConfig reads each known field over the struct's own values, clamps or rejects
 * out-of-range numbers, and reads the optional version, groups, models and engines sections.
 * FillDefaults then pads the model and engine routes to their full counts from built-in name
 * tables routed to an "offline" group, before every route's group is checked.
 * DefaultRelayConfigJson parses an empty object and writes every field back, so the defaults it
 * prints are the parser's own.
 */
#include "server/relay_config.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "server/config_json.h"

using nlohmann::json;

namespace {

// Position in this table is the model index; FillDefaults gives each index its name here when the
// configuration lists no route for it.
const char* const ModelNames[RelayModelCount] = {
    "智谱Flash",
    "智谱Air",
    "智谱4Plus",
    "DeepSeek-V3",
    "DeepSeek-R1深度思考",
    "G4Mini",
    "G4",
    "G4联网",
    "C35",
    "通义Long",
    "通义Plus联网",
    "通义Turbo联网",
    "通义Max联网",
    "通义开源1.5",
    "通义开源2.0",
    "豆包1.5Pro32K",
    "豆包1.5Pro256K",
    "豆包DeepSeekV3",
    "豆包DeepSeekR1",
    "豆包DeepSeekV3联网",
    "豆包DeepSeekR1联网",
    "文心3.5联网",
    "文心4T联网",
    "讯飞Lite联网",
};

// Position in this table is the engine index, used the same way as ModelNames.
const char* const EngineNames[RelayEngineCount] = {
    "智谱CogView4",
    "智谱CogView4_250304",
    "智谱CogView3",
    "智谱CogView3Plus",
    "智谱CogView3Flash",
    "通义2.1plus",
    "通义2.1turbo",
    "通义2.0turbo",
    "通义1",
    "讯飞",
    "即梦21",
    "即梦20Pro",
    "即梦20",
    "即梦14",
    "即梦131动漫",
    "GPTdallE3",
};

// Every field read goes through here, so any error names the key as a "configuration field".
template <class T>
void Read(const json& object, const char* key, T& target) {
    ReadConfigField(object, key, target, "configuration field");
}

// Read into a 64-bit value first so the range check sees the number before narrowing: 70000 is
// refused here rather than wrapping to 4464 as a uint16_t.
uint16_t ReadPort(const json& object, const char* key, uint16_t fallback) {
    int64_t value = fallback;
    Read(object, key, value);
    if (value < 0 || value > 65535)
        throw std::runtime_error(std::string("configuration field \"") + key + "\" is not a port");
    return static_cast<uint16_t>(value);
}

// The "offline" group is added only when the file did not define one, so a configured "offline"
// group keeps its own settings.
void FillDefaults(RelayConfig& config) {
    if (!config.groups.count("offline"))
        config.groups["offline"] = ProviderGroup{"offline", "offline", "", ""};
    std::vector<ModelRoute> models(RelayModelCount);
    for (int i = 0; i < RelayModelCount; ++i) models[i] = ModelRoute{i, ModelNames[i], "offline", ""};
    // Configured routes overlay the defaults by index; two entries with the same index leave the
    // later one.
    for (const auto& route : config.models) models[route.index] = route;
    config.models = std::move(models);
    std::vector<EngineRoute> engines(RelayEngineCount);
    // A default engine route has an empty kind and model.
    for (int i = 0; i < RelayEngineCount; ++i) engines[i] = EngineRoute{i, EngineNames[i], "offline", "", ""};
    for (const auto& route : config.engines) engines[route.index] = route;
    config.engines = std::move(engines);
}

// An entry without "index" takes its position in the list, so the third entry without one gets
// index 2. The position counts every entry, including those that give an explicit index.
int ReadIndex(const json& entry, int position, int count, const char* list) {
    int index = position;
    Read(entry, "index", index);
    // With a count of 16, index 16 or -1 is refused, and the message gives the range as 0..15.
    if (index < 0 || index >= count) {
        throw std::runtime_error(std::string("configuration list \"") + list + "\" has an index outside 0.." +
                                 std::to_string(count - 1));
    }
    return index;
}

}  // namespace

RelayConfig ParseRelayConfig(const std::string& jsonText) {
    json root;
    try {
        // Parse errors are rethrown as std::runtime_error, the type every other configuration
        // fault here uses.
        root = json::parse(jsonText);
    } catch (const json::parse_error& e) {
        throw std::runtime_error(std::string("configuration is not valid JSON: ") + e.what());
    }
    if (!root.is_object()) throw std::runtime_error("configuration must be a JSON object");
    RelayConfig config;
    Read(root, "bindAddress", config.bindAddress);
    Read(root, "publicHost", config.publicHost);
    config.relayPort = ReadPort(root, "relayPort", config.relayPort);
    config.httpPort = ReadPort(root, "httpPort", config.httpPort);
    Read(root, "webRoot", config.webRoot);
    Read(root, "pictureFolder", config.pictureFolder);
    Read(root, "pictureMemoryBytes", config.pictureMemoryBytes);
    Read(root, "pictureFolderBytes", config.pictureFolderBytes);
    Read(root, "maxMessageBytes", config.maxMessageBytes);
    Read(root, "frameBudgetBytes", config.frameBudgetBytes);
    Read(root, "maxUnsentReplyBytes", config.maxUnsentReplyBytes);
    Read(root, "handshakeTimeoutSeconds", config.handshakeTimeoutSeconds);
    Read(root, "idleTimeoutSeconds", config.idleTimeoutSeconds);
    Read(root, "picturesPerClient", config.picturesPerClient);
    Read(root, "textJobsPerClient", config.textJobsPerClient);
    Read(root, "ioThreads", config.ioThreads);
    Read(root, "workerThreads", config.workerThreads);
    Read(root, "denyList", config.denyList);
    Read(root, "notice", config.notice);
    // Worker and per-client counts below 1 are raised to 1 rather than refused.
    if (config.workerThreads < 1) config.workerThreads = 1;
    if (config.picturesPerClient < 1) config.picturesPerClient = 1;
    if (config.textJobsPerClient < 1) config.textJobsPerClient = 1;
    // Timeouts below 1 second are refused instead, naming the field.
    for (const auto& [key, seconds] : {std::pair{"handshakeTimeoutSeconds", config.handshakeTimeoutSeconds},
                                       std::pair{"idleTimeoutSeconds", config.idleTimeoutSeconds}}) {
        if (seconds < 1)
            throw std::runtime_error(std::string("configuration field \"") + key + "\" must be at least 1");
    }
    // Values below 1024 bytes are refused.
    if (config.maxMessageBytes < 1024)
        throw std::runtime_error("configuration field \"maxMessageBytes\" is too small");
    // A "version" that is not an object is skipped without an error.
    if (const auto it = root.find("version"); it != root.end() && it->is_object()) {
        Read(*it, "number", config.version.number);
        Read(*it, "ask", config.version.ask);
        Read(*it, "address", config.version.address);
        Read(*it, "notes", config.version.notes);
    }
    // Each key of "groups" becomes the group's name; a group given here replaces any earlier group
    // of that name.
    if (const auto it = root.find("groups"); it != root.end()) {
        if (!it->is_object()) throw std::runtime_error("configuration field \"groups\" must be an object");
        // A group entry that omits a field keeps the ProviderGroup default for it.
        for (const auto& [name, entry] : it->items()) {
            ProviderGroup group;
            group.name = name;
            Read(entry, "kind", group.kind);
            Read(entry, "baseUrl", group.baseUrl);
            Read(entry, "apiKeyEnv", group.apiKeyEnv);
            config.groups[name] = group;
        }
    }
    if (const auto it = root.find("models"); it != root.end()) {
        if (!it->is_array()) throw std::runtime_error("configuration field \"models\" must be a list");
        int position = 0;
        // Routes are appended in file order; FillDefaults later places them by index.
        for (const auto& entry : *it) {
            ModelRoute route;
            route.index = ReadIndex(entry, position++, RelayModelCount, "models");
            Read(entry, "name", route.name);
            Read(entry, "group", route.group);
            Read(entry, "model", route.model);
            config.models.push_back(route);
        }
    }
    if (const auto it = root.find("engines"); it != root.end()) {
        if (!it->is_array()) throw std::runtime_error("configuration field \"engines\" must be a list");
        int position = 0;
        for (const auto& entry : *it) {
            EngineRoute route;
            route.index = ReadIndex(entry, position++, RelayEngineCount, "engines");
            Read(entry, "name", route.name);
            Read(entry, "kind", route.kind);
            Read(entry, "group", route.group);
            Read(entry, "model", route.model);
            config.engines.push_back(route);
        }
    }
    // Padding comes before validation, so the default routes to "offline" are checked along with
    // the configured ones.
    FillDefaults(config);
    for (const auto& route : config.models) {
        // A model route must name an existing group; an empty group name counts as unknown unless
        // a group named "" exists.
        if (!config.groups.count(route.group)) {
            throw std::runtime_error("model " + std::to_string(route.index) + " names the unknown group \"" +
                                     route.group + "\"");
        }
    }
    for (const auto& route : config.engines) {
        // An engine route may leave its group empty, which passes; a non-empty name must exist.
        if (!route.group.empty() && !config.groups.count(route.group)) {
            throw std::runtime_error("engine " + std::to_string(route.index) + " names the unknown group \"" +
                                     route.group + "\"");
        }
    }
    return config;
}

std::string ReadRelayConfigText(const std::string& path) {
    // Binary mode keeps the bytes as they are, so the JSON parser sees exactly the file's
    // contents.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the configuration file " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The defaults are whatever parsing an empty object yields: struct defaults, the offline group and
// the padded routes.
RelayConfig DefaultRelayConfig() {
    return ParseRelayConfig("{}");
}

std::string DefaultRelayConfigJson() {
    const RelayConfig config = DefaultRelayConfig();
    json root;
    root["bindAddress"] = config.bindAddress;
    root["publicHost"] = config.publicHost;
    root["relayPort"] = config.relayPort;
    root["httpPort"] = config.httpPort;
    root["webRoot"] = config.webRoot;
    root["pictureFolder"] = config.pictureFolder;
    root["pictureMemoryBytes"] = config.pictureMemoryBytes;
    root["pictureFolderBytes"] = config.pictureFolderBytes;
    root["maxMessageBytes"] = config.maxMessageBytes;
    root["frameBudgetBytes"] = config.frameBudgetBytes;
    root["maxUnsentReplyBytes"] = config.maxUnsentReplyBytes;
    root["handshakeTimeoutSeconds"] = config.handshakeTimeoutSeconds;
    root["idleTimeoutSeconds"] = config.idleTimeoutSeconds;
    root["picturesPerClient"] = config.picturesPerClient;
    root["textJobsPerClient"] = config.textJobsPerClient;
    root["ioThreads"] = config.ioThreads;
    root["workerThreads"] = config.workerThreads;
    root["denyList"] = config.denyList;
    root["notice"] = config.notice;
    // The version section is always written, even when all its fields are empty.
    root["version"] = {{"number", config.version.number},
                       {"ask", config.version.ask},
                       {"address", config.version.address},
                       {"notes", config.version.notes}};
    // Groups come out in the map's key order, with "offline" among them.
    for (const auto& [name, group] : config.groups) {
        root["groups"][name] = {
            {"kind", group.kind}, {"baseUrl", group.baseUrl}, {"apiKeyEnv", group.apiKeyEnv}};
    }
    // After FillDefaults the lists hold every index, so the output lists a route for each model
    // and each engine.
    for (const auto& route : config.models) {
        root["models"].push_back(
            {{"index", route.index}, {"name", route.name}, {"group", route.group}, {"model", route.model}});
    }
    for (const auto& route : config.engines) {
        root["engines"].push_back({{"index", route.index},
                                   {"name", route.name},
                                   {"kind", route.kind},
                                   {"group", route.group},
                                   {"model", route.model}});
    }
    // Indented by two spaces.
    return root.dump(2);
}
