#include "creation/titles.h"

#include "article/article_lines.h"
#include "util/escapes.h"
#include "util/line_filter.h"
#include "util/text_helpers.h"

WideText TitleActionWord(int32_t kind) {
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

WideText BuildTitleRequestPrompt(int32_t kind, bool five, const WideText& creationType,
                                 const WideText& mainTitle, const WideText& reference) {
    const bool useReference = !reference.empty();
    WideText prompt = BuildTitlePrompt(kind, five ? u"5" : u"一", useReference ? u"和参考文档" : u"",
                                       creationType, mainTitle);
    if (useReference) prompt += u"\r\n\r\n以下是参考文档：\r\n" + reference;
    return prompt;
}

void RemoveTitleMarkers(WideText& answer) {
    for (const char16_t* marker : {u"** ", u" **", u"**", u"标题：", u"标题:"})
        answer.replaceText(marker, u"");
}

TextArray SplitTitleLines(WideText answer) {
    TypesetArticleLines(answer);
    TextArray lines;
    SplitTextAtAnyChar(answer, lines, u"\r\n", true, true);
    return lines;
}

void AddTitleToHistory(TextArray& history, const WideText& title) {
    for (int i = history.count() - 1; i >= 0; --i) {
        if (history[i] != title) continue;
        if (i == 0) return;
        history.removeAt(i);
    }
    history.insert(history.begin(), title);
}
