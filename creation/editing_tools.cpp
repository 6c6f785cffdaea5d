/*
 * Builds the texts that the article editor's selection tools send, and cleans what comes back.
 * BuildEditingPrompt marks the article and the selection with "{name开始}" and "{name结束}" blocks.
 * BuildEditingSystemPrompt tells the model which block to work on by the same names, so both must
 * be given the same tool. CleanEditingAnswer strips an echoed block, and EditingTipText shortens
 * the result for display; no function keeps state.
 */
#include "creation/editing_tools.h"

#include <array>
#include <string_view>

#include "util/escapes.h"
#include "util/file_basics.h"
#include "util/perl_regex.h"
#include "util/text_helpers.h"

const WideText AskInstruction =
    u"在用户提问时，您需要直接和准确做出回答，如果判断做出准确回答需要联网则立刻联网查询后再回答，回答的内容"
    u"要精确，"
    u"不要包含任何'以下'、'如下'、'这是'之类不属于答案的多余内容。"
    u"比如提问内容是'李白的静夜思'，您只需要返回这首诗的标题和诗句，诗的前面不要有'这是李白的一首诗'"
    u"之类的介绍语，"
    u"诗的后面也不要有任何多余的话。";

namespace {

const WideText SystemPromptHead =
    u"您是一位专业的创作AI，负责对给定的[原始文章]中的指定段落（位于{被[名称]内容开始}和{被[名称]内容结束}"
    u"之间的内"
    u"容）进行[名称]，[名称]就是";
const WideText SystemPromptRules =
    u"[名称]要求如下：\r\n1、在[名称]时充分考虑被[名称]内容在[原始文章]中的上下文关系，确保[名称]"
    u"后的全文流畅自然。"
    u"\r\n2、在[名称]时，新内容延续被[名称]内容的行文风格、HTML格式和CSS样式（当被[名称]"
    u"内容没有HTML格式时，新内容"
    u"请不要添加HTML格式）";
const WideText ContinueTail =
    u"，就好像是一位老师对学生写作的指定段落进行适当补充，所以请在被[名称]内容的故事情节范围内[名称]"
    u"。\r\n3、[名称]"
    u"时不要[名称]多个标题和段落，只需顺应故事情节返回一段简短的新内容即可。[名称]返回的内容不要包含被[名称]"
    u"内容，"
    u"只需直接返回新内容，然后我就可以自己手动将该新内容无缝接续在被[名称]内容后面。";
const WideText ExpandTail =
    u"，就好像是一位老师对学生写作的指定段落进行更多细节和深度补充。3、直接返回新内容";
const WideText PolishTail =
    u"，就好像是一位老师对学生写作的指定段落进行纠正和优化。\r\n3、[名称]时不要[名称]"
    u"其它无关标题和段落，只需[名称]"
    u"指定段落直接返回新内容。";
const WideText RewriteTail =
    u"，就好像是一位老师对学生写作的指定段落换一种角度重新表述。\r\n3、[名称]时不要[名称]"
    u"其它无关标题和段落，只需[名"
    u"称]指定段落直接返回新内容。";
const WideText TranslateTailStart = u"，就好像是一位老师对学生写作的指定段落使用";
const WideText TranslateTailEnd =
    u"翻译出来。\r\n3、[名称]时不要[名称]其它无关标题和段落，只需[名称]"
    u"指定段落直接返回新内容，新内容不允许有\"{XX开"
    u"始} {XX结束}\"这种标记。";

// Block(u"主标题", u"T") gives "{主标题开始}\r\nT\r\n{主标题结束}" followed by a blank line, so blocks stack
// one after another.
WideText Block(const WideText& name, const WideText& text) {
    return u"{" + name + u"开始}\r\n" + text + u"\r\n{" + name + u"结束}\r\n\r\n";
}

}  // namespace

WideText EditingToolName(int32_t index) {
    return PickByIndex<WideText>(index, {u"续写", u"扩写", u"润色", u"改写", u"翻译", u"提问"});
}

