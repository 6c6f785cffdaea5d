/*
 * Assembles the article step's texts from plain values: the outline block, the prompt around
 * title, requirements, options, outline and reference, and the rewriting and removal of the
 * expansion markers in an answer. Nothing here keeps state.
 */
#include "creation/article_generation.h"

#include <algorithm>

#include "article/keyword_lists.h"
#include "util/text_helpers.h"

WideText BuildOutlineText(const std::vector<OutlineRowValue>& rows) {
    WideText text;
    for (const OutlineRowValue& row : rows) {
        if (row.value.empty()) continue;
        if (!text.empty()) text += u"\r\n";
        // A negative level indents by nothing. Example: level 2 with mark "-" and value "x" gives
        // two U+3000, "-", a blank and "x".
        text += WideText(static_cast<size_t>(std::max(row.level, 0)), u'\u3000') + row.kindMark + u" " +
                row.value;
    }
    return text;
}

WideText BuildArticlePrompt(const ArticlePromptParts& p) {
    const WideText& T = p.mainTitle;
    const WideText& K = p.creationType;
    const bool withRequirements = !p.requirements.empty();
    const bool withReference = !p.reference.empty();
    WideText prompt = u"基于您的角色身份，请帮我根据主标题\"" + T + u"\"";
    if (withRequirements) prompt += u"和创作要求";
    // The connective depends on what came before: with requirements the outline follows "以及", else
    // "和".
    if (p.useOutline) prompt += WideText(withRequirements ? u"以及" : u"和") + u"大纲列表";
    if (withReference) prompt += u"还有参考文档";
    prompt += u"，创作一篇" + K + u"，" + K + ArticleInstruction;
    if (withRequirements)
        prompt += u"\r\n\r\n以下是创作要求：\r\n" + Replaced(p.requirements, u"[主标题]", T);
    if (!p.joinedOptions.empty()) prompt += u"\r\n\r\n其它要求：" + p.joinedOptions + u"。";
    if (p.useOutline && !p.outlineText.empty())
        prompt += u"\r\n\r\n以下是大纲列表（请对大纲进行深入和具体的阐述）：\r\n" + p.outlineText;
    if (withReference) prompt += u"\r\n\r\n以下是参考文档（适当参考创作，不要照搬）：\r\n" + p.reference;
    if (p.expansion) prompt += u"\r\n\r\n\r\n\r\n" + ExpansionTask;
    return prompt;
}

void NormalizeExpansionMarkers(WideText& answer) {
    answer.replaceText(u"{继续}", MoreHeadingsMarker);
    answer.replaceText(u"{完成}", ExpansionDoneMarker);
}

WideText RemoveExpansionMarkers(WideText answer) {
    ReplaceKeywordLists(answer, ExpansionMarkerList, WideText(), u"|");
    return answer;
}
