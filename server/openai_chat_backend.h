#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "server/backend.h"
#include "server/upstream_config.h"

// Text through an OpenAI-compatible chat-completions endpoint: the system prompt, the earlier user
// messages and answers in pairs, then the prompt.
class OpenAiChatBackend : public TextBackend {
public:
    OpenAiChatBackend(ProviderGroup group, UpstreamGroupOptions groupOptions, ModelRoute route,
                      UpstreamModelOptions modelOptions);
    [[nodiscard]] AnswerOutcome generate(const TextJob& job) override;

    [[nodiscard]] static nlohmann::json BuildMessages(const TextRequestFields& fields);
    // The answer text of a chat-completions body; the reasoning goes in front inside
    // "<think>" tags when it is kept, and is removed (also from the text) when it is not.
    [[nodiscard]] static std::string AnswerText(const nlohmann::json& body, bool keepReasoning);

private:
    ProviderGroup group_;
    UpstreamGroupOptions groupOptions_;
    ModelRoute route_;
    UpstreamModelOptions modelOptions_;
    std::string apiKey_;
};
