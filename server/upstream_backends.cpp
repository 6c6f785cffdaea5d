/*
 * Registers three back-end factories that share one parsed UpstreamOptions object. Each factory
 * call builds a fresh back end from two sources: the group's options, looked up by group name, and
 * the model's or engine's options, looked up by route index. Every factory first calls
 * WarnOnMissingKey, which logs at most once for each pair of group name and variable.
 */
#include "server/upstream_backends.h"

#include <memory>
#include <mutex>
#include <set>

#include "server/async_task_backend.h"
#include "server/openai_chat_backend.h"
#include "server/openai_images_backend.h"
#include "server/upstream_config.h"
#include "server/upstream_http.h"
#include "server/upstream_log.h"

namespace {

// Said once at start-up, so that a missing key is noticed before the first request fails.
void WarnOnMissingKey(const ProviderGroup& group) {
    // The set and its mutex persist across calls, so repeated factory calls for the same group log
    // only once. The key is read before locking, so a group whose key is set never takes the lock.
    static std::mutex mutex;
    static std::set<std::string> warned;
    if (group.apiKeyEnv.empty() || !ReadApiKey(group.apiKeyEnv).empty()) return;
    std::lock_guard lock(mutex);
    if (!warned.insert(group.name + "\n" + group.apiKeyEnv).second) return;
    UpstreamLog("group " + group.name + ": the environment variable " + group.apiKeyEnv +
                " is not set; its requests fail until the relay is restarted with it set");
}

}  // namespace

void AddUpstreamBackendKinds(BackendRegistry& registry, const std::string& configJson) {
    auto options = std::make_shared<const UpstreamOptions>(ParseUpstreamOptions(configJson));
    registry.addTextKind("openai", [options](const ProviderGroup& group, const ModelRoute& route) {
        WarnOnMissingKey(group);
        return std::make_shared<OpenAiChatBackend>(group, options->group(group.name), route,
                                                   options->model(route.index));
    });
    registry.addPictureKind("openai-images", [options](const EngineRoute& route, const ProviderGroup* group) {
        // Picture routes may come without a provider group; in that case no key is checked.
        if (group) WarnOnMissingKey(*group);
        return std::make_shared<OpenAiImagesBackend>(route, group, options->group(route.group),
                                                     options->engine(route.index));
    });
    registry.addPictureKind("dashscope", [options](const EngineRoute& route, const ProviderGroup* group) {
        if (group) WarnOnMissingKey(*group);
        return std::make_shared<AsyncTaskPictureBackend>(route, group, options->group(route.group),
                                                         options->engine(route.index));
    });
}
