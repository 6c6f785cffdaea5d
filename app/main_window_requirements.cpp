// The creation-requirements step: the instruction the later steps send with the title, and the
// requirement history behind RequirementsBox's list.
#include "app/main_window.h"
#include "creation/requirements.h"
#include "platform/outside_world.h"
#include "platform/system_helpers.h"

// Any button text other than the idle one means a request is still out, so a second click only
// sounds and returns; the text is set back right after RequestText returns, which is what lets the
// next click through.
void rg_ZhuChuangKouLei::GenerateRequirements(ObjectBase* /*sender*/, int32_t /*mode*/) {
    if (RequirementsButton.GetText() != RequirementsButtonText) {
        PlayResourceSound(SoundStillRunning);
        return;
    }
    if (MainTitleBox.GetText().empty()) {
        PlayResourceSound(SoundFailure);
        ShowInformation(u"主标题不能为空！");
        return;
    }
    // Taken before the request so that a window closed during the blocking RequestText can be told
    // apart afterwards; then nothing on it is touched, not even the sounds.
    const bool hadForm = window().exists();
    RequirementsButton.SetText(RequirementsButtonBusyText);
    const bool useReference = RequirementsUseReferenceCheck.checked != 0 && !ReferenceDocument.empty();
    const WideText prompt = BuildRequirementsPrompt(
        MainTitleBox.GetText(), RequirementStyleText(RequirementStyleBox.GetSelectedIndex()),
        CreationTypeBox.GetText(), useReference ? ReferenceDocument : WideText{});

    WideText message;
    WideText answer = RequestText(prompt, std::nullopt, {}, {}, message);
    RequirementsButton.SetText(RequirementsButtonText);
    if (hadForm && !window().exists()) return;
    if (answer.empty()) {
        CreationPanel.SetText(u"开始创作：" + message);
        PlayResourceSound(SoundFailure);
        ShowMessageBox(message, plat::message_box::IconInformation, u"生成创作要求失败");
        return;
    }
    CreationPanel.SetText(u"开始创作");
    CleanRequirementsAnswer(answer);
    RequirementsBox.SelectItemByText(answer);
    AddRequirementToHistory(answer);

    // Redrawing is turned off while the list is cleared and refilled from the whole history, so
    // the box draws once, at Refresh, with the new answer already in RequirementsHistory.
    rg_KorvaneZuGeKuang1& box = RequirementsBox;
    box.RedrawEnabled = 0;
    box.items.clear();
    box.groupNames.clear();
    for (const WideText& entry : RequirementsHistory) box.AddItem(entry, {});
    box.RedrawEnabled = 1;
    box.Refresh();
    PlayResourceSound(SoundFinished);
}

void rg_ZhuChuangKouLei::AddRequirementToHistory(WideText& text) {
    ::AddRequirementToHistory(RequirementsHistory, text);
}
