/*
 * Collects the main window's controls, relay connection, client id and histories into a
 * CreationControls value, and forwards each creation step to the global function of the same name.
 * Every member builds a fresh value through CreationStepControls right before the call, so each
 * step is handed the controls and histories as they stand at that moment. The members are thin
 * wrappers; the work of each step lies in the global functions they call.
 */
#include "app/main_window.h"
#include "app/option_lists.h"
#include "creation/requirements.h"
#include "creation/system_prompt.h"
#include "creation/titles.h"

// Designated initializers must keep the order in which CreationControls declares its fields, or
// the code does not compile. In the loop below, when AudienceTraitOrder[0] equals the caption of
// AudienceLists[5], prompt slot 0 points at AudienceBoxes[5]. If two captions matched one trait,
// the later box would win. A trait that matches no caption keeps the slot's default value.
CreationControls rg_ZhuChuangKouLei::CreationStepControls() {
    CreationControls c{
        .form = window(),
        .connection = RelayHolder.Connection,
        .clientId = InstallationClientId(),
        .CreationTypeBox = CreationTypeBox,
        .RoleBox = RoleBox,
        .StyleBox = StyleBox,
        .DomainBox = DomainBox,
        .PurposeBox = PurposeBox,
        .InteractionBox = InteractionBox,
        .AudienceCheck = AudienceCheck,
        .ModelBox = ModelBox,
        .MainTitleBox = MainTitleBox,
        .TopicPanel = TopicPanel,
        .TopicUseReferenceCheck = TopicUseReferenceCheck,
        .TitleFromReferenceButton = TitleFromReferenceButton,
        .RequirementsButton = RequirementsButton,
        .RequirementsBox = RequirementsBox,
        .RequirementStyleBox = RequirementStyleBox,
        .RequirementsUseReferenceCheck = RequirementsUseReferenceCheck,
        .CreationPanel = CreationPanel,
        .ReferenceDocument = ReferenceDocument,
        .TitleHistory = TitleHistory,
        .RequirementsHistory = RequirementsHistory,
    };
    // The boxes are declared in screen order; the prompt numbers the traits in its own order.
    for (size_t trait = 0; trait < AudienceTraitOrder.size(); ++trait)
        for (size_t box = 0; box < AudienceLists.size(); ++box)
            if (WideText(AudienceLists[box].caption) == AudienceTraitOrder[trait])
                c.audienceBoxesInPromptOrder[trait] = &AudienceBoxes[box];
    return c;
}

// The leading :: calls the global BuildSystemPrompt rather than this member of the same name,
// which would otherwise recurse. The same holds for every wrapper below.
WideText rg_ZhuChuangKouLei::BuildSystemPrompt() {
    return ::BuildSystemPrompt(CreationStepControls());
}

WideText rg_ZhuChuangKouLei::RequestText(const WideText& prompt, const std::optional<WideText>& systemPrompt,
                                         const TextArray& earlierUserMessages,
                                         const TextArray& earlierAnswers, WideText& message) {
    CreationControls c = CreationStepControls();
    return ::RequestText(c, prompt, systemPrompt, earlierUserMessages, earlierAnswers, message);
}

// Acts only when sender is one of the four title buttons and hands that button on. Any other
// sender does nothing. The right-click dispatcher passes mode 5 here.
void rg_ZhuChuangKouLei::GenerateTitles(ObjectBase* sender, int32_t mode) {
    for (rg_KorvaneAnNiu1* button :
         {&ChangeTitleButton, &ShortenTitleButton, &ExpandTitleButton, &TitleFromReferenceButton}) {
        if (sender != button) continue;
        CreationControls c = CreationStepControls();
        ::GenerateTitles(c, *button, mode);
        return;
    }
}

// The sender is ignored, so any caller gets the same requirements step with the given mode.
void rg_ZhuChuangKouLei::GenerateRequirements(ObjectBase* /*sender*/, int32_t mode) {
    CreationControls c = CreationStepControls();
    ::GenerateRequirements(c, mode);
}

// Passes TitleHistory, the same list every CreationControls carries, so titles added here are
// visible to later steps.
void rg_ZhuChuangKouLei::AddTitleToHistory(const WideText& title) {
    ::AddTitleToHistory(TitleHistory, title);
}

void rg_ZhuChuangKouLei::AddRequirementToHistory(WideText& text) {
    ::AddRequirementToHistory(RequirementsHistory, text);
}

// Takes a fresh snapshot of the controls so the current panel and title box state are used.
void rg_ZhuChuangKouLei::TakeProposedTitle() {
    CreationControls c = CreationStepControls();
    ::TakeProposedTitle(c);
}
