#pragma once
#include <array>
#include <cstdint>
#include <optional>

#include "creation/relay_connection.h"
#include "platform/window.h"
#include "util/containers.h"
#include "util/wide_text.h"
#include "widgets/button.h"
#include "widgets/check_box.h"
#include "widgets/combo_box.h"
#include "widgets/heading_label.h"

// The main window's members that the text requests and the title and requirement steps read
// and change. The main window hands out a fresh set for every call; tests build their own.
struct CreationControls {
    // The main window; a step whose wait ended after it was closed shows and plays nothing.
    plat::Window form;
    RelayConnection& connection;
    int64_t clientId = 0;

    rg_KorvaneZuGeKuang1& CreationTypeBox;
    rg_KorvaneZuGeKuang1& RoleBox;
    rg_KorvaneZuGeKuang1& StyleBox;
    rg_KorvaneZuGeKuang1& DomainBox;
    rg_KorvaneZuGeKuang1& PurposeBox;
    rg_KorvaneZuGeKuang1& InteractionBox;
    rg_KorvaneXuanZhongKuang9& AudienceCheck;
    // In AudienceTraitOrder; a null entry counts as an empty trait.
    std::array<const rg_KorvaneZuGeKuang1*, 20> audienceBoxesInPromptOrder{};
    rg_KorvaneZuGeKuang1& ModelBox;

    rg_KorvaneZuGeKuang1& MainTitleBox;
    rg_KorvaneBiaoQian3& TopicPanel;
    rg_KorvaneXuanZhongKuang9& TopicUseReferenceCheck;
    rg_KorvaneAnNiu1& TitleFromReferenceButton;

    rg_KorvaneAnNiu1& RequirementsButton;
    rg_KorvaneZuGeKuang1& RequirementsBox;
    rg_KorvaneZuGeKuang1& RequirementStyleBox;
    rg_KorvaneXuanZhongKuang9& RequirementsUseReferenceCheck;
    rg_KorvaneBiaoQian3& CreationPanel;

    const WideText& ReferenceDocument;
    TextArray& TitleHistory;
    TextArray& RequirementsHistory;
};

// The system prompt for the current state of the definition controls. Reads only.
[[nodiscard]] WideText BuildSystemPrompt(const CreationControls& controls);

// Asks the chosen model (command 4) and waits, processing window messages. Without a given system
// prompt the built one is sent; a given one, empty included, is sent as given. An empty answer
// comes with the reason in `message`, the model's name in 《》 in front of a non-empty one.
WideText RequestText(CreationControls& controls, const WideText& prompt,
                     const std::optional<WideText>& systemPrompt, const TextArray& earlierUserMessages,
                     const TextArray& earlierAnswers, WideText& message);
