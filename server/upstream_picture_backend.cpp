/*
 * Holds what the upstream picture engines share and turns a provider's result item into picture
 * bytes. The constructor copies the group, or an empty one when none is given, and reads the
 * group's key once. A caller first asks unusableReason before calling out, then builds a body with
 * pictureSize and addEngineOptions. TakeProviderPicture either decodes inline base64 or downloads
 * the address through the caller's UpstreamCall.
 */
#include "server/upstream_picture_backend.h"

#include "server/upstream_http.h"
#include "server/upstream_log.h"
#include "util/text_codec.h"

using nlohmann::json;

// A null group is kept as a default ProviderGroup with hasGroup_ false, so unusableReason still
// reports the engine as unconfigured.
UpstreamPictureBackend::UpstreamPictureBackend(EngineRoute route, const ProviderGroup* group,
                                               UpstreamGroupOptions groupOptions,
                                               UpstreamEngineOptions engineOptions)
    : route_(std::move(route)),
      group_(group ? *group : ProviderGroup{}),
      hasGroup_(group != nullptr),
      groupOptions_(std::move(groupOptions)),
      engineOptions_(std::move(engineOptions)),
      apiKey_(ReadApiKey(group_.apiKeyEnv)) {}

std::string UpstreamPictureBackend::logLabel(const PictureJob& job) const {
    return "engine " + std::to_string(route_.index) + " (" + group_.name + ") request " +
           std::to_string(job.requestId);
}

WideText UpstreamPictureBackend::unusableReason(const std::string& label) const {
    WideText reason;
    if (!hasGroup_ || group_.baseUrl.empty() || route_.model.empty()) {
        reason = u"配图引擎 " + WideText::number(route_.index) + u" 没有配置上游模型或地址";
    } else if (!group_.apiKeyEnv.empty() && apiKey_.empty()) {
        reason = MissingKeyText(group_.apiKeyEnv);
    }
    if (!reason.isEmpty()) UpstreamLog(label + ": not usable: " + ToUtf8(reason));
    return reason;
}

PictureSize UpstreamPictureBackend::pictureSize(const PictureRequestFields& fields) const {
    const PictureSizeRule rule =
        ParsePictureSizeRule(engineOptions_.sizeRule).value_or(DefaultPictureSizeRule(route_.index));
    return PictureSizeFor(rule, fields, engineOptions_.fixedSize);
}

void UpstreamPictureBackend::addEngineOptions(json& body, const PictureRequestFields& fields) const {
    if (!engineOptions_.watermarkField.empty())
        SetBodyField(body, engineOptions_.watermarkField, fields.watermark);
    if (!engineOptions_.styleField.empty())
        SetBodyField(body, engineOptions_.styleField, TongyiStyleName(fields.tongyiStyle));
    // The extra body is merged last, so its JSON merge patch overrides the watermark and style
    // fields, and its null values remove keys.
    body.merge_patch(engineOptions_.extraBody);
}

void SetBodyField(json& body, const std::string& dottedPath, json value) {
    json* node = &body;
    size_t start = 0;
    for (;;) {
        const size_t dot = dottedPath.find('.', start);
        const std::string key =
            dottedPath.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // Any non-object on the way, including the body itself, is replaced by an empty object,
        // losing its old value; e.g. "parameters.watermark" on {"parameters":1} gives
        // {"parameters":{"watermark":...}}.
        if (!node->is_object()) *node = json::object();
        if (dot == std::string::npos) {
            (*node)[key] = std::move(value);
            return;
        }
        node = &(*node)[key];
        start = dot + 1;
    }
}

PictureOutcome TakeProviderPicture(UpstreamCall& call, const json& item) {
    PictureOutcome outcome;
    if (!item.is_object()) {
        outcome.message = u"上游服务没有返回图片";
        return outcome;
    }
    for (const char* key : {"b64_json", "b64_image", "base64"}) {
        // The first of these keys holding a string decides the result: if it is undecodable, the
        // "url" entry is never tried.
        if (!item.contains(key) || !item[key].is_string()) continue;
        ByteBuffer bytes = DecodeBase64(item[key].get<std::string>());
        const std::string extension = SniffPictureExtension(bytes);
        // DecodeBase64 gives empty bytes on malformed text, which sniff as no picture and end up
        // here too.
        if (extension.empty()) {
            outcome.message = u"上游服务返回的图片数据无法识别";
            return outcome;
        }
        outcome.bytes = std::move(bytes);
        outcome.extension = extension;
        return outcome;
    }
    const auto url = item.find("url");
    if (url == item.end() || !url->is_string() || url->get<std::string>().empty()) {
        outcome.message = u"上游服务没有返回图片";
        return outcome;
    }
    UpstreamCall::Download download = call.download(url->get<std::string>());
    if (!download.failure.isEmpty()) {
        // Served from the provider while its address lasts rather than lost.
        if (download.addressUsable) {
            outcome.address = FromUtf8(url->get<std::string>());
        } else {
            outcome.message = download.failure;
        }
        return outcome;
    }
    outcome.bytes = std::move(download.bytes);
    outcome.extension = download.extension;
    return outcome;
}
