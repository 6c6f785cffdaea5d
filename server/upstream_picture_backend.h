#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "server/backend.h"
#include "server/picture_size.h"
#include "server/upstream_config.h"

class UpstreamCall;

// What the upstream picture kinds share: the engine's route and options, the group's key, the
// checks before calling out and the options every provider's request body takes.
class UpstreamPictureBackend : public PictureBackend {
public:
    UpstreamPictureBackend(EngineRoute route, const ProviderGroup* group, UpstreamGroupOptions groupOptions,
                           UpstreamEngineOptions engineOptions);

protected:
    // "engine 5 (group) request 123": how the request's log lines begin.
    [[nodiscard]] std::string logLabel(const PictureJob& job) const;
    // Why the engine cannot be called (also logged under `label`); empty when it can.
    [[nodiscard]] WideText unusableReason(const std::string& label) const;
    // The size the engine's rule gives for the request.
    [[nodiscard]] PictureSize pictureSize(const PictureRequestFields& fields) const;
    // The watermark and style switches where the engine has them, then the configured extra body.
    void addEngineOptions(nlohmann::json& body, const PictureRequestFields& fields) const;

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
