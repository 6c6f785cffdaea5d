#pragma once
#include <string>

#include "server/backend.h"
#include "server/upstream_config.h"

// Pictures through an asynchronous task service (DashScope's text-to-image): the request is
// submitted as a task, then the task is polled until it has succeeded or failed.
class AsyncTaskPictureBackend : public PictureBackend {
public:
    AsyncTaskPictureBackend(EngineRoute route, const ProviderGroup* group, UpstreamGroupOptions groupOptions,
                            UpstreamEngineOptions engineOptions);
    [[nodiscard]] PictureOutcome generate(const PictureJob& job) override;

private:
    EngineRoute route_;
    ProviderGroup group_;
    bool hasGroup_;
    UpstreamGroupOptions groupOptions_;
    UpstreamEngineOptions engineOptions_;
    std::string apiKey_;
};
