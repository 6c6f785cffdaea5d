#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "server/backend.h"
#include "server/upstream_config.h"

class UpstreamCall;

// Pictures through an OpenAI-compatible images endpoint.
class OpenAiImagesBackend : public PictureBackend {
public:
    OpenAiImagesBackend(EngineRoute route, const ProviderGroup* group, UpstreamGroupOptions groupOptions,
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

// Sets `value` at a dotted path ("parameters.watermark"), creating the objects on the way.
void SetBodyField(nlohmann::json& body, const std::string& dottedPath, nlohmann::json value);

// The picture of one result item: base64 bytes ("b64_json", "b64_image", "base64") are decoded,
// an address ("url") is downloaded at once because providers' addresses expire. When the download
// fails but the address may still serve the client, the provider's address is answered, so the
// picture is not lost while it lasts.
[[nodiscard]] PictureOutcome TakeProviderPicture(UpstreamCall& call, const nlohmann::json& item);

// The checks both picture kinds share before calling out; a failure message or empty.
[[nodiscard]] WideText CheckPictureRoute(const EngineRoute& route, bool hasGroup, const ProviderGroup& group,
                                         const std::string& apiKey);
