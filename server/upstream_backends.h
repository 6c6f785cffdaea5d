#pragma once
#include <string>

#include "server/backend.h"

// Registers the upstream back-end kinds: "openai" for model groups (chat completions),
// "openai-images" and "dashscope" (asynchronous tasks) for picture engines. Their options are read
// from the configuration text. Throws std::runtime_error on bad options.
void AddUpstreamBackendKinds(BackendRegistry& registry, const std::string& configJson);
