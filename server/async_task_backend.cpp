#include "server/async_task_backend.h"

#include "server/openai_images_backend.h"
#include "server/picture_size.h"
#include "server/upstream_http.h"
#include "server/upstream_log.h"
#include "util/text_codec.h"

using nlohmann::json;

namespace {

std::string TaskFailureText(const json& output) {
    std::string text = output.value("code", "");
    const std::string message = output.value("message", "");
    if (!message.empty()) text = text.empty() ? message : text + " " + message;
    return text;
}

}  // namespace

AsyncTaskPictureBackend::AsyncTaskPictureBackend(EngineRoute route, const ProviderGroup* group,
                                                 UpstreamGroupOptions groupOptions,
                                                 UpstreamEngineOptions engineOptions)
    : route_(std::move(route)),
      group_(group ? *group : ProviderGroup{}),
      hasGroup_(group != nullptr),
      groupOptions_(std::move(groupOptions)),
      engineOptions_(std::move(engineOptions)),
      apiKey_(ReadApiKey(group_.apiKeyEnv)) {}

PictureOutcome AsyncTaskPictureBackend::generate(const PictureJob& job) {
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
    json body = {
        {"model", route_.model},
        {"input", {{"prompt", ToUtf8(job.fields.text)}}},
        {"parameters",
         {{"size", PictureSizeFor(rule, job.fields, engineOptions_.fixedSize).text('*')}, {"n", 1}}}};
    if (!engineOptions_.watermarkField.empty())
        SetBodyField(body, engineOptions_.watermarkField, job.fields.watermark);
    if (!engineOptions_.styleField.empty())
        SetBodyField(body, engineOptions_.styleField, TongyiStyleName(job.fields.tongyiStyle));
    body.merge_patch(engineOptions_.extraBody);

    std::vector<std::string> headers = {"Content-Type: application/json", "Accept: application/json"};
    if (!apiKey_.empty()) headers.push_back("Authorization: Bearer " + apiKey_);

    HttpExchange submit;
    submit.url = JoinUrl(group_.baseUrl, groupOptions_.submitPath);
    submit.headers = headers;
    submit.headers.push_back("X-DashScope-Async: enable");
    submit.body = body.dump(-1, ' ', false, json::error_handler_t::replace);

    UpstreamCall call(label, groupOptions_, job.receivedAt, job.stopRetries);
    const UpstreamCall::Reply submitted = call.send(std::move(submit));
    if (!submitted.ok) {
        outcome.message = submitted.failure;
        return outcome;
    }
    const json output = submitted.json.value("output", json::object());
    const std::string taskId = output.is_object() ? output.value("task_id", "") : "";
    if (taskId.empty() || taskId.find_first_of("/?#% ") != std::string::npos) {
        outcome.message = u"上游服务没有返回任务编号";
        return outcome;
    }
    const int64_t interval = engineOptions_.pollIntervalMs.value_or(groupOptions_.pollIntervalMs);
    for (;;) {
        if (!call.pause(interval)) {
            outcome.message = call.expiredText();
            return outcome;
        }
        HttpExchange poll;
        poll.method = "GET";
        poll.url = JoinUrl(group_.baseUrl, groupOptions_.taskPath + taskId);
        poll.headers = headers;
        const UpstreamCall::Reply state = call.send(poll);
        if (!state.ok) {
            outcome.message = state.failure;
            return outcome;
        }
        const json task = state.json.value("output", json::object());
        const std::string status = task.is_object() ? task.value("task_status", "") : "";
        if (status == "SUCCEEDED") {
            const json results = task.value("results", json::array());
            for (const auto& item : results) {
                if (item.is_object() && (item.contains("url") || item.contains("b64_image"))) {
                    return TakeProviderPicture(call, item);
                }
            }
            const std::string why = results.is_array() && !results.empty() ? TaskFailureText(results[0]) : "";
            outcome.message = u"上游任务没有生成图片" +
                              (why.empty() ? WideText() : u"：" + FromUtf8(HideUpstreamSecrets(why)));
            return outcome;
        }
        if (status == "FAILED" || status == "CANCELED" || status == "UNKNOWN") {
            const std::string why = TaskFailureText(task);
            UpstreamLog(label + ": task " + status + " " + why);
            outcome.message =
                u"上游任务失败" + (why.empty() ? WideText() : u"：" + FromUtf8(HideUpstreamSecrets(why)));
            return outcome;
        }
    }
}
