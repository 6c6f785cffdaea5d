#pragma once
#include <array>

#include "util/wide_text.h"

// The fixed option lists of the main window's combo boxes, each one text of "\r\n"-separated
// lines in the order the boxes show them. Their texts go into the prompts.

// KeywordBox: phrases inserted into the creation requirements; item 0 is the main title placeholder.
extern const WideText KeywordList;
// RequirementStyleBox.
extern const WideText RequirementStyleList;
// LanguageBox: target languages of the translation tool.
extern const WideText LanguageList;
// QuestionBox: item 0 is also the box's initial text.
extern const WideText SampleQuestionList;
// CreationTypeBox.
extern const WideText CreationTypeList;
// ModelBox: "name||icon slot"; the item number is the model index the relay maps to a model, so the order is
// fixed.
extern const WideText ModelList;
// RoleBox (definition).
extern const WideText RoleList;
// StyleBox (definition).
extern const WideText StyleList;
// DomainBox (definition).
extern const WideText DomainList;
// PurposeBox (definition).
extern const WideText PurposeList;
// InteractionBox (definition).
extern const WideText InteractionList;
// WordCountBox: item 14 repeats item 6 on purpose.
extern const WideText WordCountList;
// ParagraphsBox.
extern const WideText ParagraphsList;
// SubParagraphsBox.
extern const WideText SubParagraphsList;

// The five definition boxes' captions, in the order RoleList .. InteractionList.
extern const std::array<const char16_t*, 5> DefinitionCaptions;

// The 20 audience boxes in declaration order: caption and list (item 0 "无").
struct AudienceList {
    const char16_t* caption;
    WideText items;
};
extern const std::array<AudienceList, 20> AudienceLists;
