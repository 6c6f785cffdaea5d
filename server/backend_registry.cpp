/*
 * Maps back-end kind names to factories and turns a configuration into one back end per model and
 * per engine, in configuration order. Text models find their kind through their provider group;
 * engines carry their own kind and get their group only when it exists.
 */
#include <stdexcept>

#include "server/backend.h"
#include "server/offline_backend.h"

BackendRegistry::BackendRegistry() {
    auto offlineText = std::make_shared<OfflineTextBackend>();
    // One offline instance is shared by every model that uses this kind; a later addTextKind with
    // the same name replaces it.
    addTextKind("offline", [offlineText](const ProviderGroup&, const ModelRoute&) { return offlineText; });
    auto offlinePicture = std::make_shared<OfflinePictureBackend>();
    addPictureKind("offline",
                   [offlinePicture](const EngineRoute&, const ProviderGroup*) { return offlinePicture; });
}

void BackendRegistry::addTextKind(const std::string& kind, TextFactory factory) {
    textKinds_[kind] = std::move(factory);
}

void BackendRegistry::addPictureKind(const std::string& kind, PictureFactory factory) {
    pictureKinds_[kind] = std::move(factory);
}

BackendSet BackendRegistry::build(const RelayConfig& config) const {
    BackendSet set;
    for (const auto& route : config.models) {
        // at() throws std::out_of_range for a model whose group is not configured.
        const ProviderGroup& group = config.groups.at(route.group);
        const auto factory = textKinds_.find(group.kind);
        if (factory == textKinds_.end()) {
            throw std::runtime_error("model " + std::to_string(route.index) +
                                     " uses the unknown back-end kind \"" + group.kind + "\"");
        }
        set.models.push_back(factory->second(group, route));
    }
    for (const auto& route : config.engines) {
        const auto factory = pictureKinds_.find(route.kind);
        if (factory == pictureKinds_.end()) {
            throw std::runtime_error("engine " + std::to_string(route.index) +
                                     " uses the unknown back-end kind \"" + route.kind + "\"");
        }
        // An engine whose group is not configured gets a null group pointer.
        const ProviderGroup* group = nullptr;
        if (const auto it = config.groups.find(route.group); it != config.groups.end()) group = &it->second;
        set.engines.push_back(factory->second(route, group));
    }
    return set;
}
