/*
 * Builds the outline prompt, turns the model's answer into marked lines, and reads a marked line
 * back into row fields. ParseOutlineAnswer encodes each kept line as a "{#n#}" heading or a
 * "{-n-}" description, and ReadMarkedLine reverses that encoding. The two marker forms must
 * therefore stay in step.
 */
#include "creation/outline.h"

#include "util/text_helpers.h"

WideText JoinArticleRequirementOptions(const std::vector<ArticleRequirementOption>& options) {
    WideText joined;
    for (const ArticleRequirementOption& option : options) {
        if (option.selectedIndex <= 0) continue;
        if (!joined.empty()) joined += u"；";
        joined += option.caption + option.text;
    }
    return joined;
}

WideText BuildOutlinePrompt(const WideText& T, const WideText& requirements, const WideText& J,
                            const WideText& R) {
    const bool useReference = !R.empty();
    WideText prompt;
    // With requirements, the reference joins as "以及参考文档" and the requirements follow the format
    // instruction; without them, it joins as "和参考文档".
    if (!requirements.empty()) {
        prompt = u"基于您的角色身份，请帮我根据主标题\"" + T + u"\"和创作要求" +
                 (useReference ? u"以及参考文档" : u"") + u"，生成正式创作前的大纲列表。" +
                 OutlineFormatInstruction + u"\r\n\r\n下面是创作要求：\r\n\r\n" + requirements;
    } else {
        prompt = u"基于您的角色身份，请帮我根据主标题\"" + T + u"\"" + (useReference ? u"和参考文档" : u"") +
                 u"生成正式创作前的大纲列表。" + OutlineFormatInstruction;
    }
    if (!J.empty()) prompt += u"\r\n\r\n其它要求：" + J + u"。";
    prompt += u"\r\n\r\n绝对不能返回任何与大纲无关的说明、提示、好的之类的话语。";
    if (useReference) prompt += u"\r\n\r\n以下是参考文档：\r\n" + R;
    return prompt;
}

TextArray ParseOutlineAnswer(WideText answer, const WideText& T, bool allowDescriptions) {
    // Longer markers go first: removing "指令：" before "创作指令：" would leave "创作", and removing "**"
    // before "** " would leave the blank.
    for (const char16_t* marker : {u"创作指令：", u"指令文本：", u"指令：", u"** ", u" **", u"**"})
        answer.replaceText(marker, u"");
    TrimText(answer, 0);
    TextArray lines;
    SplitTextAtAnyChar(answer, lines, u"\r\n", true, true);

    int offset = 0;
    for (int i = 0; i < lines.count(); ++i) {
        const WideText& line = lines[i];
        if (!line.contains(T) && !TrimmedCopy(line, 3).contains(T)) continue;
        // Only the first title line goes. Example: "# 标题" followed by "## 1. 诊断辅助" gives offset
        // -1, so the second line becomes "{#1#}1. 诊断辅助".
        offset = line.startsWith(u"#") ? -1 : 0;
        lines.removeAt(i);
        break;
    }

    TextArray marked;
    int last = 0;
    for (const WideText& line : lines) {
        WideText t = TrimmedCopy(line, 0);
        if (t.startsWith(u"#")) {
            int n = 0;
            while (n < t.length() && t[n] == u'#') ++n;
            t = t.mid(n);
            const int level = n + offset;
            TrimText(t, 0);
            // A dropped heading leaves `last` as it was.
            if (level < 1) continue;
            marked.push_back(u"{#" + WideText::number(level) + u"#}" + t);
            last = level;
        } else {
            if (!allowDescriptions) continue;
            if (t.startsWith(u"-")) t = t.mid(1);
            TrimText(t, 0);
            // A description sits one level below the last kept heading: after "{#2#}", "- 说明"
            // becomes "{-3-}说明". Before any heading it gets level 1.
            marked.push_back(u"{-" + WideText::number(last + 1) + u"-}" + t);
        }
    }
    return marked;
}

OutlineRowFields ReadMarkedLine(const WideText& line) {
    OutlineRowFields row;
    row.text = line;
    int32_t position = 0;
    const WideText heading = TextBetween(line, u"{#", u"#}", position);
    // An empty "{##}" falls through to the description branch.
    if (!heading.empty()) {
        row.text.replaceText(u"{#" + heading + u"#}", u"", 1);
        row.level = heading.toInt();
        return row;
    }
    position = 0;
    const WideText level = TextBetween(line, u"{-", u"-}", position);
    row.text.replaceText(u"{-" + level + u"-}", u"", 1);
    row.kindMark = u"-";
    row.level = level.toInt();
    return row;
}
