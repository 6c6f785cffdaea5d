/*
 * Runs the creation-requirements step. GenerateRequirements checks that the step is idle and the
 * title is set, then builds the prompt with BuildRequirementsPrompt and sends it through
 * RequestText. It cleans the answer, moves it to the front of RequirementsHistory and refills
 * RequirementsBox from that history. The button caption doubles as the running flag, so it is set
 * to the busy text before the request and restored before any early return that follows.
 */
#include "creation/requirements.h"

#include "platform/outside_world.h"
#include "platform/system_helpers.h"
#include "util/file_basics.h"
#include "util/text_helpers.h"

WideText RequirementStyleText(int32_t selectedIndex) {
    return PickByIndex<WideText>(selectedIndex, {u"", u"简要精确", u"具有详细步骤"});
}

WideText BuildRequirementsPrompt(const WideText& M, const WideText& S, const WideText& T, const WideText& R) {
    WideText prompt =
        u"基于您的角色身份，请帮我根据主标题\"" + M + u"\"" + (R.empty() ? u"" : u"和参考文档") +
        u"生成一段" + S +
        u"的创作要求（也就是创作指令），后续我将发送这段创作指令和标题给你，以便进一步创作大纲或直接"
        u"创作" +
        T + u"。现在请直接返回简要精确的创作指令，谢谢。" +
        u"\r\n\r\n注意，创作指令不需要篇幅、字数等的限制提示，并且绝对不能返回任何与创作指令无关的说明、"
        u"提示、好的之类的话语。";
    if (!R.empty()) prompt += u"\r\n\r\n以下是参考文档：\r\n" + R;
    return prompt;
}

void CleanRequirementsAnswer(WideText& answer) {
    // Longer markers come before their shorter forms. "** " and " **" go before "**" so the blank
    // beside a bold marker is removed with it, and "创作指令：" goes before "指令：" so the whole label
    // disappears.
    for (const char16_t* marker : {u"创作指令：", u"指令文本：", u"指令：", u"** ", u" **", u"**"})
        answer.replaceText(marker, u"");
    TrimText(answer, 0);
}

void AddRequirementToHistory(TextArray& history, WideText& text) {
    // CRLF is replaced first so it becomes one escaped break, not two; then the lone LF and CR are
    // replaced.
    text.replaceText(u"\r\n", u"\\n");
    text.replaceText(u"\n", u"\\n");
    text.replaceText(u"\r", u"\\n");
    // Copies after the front are removed, scanning from the end so the removals do not shift
    // indexes still to be visited. If the text is already first, the function returns early and
    // that entry stays where it is without being inserted again.
    for (int i = history.count() - 1; i >= 0; --i) {
        if (history[i] != text) continue;
        if (i == 0) return;
        history.removeAt(i);
    }
    history.insert(history.begin(), text);
}

void UnescapeRequirementLineBreaks(WideText& text) {
    text.replaceText(u"\\n", u"\r\n");
}

void GenerateRequirements(CreationControls& c, int32_t /*mode*/) {
    // While the caption shows the busy text, a request is still running, so a further click only
    // plays a sound.
    if (c.RequirementsButton.GetText() != RequirementsButtonText) {
        PlayResourceSound(SoundStillRunning);
        return;
    }
    if (c.MainTitleBox.GetText().empty()) {
        PlayResourceSound(SoundFailure);
        ShowMessageBox(u"主标题不能为空！", plat::message_box::IconInformation, InformationCaption);
        return;
    }
    const bool hadForm = c.form.exists();
    c.RequirementsButton.SetText(RequirementsButtonBusyText);
    const bool useReference = c.RequirementsUseReferenceCheck.checked != 0 && !c.ReferenceDocument.empty();
    const WideText prompt = BuildRequirementsPrompt(
        c.MainTitleBox.GetText(), RequirementStyleText(c.RequirementStyleBox.GetSelectedIndex()),
        c.CreationTypeBox.GetText(), useReference ? c.ReferenceDocument : WideText{});

    WideText message;
    WideText answer = RequestText(c, prompt, std::nullopt, {}, {}, message);
    c.RequirementsButton.SetText(RequirementsButtonText);
    // The form was destroyed while the request was waiting, so its controls must not be touched.
    if (hadForm && !c.form.exists()) return;
    if (answer.empty()) {
        c.CreationPanel.SetText(u"开始创作：" + message);
        PlayResourceSound(SoundFailure);
        ShowMessageBox(message, plat::message_box::IconInformation, u"生成创作要求失败");
        return;
    }
    c.CreationPanel.SetText(u"开始创作");
    CleanRequirementsAnswer(answer);
    c.RequirementsBox.SelectItemByText(answer);
    AddRequirementToHistory(c.RequirementsHistory, answer);

    rg_KorvaneZuGeKuang1& box = c.RequirementsBox;
    // Redraw is off while the box is cleared and refilled, and one Refresh follows.
    box.RedrawEnabled = 0;
    box.items.clear();
    box.groupNames.clear();
    for (const WideText& entry : c.RequirementsHistory) box.AddItem(entry, {});
    box.RedrawEnabled = 1;
    box.Refresh();
    PlayResourceSound(SoundFinished);
}
