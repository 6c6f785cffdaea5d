/*
 * Turns a TextRequest into relay fields, sends them as the text command with the given client id,
 * and returns the reply text. On failure it returns the reason in message.
 */
#include "creation/text_requests.h"

#include "relay/relay_frame.h"
#include "relay/request_fields.h"
#include "util/escapes.h"

WideText RequestText(RelayConnection& connection, int64_t clientId, const TextRequest& request,
                     WideText& message) {
    TextRequestFields fields;
    fields.systemPrompt = request.systemPrompt;
    WideText modelName = request.modelText;
    // Only the name part of the box text is used, and only to label a failure message.
    RemoveFirstParenthesized(modelName);
    fields.prompt = request.prompt;
    fields.earlierUserMessages = request.earlierUserMessages;
    fields.earlierAnswers = request.earlierAnswers;
    fields.modelIndex = request.modelIndex;
    const ByteBuffer payload = fields.toPayload();

    WideText answer;
    message.clear();
    connection.SendRequest(RelayTextCommand, clientId, &payload, RelayReplyText, {}, answer, message);
    // The model name is added in front only when there is no answer and a reason was given.
    if (answer.empty() && !message.empty()) message = u"《" + modelName + u"》" + message;
    return answer;
}
