/*
 * Sends text jobs to an OpenAI-compatible chat-completions endpoint without streaming and turns
 * the reply into answer text. generate first checks the route and the key. It then builds the body
 * from BuildMessages plus the model's extra-body patch and posts it through UpstreamCall.
 * AnswerText extracts the answer, either stripping a leading think block or placing the reasoning
 * field in front of the content. An empty or unparseable reply becomes a failure message instead
 * of an answer.
 */
#include "server/openai_chat_backend.h"

#include "server/upstream_http.h"
#include "server/upstream_log.h"
#include "util/text_codec.h"

using nlohmann::json;

namespace {

json Message(const char* role, const WideText& text) {
    return {{"role", role}, {"content", ToUtf8(text)}};
}

// Content may be a plain string or an array of parts. Only parts of type "text" whose text is a
// string are concatenated; other parts are skipped, and any other shape gives an empty string.
std::string ContentText(const json& content) {
    if (content.is_string()) return content.get<std::string>();
    std::string text;
    if (content.is_array()) {
        for (const auto& part : content) {
            if (part.is_object() && part.value("type", "") == "text" && part.contains("text") &&
                part["text"].is_string()) {
                text += part["text"].get<std::string>();
            }
        }
    }
    return text;
}

std::string WithoutThinkBlock(std::string text) {
    const size_t start = text.find_first_not_of(" \t\r\n");
    // Only a block at the start, after leading whitespace, is removed, and an unclosed block
    // leaves the text unchanged. For example, "  <think>x</think>\n\nHi" becomes "Hi"; end + 8
    // skips the closing tag.
    if (start == std::string::npos || text.compare(start, 7, "<think>") != 0) return text;
    const size_t end = text.find("</think>", start);
    if (end == std::string::npos) return text;
    text.erase(0, end + 8);
    const size_t rest = text.find_first_not_of(" \t\r\n");
    return rest == std::string::npos ? std::string() : text.substr(rest);
}

}  // namespace

OpenAiChatBackend::OpenAiChatBackend(ProviderGroup group, UpstreamGroupOptions groupOptions, ModelRoute route,
                                     UpstreamModelOptions modelOptions)
    : group_(std::move(group)),
      groupOptions_(std::move(groupOptions)),
      route_(std::move(route)),
      modelOptions_(std::move(modelOptions)),
      apiKey_(ReadApiKey(group_.apiKeyEnv)) {}

json OpenAiChatBackend::BuildMessages(const TextRequestFields& fields) {
    json messages = json::array();
    if (!fields.systemPrompt.isEmpty()) messages.push_back(Message("system", fields.systemPrompt));
    // Earlier user messages and answers are interleaved by index, so user i comes before assistant
    // i; when one list is longer, its extra entries follow alone.
    const size_t turns = std::max(fields.earlierUserMessages.size(), fields.earlierAnswers.size());
    for (size_t i = 0; i < turns; ++i) {
        if (i < fields.earlierUserMessages.size())
            messages.push_back(Message("user", fields.earlierUserMessages[i]));
        if (i < fields.earlierAnswers.size())
            messages.push_back(Message("assistant", fields.earlierAnswers[i]));
    }
    messages.push_back(Message("user", fields.prompt));
    return messages;
}

std::string OpenAiChatBackend::AnswerText(const json& body, bool keepReasoning) {
    const auto choices = body.find("choices");
    if (choices == body.end() || !choices->is_array() || choices->empty() || !(*choices)[0].is_object())
        return {};
    // Only the first choice is read.
    const json& message = (*choices)[0].value("message", json::object());
    if (!message.is_object()) return {};
    std::string content = ContentText(message.value("content", json()));
    if (!keepReasoning) return WithoutThinkBlock(content);
    // reasoning_content is preferred, and reasoning is read only when the former gives no text.
    std::string reasoning = ContentText(message.value("reasoning_content", json()));
    if (reasoning.empty()) reasoning = ContentText(message.value("reasoning", json()));
    // Content that already carries a think tag is returned as it stands, so the reasoning is never
    // added twice.
    if (reasoning.empty() || content.find("<think>") != std::string::npos) return content;
    return "<think>" + reasoning + "</think>\n\n" + content;
}

AnswerOutcome OpenAiChatBackend::generate(const TextJob& job) {
    const std::string label = "model " + std::to_string(route_.index) + " (" + group_.name + ") request " +
                              std::to_string(job.requestId);
    // A missing model or address is reported without any network call.
    if (route_.model.empty() || group_.baseUrl.empty()) {
        UpstreamLog(label + ": no upstream model or address configured");
        return {{}, u"模型 " + WideText::number(route_.index) + u" 没有配置上游模型或地址"};
    }
    // An empty apiKeyEnv means no key is needed; only a named but unset variable is a failure.
    if (!group_.apiKeyEnv.empty() && apiKey_.empty()) {
        UpstreamLog(label + ": the environment variable " + group_.apiKeyEnv +
                    " holding the API key is not set");
        return {{}, MissingKeyText(group_.apiKeyEnv)};
    }
    json body = {{"model", route_.model}, {"messages", BuildMessages(job.fields)}, {"stream", false}};
    // merge_patch lets the model's extra body add or override any field, including model, messages
    // or stream; a null in the patch removes that key.
    body.merge_patch(modelOptions_.extraBody);

    HttpExchange exchange;
    exchange.url = JoinUrl(group_.baseUrl, groupOptions_.chatPath);
    exchange.headers = JsonRequestHeaders(apiKey_);
    // The replace handler substitutes invalid UTF-8 instead of throwing during dump.
    exchange.body = body.dump(-1, ' ', false, json::error_handler_t::replace);

    UpstreamCall call(label, groupOptions_, job.receivedAt);
    const UpstreamCall::Reply reply = call.send(std::move(exchange));
    if (!reply.ok) return {{}, reply.failure};
    const bool keep = modelOptions_.keepReasoning.value_or(groupOptions_.keepReasoning);
    const std::string answer = AnswerText(reply.json, keep);
    // A whitespace-only answer counts as empty. A body with no "choices" at all is reported as
    // unparseable rather than as an empty answer.
    if (answer.find_first_not_of(" \t\r\n") == std::string::npos) {
        if (!reply.json.contains("choices")) return {{}, u"上游服务返回的内容无法解析"};
        return {{}, u"模型返回了空的回答"};
    }
    return {FromUtf8(answer), {}};
}
