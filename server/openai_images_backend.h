#pragma once
#include "server/upstream_picture_backend.h"

// Pictures through an OpenAI-compatible images endpoint.
class OpenAiImagesBackend : public UpstreamPictureBackend {
public:
    using UpstreamPictureBackend::UpstreamPictureBackend;
    [[nodiscard]] PictureOutcome generate(const PictureJob& job) override;
};
