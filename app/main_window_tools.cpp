// The editing tools: continue, expand, polish, rewrite, translate and ask.
#include <array>

#include "app/main_window.h"
#include "creation/editing_tools.h"
#include "platform/application.h"
#include "platform/system_helpers.h"
#include "util/globals.h"
#include "util/system_hooks.h"
#include "util/text_helpers.h"
#include "windows/input_box.h"

namespace {

constexpr int32_t RedText = 0x0000FF;
constexpr int32_t BlackText = 0x000000;
// Said when the answer held nothing but markers or blanks and the connection gave no reason.
const WideText EmptyAnswerMessage = u"AI返回的内容为空";

// Clears the running flag however the run ends.
class RunningFlag {
public:
    explicit RunningFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~RunningFlag() { flag_ = false; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

private:
    bool& flag_;
};

}  // namespace

int32_t rg_ZhuChuangKouLei::RunEditingTool(ObjectBase* sender, int32_t) {
    const std::array<rg_KorvaneAnNiu1*, 6> tools = {&ContinueButton, &ExpandButton,    &PolishButton,
                                                    &RewriteButton,  &TranslateButton, &AskButton};
    int32_t index = ToolContinue;
    for (size_t i = 0; i < tools.size(); ++i)
        if (sender == tools[i]) index = static_cast<int32_t>(i);
    rg_KorvaneAnNiu1& button = *tools[static_cast<size_t>(index)];
    const WideText name = EditingToolName(index);

    // Any tool busy: the members belong to the run on display and stay as they are.
    if (toolRunning_ || button.GetText() != name) {
        PlayResourceSound(SoundStillRunning);
        return 0;
    }
    const RunningFlag running(toolRunning_);
    ToolIndex = index;
    ToolName = name;
    const bool ask = index == ToolAsk;

    // The text to work on.
    if (ask) {
        ToolSelectionText.clear();
        if (TrimmedCopy(QuestionBox.GetText(), 0).empty()) {
            ShowInformation(u"请输入提问内容！");
            return 0;
        }
    } else {
        // A selection the page could not give counts as none: the user is asked to select.
        ToolSelectionText = ArticleEditor.GetSelectedHtml().value_or(WideText{});
        if (ArticleEditor.SourceSwitchBox.checked == 0 && TrimmedCopy(ToolSelectionText, 0).empty()) {
            // The page may not have reported the selection yet.
            ProcessPendingMessages();
            ToolSelectionText = ArticleEditor.GetSelectedHtml().value_or(WideText{});
        }
        if (TrimmedCopy(ToolSelectionText, 0).empty()) {
            ShowInformation(u"请选择要" + name + u"的一段文字再点击" + name + u"按钮！");
            return 0;
        }
    }

    // The request.
    button.SetText(u"稍等");
    WideText prompt;
    WideText systemPrompt;
    if (ask) {
        prompt = QuestionBox.GetText();
        systemPrompt = AskInstruction;
        // Sent: the box would stay over the tool row and, later, over the result buttons.
        HideQuestionBox();
    } else {
        const WideText creationType = CreationTypeBox.GetText();
        EditingMaterial material;
        material.mainTitle = MainTitleBox.GetText();
        material.requirements = RequirementsBox.GetText();
        if (RequirementsUseReferenceCheck.checked != 0) material.reference = ReferenceDocument;
        material.creationType = creationType;
        // The selection is what the tool works on; an article the page could not give is left out.
        material.articleHtml = ArticleEditor.GetHtml().value_or(WideText{});
        material.selection = ToolSelectionText;
        prompt = BuildEditingPrompt(name, material);
        systemPrompt = BuildEditingSystemPrompt(index, button.GetTip(), creationType, LanguageBox.GetText());
        // The selection must stay as it is until the answer is handled.
        plat::Window(ArticleEditor.window()).enable(false);
    }
    const bool hadForm = window().exists();
    WideText message;
    const WideText answer = RequestText(prompt, systemPrompt, {}, {}, message);
    if (hadForm && !window().exists()) return 0;

    ToolResultText = CleanEditingAnswer(answer);
    button.SetText(name);
    plat::Window(ArticleEditor.window()).enable(true);

    const std::array<rg_KorvaneAnNiu1*, 4> results = {&ResultInsertButton, &ResultOverwriteButton,
                                                      &ResultCopyButton, &ResultDiscardButton};
    if (ToolResultText.empty()) {
        ArticleEditor.SourceView.window().enable(true);
        ArticleEditor.Browser.window().enable(true);
        ArticleEditor.SourceSwitchBox.visualState = StateNormal;
        ArticleEditor.SourceSwitchBox.Redraw();
        for (rg_KorvaneAnNiu1* result : results) result->window().show(false);
        if (message.empty()) message = EmptyAnswerMessage;
        CreationPanel.SetText(u"开始创作：" + message);
        PlayResourceSound(SoundFailure);
        LanguageBox.window().show(false);
        SharedInputBox().ShowModal(message, u"以下是要" + name + u"的内容：\r\n\r\n" + ToolSelectionText,
                                   name + u"失败！");
        return 0;
    }

    const bool insertFirst = EditingToolPrefersInsert(index);
    ResultInsertButton.SetTextColour(insertFirst ? RedText : BlackText);
    ResultOverwriteButton.SetTextColour(insertFirst ? BlackText : RedText);
    if (!ask) {
        ArticleEditor.SourceView.window().enable(false);
        ArticleEditor.Browser.window().enable(false);
        ArticleEditor.SourceSwitchBox.visualState = StateDisabled;
        ArticleEditor.SourceSwitchBox.Redraw();
    }
    for (rg_KorvaneAnNiu1* result : results) {
        result->window().show(true);
        result->window().raiseNoActivate();
    }
    TipBox.ShowAboveControl(window(), EditingTipText(ToolResultText), name + u"结果",
                            ResultInsertButton.window());
    PlayResourceSound(SoundFinished);
    CreationPanel.SetText(u"开始创作");
    // Neither box lies over the row while it shows (a rest during an ask's wait may have shown one).
    LanguageBox.window().show(false);
    HideQuestionBox();
    return 0;
}
