#pragma once
#include <cstdint>

#include "relay/relay_connection.h"
#include "util/containers.h"
#include "util/wide_text.h"

// One text request (command 4) as the creation steps and the editing tools send it.
struct TextRequest {
    WideText prompt;
    WideText systemPrompt;
    TextArray earlierUserMessages;
    TextArray earlierAnswers;
    // The model as the model box shows it; its first parenthesised note is not part of the name.
    WideText modelText;
    int32_t modelIndex = 0;
};

// Sends the request and waits, processing window messages. An empty answer comes with the reason
// in `message`, the model's name in 《》 in front of a non-empty one.
WideText RequestText(RelayConnection& connection, int64_t clientId, const TextRequest& request,
                     WideText& message);
