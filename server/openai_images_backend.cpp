#include "server/openai_images_backend.h"

#include "server/picture_size.h"
#include "server/upstream_http.h"
#include "server/upstream_log.h"
#include "util/text_codec.h"

using nlohmann::json;

void SetBodyField(json& body, const std::string& dottedPath, json value) {
    json* node = &body;
    size_t start = 0;
    for (;;) {
        const size_t dot = dottedPath.find('.', start);
        const std::string key =
            dottedPath.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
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
        if (!item.contains(key) || !item[key].is_string()) continue;
        ByteBuffer bytes = DecodeBase64(item[key].get<std::string>());
        const std::string extension = SniffPictureExtension(bytes);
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

WideText CheckPictureRoute(const EngineRoute& route, bool hasGroup, const ProviderGroup& group,
                           const std::string& apiKey) {
    if (!hasGroup || group.baseUrl.empty() || route.model.empty()) {
        return u"配图引擎 " + WideText::number(route.index) + u" 没有配置上游模型或地址";
    }
    if (!group.apiKeyEnv.empty() && apiKey.empty()) return MissingKeyText(group.apiKeyEnv);
    return {};
}

OpenAiImagesBackend::OpenAiImagesBackend(EngineRoute route, const ProviderGroup* group,
                                         UpstreamGroupOptions groupOptions,
                                         UpstreamEngineOptions engineOptions)
    : route_(std::move(route)),
      group_(group ? *group : ProviderGroup{}),
      hasGroup_(group != nullptr),
      groupOptions_(std::move(groupOptions)),
      engineOptions_(std::move(engineOptions)),
      apiKey_(ReadApiKey(group_.apiKeyEnv)) {}

PictureOutcome OpenAiImagesBackend::generate(const PictureJob& job) {
    const std::string label = "engine " + std::to_string(route_.index) + " (" + group_.name + ") request " +
                              std::to_string(job.requestId);
    PictureOutcome outcome;
    outcome.message = CheckPictureRoute(route_, hasGroup_, group_, apiKey_);
    if (!outcome.message.isEmpty()) {
        UpstreamLog(label + ": not usable: " + ToUtf8(outcome.message));
        return outcome;
    }
    const PictureSizeRule rule =
        ParsePictureSizeRule(engineOptions_.sizeRule).value_or(DefaultPictureSizeRule(route_.index));
    json body = {{"model", route_.model},
                 {"prompt", ToUtf8(job.fields.text)},
                 {"n", 1},
                 {"size", PictureSizeFor(rule, job.fields, engineOptions_.fixedSize).text('x')}};
    if (!engineOptions_.responseFormat.empty()) body["response_format"] = engineOptions_.responseFormat;
    if (!engineOptions_.watermarkField.empty())
        SetBodyField(body, engineOptions_.watermarkField, job.fields.watermark);
    if (!engineOptions_.styleField.empty())
        SetBodyField(body, engineOptions_.styleField, TongyiStyleName(job.fields.tongyiStyle));
    body.merge_patch(engineOptions_.extraBody);

    HttpExchange exchange;
    exchange.url = JoinUrl(group_.baseUrl, groupOptions_.imagesPath);
    exchange.headers = {"Content-Type: application/json", "Accept: application/json"};
    if (!apiKey_.empty()) exchange.headers.push_back("Authorization: Bearer " + apiKey_);
    exchange.body = body.dump(-1, ' ', false, json::error_handler_t::replace);

    UpstreamCall call(label, groupOptions_, job.receivedAt, job.stopRetries);
    const UpstreamCall::Reply reply = call.send(std::move(exchange));
    if (!reply.ok) {
        outcome.message = reply.failure;
        return outcome;
    }
    const auto data = reply.json.find("data");
    if (data == reply.json.end() || !data->is_array() || data->empty()) {
        outcome.message = u"上游服务没有返回图片";
        return outcome;
    }
    return TakeProviderPicture(call, (*data)[0]);
}
