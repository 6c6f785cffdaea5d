#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/backend.h"

// One entry of the text script: used once, by the first request whose prompt contains `match`
// (an empty match takes any prompt).
struct ScriptEntry {
    WideText match;
    WideText answer;
    WideText message;
    int delayMs = 0;
    ReplyAction action = ReplyAction::Reply;
};

// The text back end of kind "script", for tests and demonstrations of the workbench's failure
// paths: its answers, messages, delays, silences, closes and resets come from the configuration's
// "script" list; once the list is used up it answers like the offline back end. Delays are spent
// on the worker that runs the request, never on a network thread.
class ScriptTextBackend : public TextBackend {
public:
    explicit ScriptTextBackend(std::vector<ScriptEntry> entries);
    [[nodiscard]] AnswerOutcome generate(const TextJob& job) override;
    [[nodiscard]] size_t unusedEntries() const;

private:
    mutable std::mutex mutex_;
    std::vector<ScriptEntry> entries_;
    std::vector<bool> used_;
};

// The "script" list of a configuration text; throws std::runtime_error naming a bad entry.
[[nodiscard]] std::vector<ScriptEntry> ParseScriptEntries(const std::string& configJson);
// Registers the kind "script"; every group of that kind shares one script.
void AddScriptBackendKind(BackendRegistry& registry, const std::string& configJson);