// True for continue, translate, ask and any index outside the enum.
bool EditingToolPrefersInsert(int32_t index) {
    return index != ToolExpand && index != ToolPolish && index != ToolRewrite;
}

WideText BuildEditingPrompt(const WideText& toolName, const EditingMaterial& m) {
    WideText prompt = u"基于您的角色身份，请根据如下素材进行" + toolName + u"：\r\n\r\n";
    if (!m.mainTitle.empty()) prompt += Block(u"主标题", m.mainTitle);
    if (!m.requirements.empty()) prompt += Block(u"创作要求", m.requirements);
    if (!m.reference.empty()) prompt += Block(u"参考文档", m.reference);
    prompt += Block(u"原始" + m.creationType, m.articleHtml);
    // The selection's block name, "被" + tool name + "内容", must match the "{被[名称]内容开始}" of the
    // system prompt, which takes its name from EditingToolName(index).
    prompt += Block(u"被" + toolName + u"内容", m.selection);
    return prompt;
}

WideText BuildEditingSystemPrompt(int32_t index, const WideText& tooltip, const WideText& creationType,
                                  const WideText& language) {
    WideText tail;
    switch (index) {
        case ToolExpand:
            tail = ExpandTail;
            break;
        case ToolPolish:
            tail = PolishTail;
            break;
        case ToolRewrite:
            tail = RewriteTail;
            break;
        case ToolTranslate:
            tail = TranslateTailStart + language + TranslateTailEnd;
            break;
        // Continue, ask and any other index share the continue rules.
        default:
            tail = ContinueTail;
            break;
    }
    // The tooltip completes the sentence "[名称]就是" before the rules.
    WideText prompt = SystemPromptHead + tooltip + SystemPromptRules + tail;
    // The article's name first: a tooltip or language holding "[名称]" must not turn into it.
    prompt.replaceText(u"[原始文章]", u"原始" + creationType);
    prompt.replaceText(u"[名称]", EditingToolName(index));
    return prompt;
}

WideText CleanEditingAnswer(const WideText& answer) {
    WideText result = answer;
    if (!result.empty()) {
        static const std::array<std::pair<std::u16string_view, std::u16string_view>, 3> Markers = {{
            {u"开始}", u"结束}"},
            {u"beginning}", u"ending}"},
            {u"begin}", u"end}"},
        }};
        // Only the first pair whose start marker occurs is tried; the break skips the others.
        for (const auto& [start, end] : Markers) {
            if (!result.contains(start)) continue;
            int32_t position = 0;
            const WideText cut = TextBetween(result, WideText(start), WideText(end), position, false, true);
            position = 0;
            // Example: for "{被润色内容开始}\r\n新文\r\n{被润色内容结束}" the cut runs from after "开始}" to before
            // "结束}". The part before its "{" is "\r\n新文\r\n", and trimming leaves "新文".
            WideText beforeBrace = TextBetween(cut, WideText(), u"{", position, true);
            if (!beforeBrace.empty()) {
                TrimText(beforeBrace, 0);
                result = beforeBrace;
            }
            break;
        }
    }
    NormalizeLineBreaks(result, u"\r\n");
    // The lookarounds test without consuming: "a\r\nb" becomes "a<br />\r\nb", while "</p>\r\n<p>"
    // keeps its bare line break.
    static const PerlRegex LineBreakInText(u"(?<!\\>)\\r\\n(?!\\<)");
    return LineBreakInText.replaceAll(
        result, [](const PerlRegex::Match&, std::u16string_view, WideText& out) { out += u"<br />\r\n"; });
}

WideText EditingTipText(const WideText& result) {
    if (result.length() <= EditingTipLimit) return result;
    // Example: if unit 2999 is a high surrogate, the cut moves to 2999 units and the pair goes
    // whole into the omitted part.
    int cut = EditingTipLimit;
    // Never split a surrogate pair.
    if (result[cut - 1] >= 0xD800 && result[cut - 1] < 0xDC00) --cut;
    return result.left(cut) + u"……";
}
