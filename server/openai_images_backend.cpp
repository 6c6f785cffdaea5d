/*
 * Requests one picture from an OpenAI-compatible images endpoint. After the shared usability
 * check, it posts the model, the prompt, n = 1 and a "WxH" size, plus the response format and
 * engine options when configured. It then hands the first entry of "data" to TakeProviderPicture.
 * This call, unlike the chat one, passes job.stopRetries to UpstreamCall.
 */
#include "server/openai_images_backend.h"

#include "server/upstream_http.h"
#include "util/text_codec.h"

using nlohmann::json;

PictureOutcome OpenAiImagesBackend::generate(const PictureJob& job) {
    const std::string label = logLabel(job);
    PictureOutcome outcome;
    outcome.message = unusableReason(label);
    if (!outcome.message.isEmpty()) return outcome;
    json body = {{"model", route_.model},
                 {"prompt", ToUtf8(job.fields.text)},
                 {"n", 1},
                 {"size", pictureSize(job.fields).text('x')}};
    if (!engineOptions_.responseFormat.empty()) body["response_format"] = engineOptions_.responseFormat;
    addEngineOptions(body, job.fields);

    HttpExchange exchange;
    exchange.url = JoinUrl(group_.baseUrl, groupOptions_.imagesPath);
    exchange.headers = JsonRequestHeaders(apiKey_);
    exchange.body = body.dump(-1, ' ', false, json::error_handler_t::replace);

    UpstreamCall call(label, groupOptions_, job.receivedAt, job.stopRetries);
    const UpstreamCall::Reply reply = call.send(std::move(exchange));
    if (!reply.ok) {
        outcome.message = reply.failure;
        return outcome;
    }
    const auto data = reply.json.find("data");
    // A missing, non-array or empty "data" is reported as no picture; only the first element is
    // used.
    if (data == reply.json.end() || !data->is_array() || data->empty()) {
        outcome.message = u"上游服务没有返回图片";
        return outcome;
    }
    return TakeProviderPicture(call, (*data)[0]);
}
