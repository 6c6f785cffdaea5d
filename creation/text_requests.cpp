#include "creation/text_requests.h"

#include "creation/system_prompt.h"
#include "relay/relay_frame.h"
#include "relay/request_fields.h"
#include "util/escapes.h"

WideText BuildSystemPrompt(const CreationControls& c) {
    AiDefinition definition;
    definition.creationType = c.CreationTypeBox.GetText();
    definition.role = c.RoleBox.GetText();
    definition.style = c.StyleBox.GetText();
    definition.domain = c.DomainBox.GetText();
    definition.purpose = c.PurposeBox.GetText();
    definition.interaction = c.InteractionBox.GetText();
    definition.audienceChecked = c.AudienceCheck.checked != 0;
    for (const rg_KorvaneZuGeKuang1* box : c.audienceBoxesInPromptOrder)
        definition.traits.push_back(box ? box->GetText() : WideText{});
    return ComposeSystemPrompt(definition);
}

WideText RequestText(CreationControls& c, const WideText& prompt, const std::optional<WideText>& systemPrompt,
                     const TextArray& earlierUserMessages, const TextArray& earlierAnswers,
                     WideText& message) {
    TextRequestFields fields;
    fields.systemPrompt = systemPrompt ? *systemPrompt : BuildSystemPrompt(c);
    // Read before the wait: a change of the model box meanwhile does not touch this request.
    WideText modelName = c.ModelBox.GetText();
    RemoveFirstParenthesized(modelName);
    fields.prompt = prompt;
    fields.earlierUserMessages = earlierUserMessages;
    fields.earlierAnswers = earlierAnswers;
    fields.modelIndex = c.ModelBox.GetSelectedIndex();
    const ByteBuffer payload = fields.toPayload();

    WideText answer;
    message.clear();
    c.connection.SendRequest(RelayTextCommand, c.clientId, &payload, RelayReplyText, {}, answer, message);
    if (answer.empty() && !message.empty()) message = u"《" + modelName + u"》" + message;
    return answer;
}
