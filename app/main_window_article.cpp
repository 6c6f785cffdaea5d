// The article step: the article from the title, the requirements and the outline, in one request
// or, refined, heading by heading until the model says it is done or the user stops it.
#include <vector>

#include "app/main_window.h"
#include "article/answer_to_html.h"
#include "creation/article_generation.h"
#include "platform/outside_world.h"
#include "platform/system_helpers.h"

int32_t rg_ZhuChuangKouLei::GenerateArticle(ObjectBase* sender, int32_t /*mode*/) {
    if (sender != &ArticleButton) return 0;
    rg_KorvaneAnNiu1& button = ArticleButton;
    const WideText K = CreationTypeBox.GetText();
    const WideText idleCaption = u"生成" + K;
    if (button.GetText() != idleCaption) {
        if (ExpansionRunning == 1) {
            button.SetText(ArticleStoppingText);
            ExpansionStopRequested = 1;
        } else {
            PlayResourceSound(SoundStillRunning);
        }
        return 0;
    }
    const WideText T = MainTitleBox.GetText();
    if (T.empty()) {
        PlayResourceSound(SoundFailure);
        ShowInformation(u"主标题不能为空！");
        return 0;
    }
    button.SetText(u"生成" + K + u"中..");

    ArticlePromptParts parts;
    parts.mainTitle = T;
    parts.creationType = K;
    parts.requirements = RequirementsBox.GetText();
    parts.joinedOptions = JoinArticleRequirements();
    parts.useOutline = OutlineValueBoxes.count() > 0 && UseOutlineCheck.checked != 0;
    if (RequirementsUseReferenceCheck.checked != 0) parts.reference = ReferenceDocument;
    ExpansionRunning = RefineExpansionCheck.checked != 0 && parts.useOutline ? 1 : 0;
    parts.expansion = ExpansionRunning == 1;
    if (parts.useOutline) {
        std::vector<OutlineRowValue> rows;
        for (int i = 0; i < OutlineValueBoxes.count(); ++i) {
            const rg_KorvaneZuGeKuang1& box = *OutlineValueBoxes.get(i);
            rows.push_back({box.integerTag, box.textTag, box.GetText()});
        }
        parts.outlineText = BuildOutlineText(rows);
    }
    const WideText prompt = BuildArticlePrompt(parts);

    const bool hadForm = window().exists();
    const auto formGone = [&] { return hadForm && !window().exists(); };
    TextArray earlierPrompts;
    TextArray earlierAnswers;
    WideText message;
    WideText answer = RequestText(prompt, std::nullopt, earlierPrompts, earlierAnswers, message);
    if (formGone()) {
        ExpansionRunning = 0;
        return 0;
    }
    // The first answer goes into the conversation as received.
    earlierPrompts.push_back(prompt);
    earlierAnswers.push_back(answer);
    button.SetText(idleCaption);
    if (answer.empty()) {
        CreationPanel.SetText(u"开始创作：" + message);
        PlayResourceSound(SoundFailure);
        ShowInformation(message, u"生成" + K + u"失败");
        ExpansionRunning = 0;
        return 0;
    }
    // The view switches once the answer is in the page: keys typed meanwhile stay in the outline the
    // user still sees, those after go on in the article.
    const auto showTheArticle = [this] {
        plat::Window(ArticleEditor.window()).show(true);
        OutlineScrollBox.window().show(false);
    };

    const int32_t typeset = TypesetRadioGroup.GetSelectedIndex();
    const int32_t wrap = ModelBox.GetSelectedIndex() == 0 ? 1 : 0;
    const auto toHtml = [&](WideText text) {
        ConvertAnswerToHtml(text, typeset, wrap);
        return text;
    };
    if (ExpansionRunning != 1) {
        ViewRawAnswerButton.textTag = answer;
        ArticleEditor.SetHtml(toHtml(answer));
        showTheArticle();
    } else {
        // A stop clicked during the first request is dropped here.
        ExpansionStopRequested = 0;
        NormalizeExpansionMarkers(answer);
        WideText raw = RemoveExpansionMarkers(answer);
        ArticleEditor.SetHtml(toHtml(raw));
        showTheArticle();
        ViewRawAnswerButton.textTag = raw;
        int round = 0;
        // No limit but the stop: the model decides when the outline is done.
        while (answer.contains(MoreHeadingsMarker) && ExpansionStopRequested != 1) {
            ++round;
            button.SetText(u"扩写第 " + WideText::number(round) + u" 次");
            answer = RequestText(ContinuePrompt, std::nullopt, earlierPrompts, earlierAnswers, message);
            if (formGone()) {
                ExpansionRunning = 0;
                return 0;
            }
            NormalizeExpansionMarkers(answer);
            earlierPrompts.push_back(ContinuePrompt);
            earlierAnswers.push_back(answer);
            if (answer.empty()) {
                CreationPanel.SetText(u"开始创作：" + message);
                PlayResourceSound(SoundFailure);
                ShowInformation(message, K + u"扩写大纲失败");
                break;
            }
            const WideText part = RemoveExpansionMarkers(answer);
            raw = raw.empty() ? part : raw + u"\r\n\r\n" + part;
            // Added to the article as the page holds it now: what the user typed since the last
            // round stays, and so do the caret and the scroll.
            (void)ArticleEditor.AppendHtml(toHtml(part));
            ViewRawAnswerButton.textTag = raw;
        }
        button.SetText(idleCaption);
    }
    PlayResourceSound(SoundFinished);
    CreationPanel.SetText(u"开始创作");
    ExpansionRunning = 0;
    return 0;
}
