// The title step: a new main title (or five) from the current one or from the reference document,
// and the title history behind MainTitleBox's list.
#include "app/main_window.h"
#include "creation/titles.h"
#include "platform/outside_world.h"
#include "platform/system_helpers.h"
#include "util/escapes.h"
#include "util/line_filter.h"
#include "util/text_helpers.h"

// Only the four title buttons start a request; any other sender returns at once. A nonzero mode
// asks for five titles instead of one.
void rg_ZhuChuangKouLei::GenerateTitles(ObjectBase* sender, int32_t mode) {
    const rg_KorvaneAnNiu1* button = nullptr;
    for (const rg_KorvaneAnNiu1* titleButton :
         {&ChangeTitleButton, &ShortenTitleButton, &ExpandTitleButton, &TitleFromReferenceButton})
        if (sender == titleButton) button = titleButton;
    if (button == nullptr) return;

    // The request below waits. If the window existed before and is gone afterwards, the method
    // returns without touching any control.
    const bool hadForm = window().exists();
    const bool fromReference = button == &TitleFromReferenceButton;
    const bool titleEmpty = MainTitleBox.GetText().empty();
    // Only the reference button may run with an empty main title; the reference check follows.
    if (titleEmpty && !fromReference) {
        PlayResourceSound(SoundFailure);
        ShowInformation(u"主标题为空的情况下无法" + button->GetText());
        return;
    }
    if (fromReference && ReferenceDocument.empty()) {
        PlayResourceSound(SoundFailure);
        ShowInformation(u"请在参考文档中输入内容，才能基于参考文档生成新标题");
        return;
    }
    const int32_t kind = button->integerTag;
    const WideText action = TitleActionWord(kind);
    // The button's integerTag picks the kind, and an empty action word means that tag names no
    // title action.
    if (action.empty()) return;  // not a title button
    const bool five = mode != 0;
    // The reference goes into the prompt when the topic check is on or the reference button was
    // pressed, and never when it is empty.
    const bool useReference =
        !ReferenceDocument.empty() && (TopicUseReferenceCheck.checked != 0 || fromReference);
    const WideText prompt =
        BuildTitleRequestPrompt(kind, five, CreationTypeBox.GetText(), MainTitleBox.GetText(),
                                useReference ? ReferenceDocument : WideText{});
    TopicPanel.SetText(u"创作主题：" + action + u"中.." + (five ? u"5个" : u""));

    WideText message;
    WideText answer = RequestText(prompt, std::nullopt, {}, {}, message);
    if (hadForm && !window().exists()) return;

    // In single mode only the first non-empty line counts; any extra lines the model sent are
    // dropped.
    if (!five) answer = TakeFirstNonEmptyLine(answer);
    RemoveTitleMarkers(answer);
    // An answer left empty after cleanup shows the connection's message in the panel and a failure
    // box.
    if (answer.empty()) {
        TopicPanel.SetText(u"创作主题：" + message);
        PlayResourceSound(SoundFailure);
        ShowInformation(message, action + u"标题失败");
        return;
    }
    PlayResourceSound(SoundFinished);
    if (!five) {
        TrimAndUnquote(answer);
        // textTag keeps the proposal until TakeProposedTitle uses it when the panel is clicked.
        TopicPanel.textTag = answer;
        TopicPanel.SetText(action + u"的标题：" + answer + u" (点击使用该标题)");
        AddTitleToHistory(answer);
    } else {
        TextArray lines = SplitTitleLines(answer);
        // Backwards, so the answer's first title ends up first in the history.
        for (int i = lines.count() - 1; i >= 0; --i) {
            WideText& line = lines[i];
            TrimAndUnquote(line);
            // Only the answer's first title is offered on the panel; the rest go only into the
            // history.
            if (i == 0) {
                TopicPanel.textTag = line;
                TopicPanel.SetText(action + u"的标题：" + line + u" (更多标题在主标题弹出列表)");
            }
            TrimText(line, 0);
            if (!line.empty()) AddTitleToHistory(line);
        }
    }
    // The title the user had is also recorded, so it stays in the list.
    if (!titleEmpty) AddTitleToHistory(MainTitleBox.GetText());
    // The combo list is rebuilt from the whole history, one title per CRLF-separated line.
    MainTitleBox.SetItemsText(JoinTexts(TitleHistory, u"\r\n", true));
}

// Does nothing when no title is on offer. The tag is cleared after use, so a second click changes
// nothing.
void rg_ZhuChuangKouLei::TakeProposedTitle() {
    if (TopicPanel.textTag.empty()) return;
    MainTitleBox.SelectItemByText(TopicPanel.textTag);
    TopicPanel.textTag.clear();
    TopicPanel.SetText(u"创作标题");
}

void rg_ZhuChuangKouLei::AddTitleToHistory(const WideText& title) {
    ::AddTitleToHistory(TitleHistory, title);
}
