/*
 * Serves scripted text answers. ParseScriptEntries turns the configuration's "script" list into
 * entries, and AddScriptBackendKind wraps them in one shared ScriptTextBackend. Each generate call
 * claims the first unused entry whose match occurs in the prompt. The used flags sit beside the
 * entries under one mutex, so concurrent requests never claim the same entry. When no unused entry
 * fits, the answer comes from OfflineAnswerFor.
 */
#include "server/script_backend.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "server/config_json.h"
#include "server/offline_backend.h"
#include "util/text_codec.h"

ScriptTextBackend::ScriptTextBackend(std::vector<ScriptEntry> entries)
    : entries_(std::move(entries)), used_(entries_.size(), false) {}

AnswerOutcome ScriptTextBackend::generate(const TextJob& job) {
    const ScriptEntry* entry = nullptr;
    {
        // The lock covers only the search and the claim. The entry is marked used before its delay
        // is spent, so a second request arriving meanwhile gets the next matching entry. The
        // pointer stays valid after unlocking because entries_ is never resized after
        // construction.
        std::lock_guard lock(mutex_);
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (used_[i] || !job.fields.prompt.contains(entries_[i].match)) continue;
            used_[i] = true;
            entry = &entries_[i];
            break;
        }
    }
    if (!entry) return {OfflineAnswerFor(job.fields), {}};
    // Sleeping outside the lock keeps one slow entry from holding up the other requests.
    if (entry->delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(entry->delayMs));
    return {entry->answer, entry->message, entry->action};
}

size_t ScriptTextBackend::unusedEntries() const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(std::count(used_.begin(), used_.end(), false));
}

std::vector<ScriptEntry> ParseScriptEntries(const std::string& configJson) {
    std::vector<ScriptEntry> entries;
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(configJson);
    } catch (const nlohmann::json::exception&) {
        return entries;  // the configuration's own parser reports the error
    }
    if (!root.is_object()) return entries;
    const auto list = root.find("script");
    if (list == root.end() || list->is_null()) return entries;
    if (!list->is_array()) throw std::runtime_error("configuration field \"script\" must be a list");
    for (const auto& item : *list) {
        if (!item.is_object()) throw std::runtime_error("every \"script\" entry must be an object");
        std::string match, answer, message, action = "reply";
        int delayMs = 0;
        ReadConfigField(item, "match", match, "script entry field");
        ReadConfigField(item, "answer", answer, "script entry field");
        ReadConfigField(item, "message", message, "script entry field");
        ReadConfigField(item, "delayMs", delayMs, "script entry field");
        ReadConfigField(item, "action", action, "script entry field");
        // A negative delayMs is clamped to 0, so -50 gives no sleep at all.
        ScriptEntry entry{FromUtf8(match), FromUtf8(answer), FromUtf8(message), std::max(delayMs, 0)};
        // Action names are compared exactly. Any other spelling, including a different case such
        // as "Reply", throws and stops the whole parse.
        if (action == "reply") {
            entry.action = ReplyAction::Reply;
        } else if (action == "none") {
            entry.action = ReplyAction::None;
        } else if (action == "close") {
            entry.action = ReplyAction::Close;
        } else if (action == "reset") {
            entry.action = ReplyAction::Reset;
        } else {
            throw std::runtime_error("script entry action \"" + action +
                                     "\" is none of \"reply\", \"none\", \"close\", \"reset\"");
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

void AddScriptBackendKind(BackendRegistry& registry, const std::string& configJson) {
    // The script is built once here and the factory hands out the same pointer. Every group of
    // kind "script" therefore draws from one list, and an entry claimed through one group is gone
    // for all.
    auto script = std::make_shared<ScriptTextBackend>(ParseScriptEntries(configJson));
    registry.addTextKind("script", [script](const ProviderGroup&, const ModelRoute&) { return script; });
}
