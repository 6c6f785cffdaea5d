// The text requests every creation step and editing tool sends: the system prompt from the AI
// definition boxes, and the model from the model box.
#include "app/main_window.h"
#include "app/option_lists.h"
#include "creation/system_prompt.h"
#include "creation/text_requests.h"

WideText rg_ZhuChuangKouLei::BuildSystemPrompt() {
    AiDefinition definition;
    definition.creationType = CreationTypeBox.GetText();
    definition.role = RoleBox.GetText();
    definition.style = StyleBox.GetText();
    definition.domain = DomainBox.GetText();
    definition.purpose = PurposeBox.GetText();
    definition.interaction = InteractionBox.GetText();
    definition.audienceChecked = AudienceCheck.checked != 0;
    // The boxes are declared in screen order; the prompt numbers the traits in its own order.
    for (const char16_t* trait : AudienceTraitOrder) {
        WideText text;
        for (size_t box = 0; box < AudienceLists.size(); ++box)
            if (WideText(AudienceLists[box].caption) == trait) text = AudienceBoxes[box].GetText();
        definition.traits.push_back(text);
    }
    return ComposeSystemPrompt(definition);
}

WideText rg_ZhuChuangKouLei::RequestText(const WideText& prompt, const std::optional<WideText>& systemPrompt,
                                         const TextArray& earlierUserMessages,
                                         const TextArray& earlierAnswers, WideText& message) {
    TextRequest request;
    request.prompt = prompt;
    request.systemPrompt = systemPrompt ? *systemPrompt : BuildSystemPrompt();
    // Read before the wait: a change of the model box meanwhile does not touch this request.
    request.modelText = ModelBox.GetText();
    request.modelIndex = ModelBox.GetSelectedIndex();
    request.earlierUserMessages = earlierUserMessages;
    request.earlierAnswers = earlierAnswers;
    return ::RequestText(RelayHolder.Connection, InstallationClientId(), request, message);
}
