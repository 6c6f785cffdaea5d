#pragma once
#include "server/upstream_picture_backend.h"

// Pictures through an asynchronous task service (DashScope's text-to-image): the request is
// submitted as a task, then the task is polled until it has succeeded or failed.
class AsyncTaskPictureBackend : public UpstreamPictureBackend {
public:
    using UpstreamPictureBackend::UpstreamPictureBackend;
    [[nodiscard]] PictureOutcome generate(const PictureJob& job) override;
};
