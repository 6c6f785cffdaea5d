/*
 * Runs the title step. GenerateTitles reads the title kind from the pressed button's integerTag
 * and builds the prompt with BuildTitlePrompt, adding the reference document when it is used. It
 * then requests either one title or five, cleans the answer and stores the proposals in
 * TitleHistory, which feeds MainTitleBox's item list. The first proposal is kept in
 * TopicPanel.textTag until TakeProposedTitle moves it into the main title box.
 */
#include "creation/titles.h"

#include "article/article_lines.h"
#include "platform/outside_world.h"
#include "platform/system_helpers.h"
#include "util/escapes.h"
#include "util/line_filter.h"
#include "util/text_helpers.h"

namespace {

// The heading put between the prompt and the reference document.
const WideText ReferenceBlock = u"\r\n\r\n以下是参考文档：\r\n";

void ShowInformation(const WideText& text, const WideText& caption) {
    ShowMessageBox(text, plat::message_box::IconInformation, caption);
}

}  // namespace

WideText TitleActionWord(int32_t kind) {
    // An unknown kind gives an empty word, and GenerateTitles then stops without sending anything.
    switch (kind) {
        case TitleChange:
            return u"改变";
        case TitleShorten:
            return u"缩短";
        case TitleExpand:
            return u"扩展";
        case TitleFromReference:
            return u"生成";
        default:
            return {};
    }
}

WideText BuildTitlePrompt(int32_t kind, const WideText& C, const WideText& D, const WideText& T,
                          const WideText& M) {
    const WideText tail = u"。直接返回新标题即可，不需要书名号，不要有其它表述。";
    // C is the count text, D the reference phrase, T the creation type and M the original title.
    // TitleFromReference is the only kind whose prompt leaves out the original title.
    switch (kind) {
        case TitleChange:
            return u"基于您的角色身份，请帮我根据原标题" + D + u"重新拟定" + C +
                   u"个新标题，以符合接下来要创作的" + T + tail + u"原标题是：" + M;
        case TitleShorten:
            return u"基于您的角色身份，请帮我根据原标题" + D + u"精准缩短为" + C +
                   u"个新标题，不能偏离原标题，以符合接下来要创作的" + T + tail + u"原标题是：" + M;
        case TitleExpand:
            return u"基于您的角色身份，请帮我根据原标题" + D + u"扩展出" + C +
                   u"个更长新标题，以符合接下来要创作的" + T + tail + u"原标题是：" + M;
        case TitleFromReference:
            return u"基于您的角色身份，请帮我根据参考文档拟定" + C + u"个新标题，以符合接下来要创作的" + T +
                   tail;
        default:
            return {};
    }
}

void RemoveTitleMarkers(WideText& answer) {
    // Bold markers with a blank are removed before the bare "**", so their blanks go with them.
    for (const char16_t* marker : {u"** ", u" **", u"**", u"标题：", u"标题:"})
        answer.replaceText(marker, u"");
}

TextArray SplitTitleLines(WideText answer) {
    TypesetArticleLines(answer);
    TextArray lines;
    SplitTextAtAnyChar(answer, lines, u"\r\n", true, true);
    return lines;
}

// Follows the same front-first, no-duplicates rule as the requirements history, but leaves line
// breaks as they are.
void AddTitleToHistory(TextArray& history, const WideText& title) {
    for (int i = history.count() - 1; i >= 0; --i) {
        if (history[i] != title) continue;
        if (i == 0) return;
        history.removeAt(i);
    }
    history.insert(history.begin(), title);
}

void GenerateTitles(CreationControls& c, const rg_KorvaneAnNiu1& sender, int32_t mode) {
    const bool hadForm = c.form.exists();
    // The reference button is recognised by identity, and it alone may run with an empty main
    // title.
    const bool fromReference = &sender == &c.TitleFromReferenceButton;
    const bool titleEmpty = c.MainTitleBox.GetText().empty();
    if (titleEmpty && !fromReference) {
        PlayResourceSound(SoundFailure);
        ShowInformation(u"主标题为空的情况下无法" + sender.GetText(), InformationCaption);
        return;
    }
    if (fromReference && c.ReferenceDocument.empty()) {
        PlayResourceSound(SoundFailure);
        ShowInformation(u"请在参考文档中输入内容，才能基于参考文档生成新标题", InformationCaption);
        return;
    }
    const int32_t kind = sender.integerTag;
    const WideText action = TitleActionWord(kind);
    if (action.empty()) return;  // not a title button
    // Any non-zero mode asks for five titles; zero asks for one.
    const bool five = mode != 0;
    const bool useReference =
        !c.ReferenceDocument.empty() && (c.TopicUseReferenceCheck.checked != 0 || fromReference);
    WideText prompt = BuildTitlePrompt(kind, five ? u"5" : u"一", useReference ? u"和参考文档" : u"",
                                       c.CreationTypeBox.GetText(), c.MainTitleBox.GetText());
    c.TopicPanel.SetText(u"创作主题：" + action + u"中.." + (five ? u"5个" : u""));
    // The reference text goes at the very end of the prompt, after the original title.
    if (useReference) prompt += ReferenceBlock + c.ReferenceDocument;

    WideText message;
    WideText answer = RequestText(c, prompt, std::nullopt, {}, {}, message);
    if (hadForm && !c.form.exists()) return;

    // In single mode only the first non-empty line is kept, before the markers are removed.
    if (!five) answer = TakeFirstNonEmptyLine(answer);
    RemoveTitleMarkers(answer);
    // The emptiness check comes after marker removal, so an answer made only of markers counts as
    // a failure.
    if (answer.empty()) {
        c.TopicPanel.SetText(u"创作主题：" + message);
        PlayResourceSound(SoundFailure);
        ShowInformation(message, action + u"标题失败");
        return;
    }
    PlayResourceSound(SoundFinished);
    if (!five) {
        TrimAndUnquote(answer);
        // textTag holds the proposal that TakeProposedTitle applies when the panel is clicked.
        c.TopicPanel.textTag = answer;
        c.TopicPanel.SetText(action + u"的标题：" + answer + u" (点击使用该标题)");
        AddTitleToHistory(c.TitleHistory, answer);
    } else {
        TextArray lines = SplitTitleLines(answer);
        // Backwards, so the answer's first title ends up first in the history.
        for (int i = lines.count() - 1; i >= 0; --i) {
            WideText& line = lines[i];
            TrimAndUnquote(line);
            if (i == 0) {
                c.TopicPanel.textTag = line;
                c.TopicPanel.SetText(action + u"的标题：" + line + u" (更多标题在主标题弹出列表)");
            }
            TrimText(line, 0);
            // Lines left empty after trimming do not enter the history.
            if (!line.empty()) AddTitleToHistory(c.TitleHistory, line);
        }
    }
    // The current main title is moved to the front after the proposals, so it stays the first item
    // of the list.
    if (!titleEmpty) AddTitleToHistory(c.TitleHistory, c.MainTitleBox.GetText());
    c.MainTitleBox.SetItemsText(JoinTexts(c.TitleHistory, u"\r\n", true));
}

void TakeProposedTitle(CreationControls& c) {
    // An empty tag means there is no pending proposal. The tag is cleared after use, so a second
    // click does nothing.
    if (c.TopicPanel.textTag.empty()) return;
    c.MainTitleBox.SelectItemByText(c.TopicPanel.textTag);
    c.TopicPanel.textTag.clear();
    c.TopicPanel.SetText(u"创作标题");
}
