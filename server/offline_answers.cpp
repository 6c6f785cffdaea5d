/*
 * Builds canned answers for text requests without calling any model. Each kind of answer is chosen
 * from markers in the prompt and system prompt and filled with pieces cut out of the prompt. Most
 * answers carry the Mark text; prompt text echoed into an article, an expansion round or an
 * editing result has its braces replaced first. `OfflineAnswerFor` tests the kinds in a fixed
 * order and falls back to a reply stating the prompt's length.
 */
#include "server/offline_backend.h"
#include "util/containers.h"

namespace {

const WideText Mark = OfflineMark;

// The text between the first `start` and the next `end` after it; empty when either is missing.
// An empty end marker takes everything after the start.
WideText Between(const WideText& text, std::u16string_view start, std::u16string_view end) {
    // Example: for text ab[x]cd with start [ and end ], from is 2, begin is 3 and until is 4, so
    // the result is x.
    const int from = text.indexOf(start);
    if (from < 0) return {};
    const int begin = from + static_cast<int>(start.size());
    if (end.empty()) return text.mid(begin);
    const int until = text.indexOf(end, begin);
    if (until < 0) return {};
    return text.mid(begin, until - begin);
}

// Braces would end the workbench's cut of an echoed passage early.
WideText WithoutBraces(WideText text) {
    // Each brace is replaced by its full-width character.
    text.replaceText(u"{", u"｛");
    text.replaceText(u"}", u"｝");
    return text;
}

// Skips blank lines and returns the first line with non-whitespace, trimmed and cut to maxLength;
// a last line counts even without a line end, and text with only blank lines gives an empty
// result.
WideText FirstLine(const WideText& text, int maxLength) {
    WideText line;
    for (char16_t c : text) {
        if (c == u'\r' || c == u'\n') {
            if (!line.trimmed().isEmpty()) break;
            line.clear();
            continue;
        }
        line.push_back(c);
    }
    return line.trimmed().left(maxLength);
}

WideText CreationType(const WideText& prompt) {
    const WideText type = Between(prompt, u"以符合接下来要创作的", u"。");
    // Uses a default type word when the prompt names none.
    return type.isEmpty() ? WideText(u"文章") : type;
}

// Titles: one line for one title, five lines for five.
WideText AnswerTitles(const WideText& prompt) {
    // Either marker selects five lines; any other prompt gets only the first title of the chosen
    // list.
    const bool five = prompt.contains(u"5个新标题") || prompt.contains(u"5个更长新标题");
    WideText base;
    if (prompt.contains(u"根据参考文档拟定")) {
        // The base is the first non-blank line of the reference document, at most 16 characters,
        // or a fixed word when that is empty.
        base = FirstLine(Between(prompt, u"以下是参考文档：\r\n", u""), 16);
        if (base.isEmpty()) base = u"参考文档";
    } else {
        // The original title runs to the blank line before the reference section, or to the end of
        // the prompt when that section is absent.
        base = Between(prompt, u"原标题是：", u"\r\n\r\n以下是参考文档：");
        if (base.isEmpty()) base = Between(prompt, u"原标题是：", u"");
        base = base.trimmed();
    }
    const WideText type = CreationType(prompt);
    TextArray titles;
    if (prompt.contains(u"精准缩短为")) {
        // Keeps half the base but at least four characters; a 10-character base gives 5, and a
        // 6-character one gives 4.
        const WideText shortened = base.left(std::max(4, base.length() / 2));
        titles = {shortened, shortened + u"要点", shortened + u"速览", shortened + u"简述",
                  shortened + u"一览"};
    } else if (prompt.contains(u"扩展出")) {
        titles = {base + u"：从背景、现状到未来的全面解读", base + u"：一篇" + type + u"讲清来龙去脉",
                  base + u"：值得关注的五个关键问题", base + u"：实践者的经验与思考",
                  base + u"：趋势、挑战与应对之道"};
    } else {
        titles = {base + u"的新视角", base + u"，你需要知道的事", base + u"深度解读", base + u"背后的故事",
                  base + u"全面指南"};
    }
    WideText answer;
    const int count = five ? 5 : 1;
    for (int i = 0; i < count; ++i) {
        if (i > 0) answer += u"\n";
        answer += Mark + titles[i];
    }
    return answer;
}

WideText AnswerRequirements(const WideText& prompt) {
    const WideText title = Between(prompt, u"根据主标题\"", u"\"");
    const WideText style = Between(prompt, u"生成一段", u"的创作要求");
    const WideText type = Between(prompt, u"进一步创作大纲或直接创作", u"。");
    WideText answer = Mark + u"这段创作要求由离线中继生成，只用于演示流程。\n";
    answer += u"1. 围绕主标题“" + title + u"”创作一篇" + (type.isEmpty() ? WideText(u"文章") : type) +
              u"，先交代背景，再分析现状，最后给出建议。\n";
    answer += u"2. 使用多个小标题，段落清晰，语言通俗易懂。\n";
    answer += style.isEmpty() ? WideText(u"3. 结合具体事例说明观点。")
                              : u"3. 要求" + style + u"，结合具体事例说明观点。";
    return answer;
}

WideText AnswerOutline(const WideText& prompt) {
    const WideText title = Between(prompt, u"根据主标题\"", u"\"");
    WideText answer = u"# " + title + u"\n";
    answer += u"## 一、" + Mark + u"背景与由来\n";
    answer += u"- 交代话题的来历和当前关注的原因\n";
    answer += u"### 1.1 问题的提出\n";
    answer += u"### 1.2 相关概念\n";
    answer += u"## 二、现状与分析\n";
    answer += u"- 结合事例说明现状\n";
    answer += u"### 2.1 主要表现\n";
    answer += u"### 2.2 原因分析\n";
    answer += u"## 三、对策与展望\n";
    answer += u"### 3.1 可行的做法\n";
    answer += u"### 3.2 未来趋势";
    return answer;
}

// The headings of the outline block that an article prompt carries, in order.
TextArray OutlineHeadings(const WideText& prompt) {
    TextArray headings;
    // The block runs to the first blank line after the outline marker, or to the end of the prompt
    // when there is none.
    WideText block = Between(prompt, u"以下是大纲列表（请对大纲进行深入和具体的阐述）：\r\n", u"\r\n\r\n");
    if (block.isEmpty())
        block = Between(prompt, u"以下是大纲列表（请对大纲进行深入和具体的阐述）：\r\n", u"");
    WideText line;
    auto take = [&] {
        const WideText t = line.trimmed();
        // Blank lines and lines starting with a dash are skipped; the others keep their order.
        if (!t.isEmpty() && !t.startsWith(u"-")) headings.push_back(t);
        line.clear();
    };
    for (char16_t c : block) {
        if (c == u'\r' || c == u'\n') {
            take();
        } else {
            line.push_back(c);
        }
    }
    // Takes the last line, which has no line end after it.
    take();
    return headings;
}

WideText AnswerArticle(const WideText& prompt) {
    const WideText title = Between(prompt, u"根据主标题\"", u"\"");
    WideText type = Between(prompt, u"，创作一篇", u"，");
    if (type.isEmpty()) type = u"文章";
    WideText html = u"```html\n<h2>" + WithoutBraces(title) + u"</h2>\n";
    html += u"<p>" + Mark + u"这是一篇由离线中继生成的示例" + type +
            u"：离线中继不调用任何模型，只为在没有网络时演示完整的创作流程。</p>\n";
    const TextArray headings = OutlineHeadings(prompt);
    for (const auto& heading : headings) {
        html += u"<h3>" + WithoutBraces(heading) + u"</h3>\n";
        html += u"<p>本节围绕“" + WithoutBraces(heading) + u"”展开，内容为离线示例。</p>\n";
    }
    if (headings.empty()) {
        html += u"<p>正文第一段交代背景，第二段分析现状，第三段给出建议。</p>\n";
        html += u"<p>以上内容为离线示例，接入真实模型后将得到真正的正文。</p>\n";
    }
    html += u"```";
    return html;
}

// One heading per round; the round number is the count of earlier answers.
WideText AnswerExpansionRound(const WideText& firstPrompt, int round) {
    const TextArray headings = OutlineHeadings(firstPrompt);
    // With no headings, or past the last one, the round reports that expansion is finished.
    if (headings.empty() || round >= static_cast<int>(headings.size())) {
        return Mark + u"大纲已全部扩写。\n\n{扩写完成}";
    }
    const WideText heading = WithoutBraces(headings[round]);
    WideText answer = u"## " + heading + u"\n\n";
    answer += Mark + u"这是离线中继对“" + heading + u"”的示例扩写，第 " + WideText::number(round + 1) +
              u" 部分，共 " + WideText::number(static_cast<int64_t>(headings.size())) + u" 部分。\n\n";
    // Every round but the last ends with the continue marker; with 3 headings, rounds 0 and 1 ask
    // to continue and round 2 finishes.
    answer += round + 1 < static_cast<int>(headings.size()) ? u"{是否继续}" : u"{扩写完成}";
    return answer;
}

WideText AnswerEditingTool(const TextRequestFields& fields) {
    const WideText& prompt = fields.prompt;
    const WideText tool = Between(prompt, u"请根据如下素材进行", u"：");
    // The selection lies between start and end markers built from the tool's name, each on its own
    // line; the answer repeats both markers around the result, separated by plain newlines.
    const WideText start = u"{被" + tool + u"内容开始}";
    const WideText end = u"{被" + tool + u"内容结束}";
    const WideText selection = WithoutBraces(Between(prompt, start + u"\r\n", u"\r\n" + end));
    WideText result;
    if (tool == u"续写") {
        result = u"【离线续写】接着上文继续写下去：这一段由离线中继生成，只用于演示续写的流程。";
    } else if (tool == u"扩写") {
        result = selection + u"【离线扩写】此处补充了更多细节和信息。";
    } else if (tool == u"翻译") {
        WideText language = Between(fields.systemPrompt, u"指定段落使用", u"翻译出来");
        result = u"【离线翻译·" + language + u"】" + selection;
    } else {
        result = u"【离线" + tool + u"】" + selection;
    }
    return start + u"\n" + result + u"\n" + end;
}

WideText AnswerQuestion(const WideText& question) {
    return Mark + u"离线中继不能联网，也不调用模型。你的提问是：" + question.trimmed() +
           u"。接入真实模型后将在这里得到回答。";
}

}  // namespace

