/*
 * Makes one picture through an asynchronous task service: the request is submitted as a task, its
 * id is polled at a fixed interval through the same UpstreamCall, and the first result with an
 * address or inline image goes to TakeProviderPicture. Every other exit returns an empty picture
 * whose outcome.message says why.
 */
#include "server/async_task_backend.h"

#include "server/upstream_http.h"
#include "server/upstream_log.h"
#include "util/text_codec.h"

using nlohmann::json;

namespace {

// Joins code and message with one space, e.g. "X" and "y" give "X y"; either one alone comes back
// unchanged, and neither gives an empty text.
std::string TaskFailureText(const json& output) {
    std::string text = output.value("code", "");
    const std::string message = output.value("message", "");
    if (!message.empty()) text = text.empty() ? message : text + " " + message;
    return text;
}

}  // namespace

PictureOutcome AsyncTaskPictureBackend::generate(const PictureJob& job) {
    const std::string label = logLabel(job);
    PictureOutcome outcome;
    outcome.message = unusableReason(label);
    if (!outcome.message.isEmpty()) return outcome;
    json body = {{"model", route_.model},
                 {"input", {{"prompt", ToUtf8(job.fields.text)}}},
                 {"parameters", {{"size", pictureSize(job.fields).text('*')}, {"n", 1}}}};
    addEngineOptions(body, job.fields);

    const std::vector<std::string> headers = JsonRequestHeaders(apiKey_);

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
    // The id is appended to the task path, so an id holding a path, query, fragment, percent or
    // space character is refused rather than sent.
    if (taskId.empty() || taskId.find_first_of("/?#% ") != std::string::npos) {
        outcome.message = u"上游服务没有返回任务编号";
        return outcome;
    }
    // The engine's own poll interval wins over the group's.
    const int64_t interval = engineOptions_.pollIntervalMs.value_or(groupOptions_.pollIntervalMs);
    // Any other status, such as a task still running, loops to the next pause; only the returns
    // below end the loop.
    for (;;) {
        // Pausing first means even the first poll comes one interval after the submit.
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
            // A success with no usable result reports the first result's code and message, when it
            // has any.
            const std::string why = results.is_array() && !results.empty() ? TaskFailureText(results[0]) : "";
            outcome.message = u"上游任务没有生成图片" +
                              (why.empty() ? WideText() : u"：" + FromUtf8(HideUpstreamSecrets(why)));
            return outcome;
        }
        if (status == "FAILED" || status == "CANCELED" || status == "UNKNOWN") {
            const std::string why = TaskFailureText(task);
            // The log gets the raw detail; only the client's text passes through
            // HideUpstreamSecrets.
            UpstreamLog(label + ": task " + status + " " + why);
            outcome.message =
                u"上游任务失败" + (why.empty() ? WideText() : u"：" + FromUtf8(HideUpstreamSecrets(why)));
            return outcome;
        }
    }
}