WideText OfflineAnswerFor(const TextRequestFields& fields) {
    const WideText& prompt = fields.prompt;
    // A follow-up with earlier messages continues expanding the first user message; the round is
    // the number of earlier answers, so a follow-up after one answer produces round 1.
    if (prompt == u"继续" && !fields.earlierUserMessages.empty()) {
        return AnswerExpansionRound(fields.earlierUserMessages.front(),
                                    static_cast<int>(fields.earlierAnswers.size()));
    }
    // The checks run in this order, so an editing-tool prompt is recognised before the system
    // prompt or any content marker is tested.
    if (prompt.startsWith(u"基于您的角色身份，请根据如下素材进行")) return AnswerEditingTool(fields);
    if (fields.systemPrompt.startsWith(u"在用户提问时")) return AnswerQuestion(prompt);
    if (prompt.startsWith(u"基于您的角色身份，请帮我根据原标题") ||
        prompt.startsWith(u"基于您的角色身份，请帮我根据参考文档拟定")) {
        return AnswerTitles(prompt);
    }
    if (prompt.contains(u"大纲小标题详细扩写任务")) return AnswerExpansionRound(prompt, 0);
    if (prompt.contains(u"使用HTML代码表示，但不需要<head>头")) return AnswerArticle(prompt);
    if (prompt.contains(u"生成正式创作前的大纲列表")) return AnswerOutline(prompt);
    if (prompt.contains(u"的创作要求（也就是创作指令）")) return AnswerRequirements(prompt);
    return Mark + u"离线中继收到了 " + WideText::number(prompt.length()) +
           u" 个字的请求；接入真实模型后将在这里得到回答。";
}

AnswerOutcome OfflineTextBackend::generate(const TextJob& job) {
    return {OfflineAnswerFor(job.fields), {}};
}
