/*
 * Tests the editing-tool helpers: tool names and which tools prefer insertion, the user prompt
 * built from material blocks, the system prompt with its per-tool tails, the fixed ask
 * instruction, the cleaning of model answers and the cutting of tip text. Most checks compare
 * whole strings, so any change to a template's wording, punctuation or line breaks shows up here.
 */
#include "creation/editing_tools.h"

#include <gtest/gtest.h>

#include "util/text_codec.h"

namespace {

const WideText PolishTip = u"改进现有文本的质量，使之更流畅、准确。";

// UTF-8 makes gtest failure messages print the wide text readably.
std::string Utf8(const WideText& text) {
    return ToUtf8(text);
}

}  // namespace

TEST(EditingTools, NamesAndRedButton) {
    // Index i pairs a name with whether EditingToolPrefersInsert(i) holds; only indices 0, 4 and 5
    // (续写, 翻译, 提问) prefer insertion.
    const char16_t* names[] = {u"续写", u"扩写", u"润色", u"改写", u"翻译", u"提问"};
    const bool insert[] = {true, false, false, false, true, true};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(EditingToolName(i), WideText(names[i]));
        EXPECT_EQ(EditingToolPrefersInsert(i), insert[i]) << i;
    }
    // An out-of-range index such as -1 falls back to the first tool's name.
    EXPECT_EQ(EditingToolName(-1), u"续写");
}

// The blocks in their order; empty texts leave theirs out; the article block carries the creation type.
TEST(EditingTools, PromptBlocks) {
    // Only the creation type, article and selection are set, so only the article and selection
    // blocks appear; the article HTML is kept verbatim, "\r\n\t" included.
    EditingMaterial m;
    m.creationType = u"文章";
    m.articleHtml = u"<p>\r\n\t春天来了\r\n</p>";
    m.selection = u"春天来了";
    EXPECT_EQ(BuildEditingPrompt(u"润色", m),
              u"基于您的角色身份，请根据如下素材进行润色：\r\n\r\n{原始文章开始}\r\n<p>\r\n\t春天来了\r\n</"
              u"p>\r\n{原始文"
              u"章结束}\r\n\r\n{被润色内容开始}\r\n春天来了\r\n{被润色内容结束}\r\n\r\n");

    // With all five texts set, the blocks run title, requirements, reference, article, selection,
    // and the selection keeps its surrounding spaces.
    m.mainTitle = u"标题";
    m.requirements = u"要求";
    m.reference = u"参考";
    m.creationType = u"新闻稿";
    m.articleHtml = u"A";
    m.selection = u" 选中 ";
    EXPECT_EQ(BuildEditingPrompt(u"扩写", m),
              u"基于您的角色身份，请根据如下素材进行扩写：\r\n\r\n{主标题开始}\r\n标题\r\n{主标题结束}"
              u"\r\n\r\n{创作要"
              u"求开始}\r\n要求\r\n{创作要求结束}\r\n\r\n{参考文档开始}\r\n参考\r\n{参考文档结束}\r\n\r\n{"
              u"原始新闻稿开"
              u"始}\r\nA\r\n{原始新闻稿结束}\r\n\r\n{被扩写内容开始}\r\n 选中 \r\n{被扩写内容结束}\r\n\r\n");
}

TEST(EditingTools, SystemPromptWrittenOut) {
    // The language argument leaves the polish prompt unchanged: "英语" appears nowhere in the
    // expected text.
    EXPECT_EQ(BuildEditingSystemPrompt(ToolPolish, PolishTip, u"文章", u"英语"),
              u"您是一位专业的创作AI，负责对给定的原始文章中的指定段落（位于{被润色内容开始}和{"
              u"被润色内容结束}之间的内容）进"
              u"行润色，润色就是改进现有文本的质量，使之更流畅、准确。润色要求如下：\r\n1、在润色时充分考虑被"
              u"润色内容在原始文"
              u"章中的上下文关系，确保润色后的全文流畅自然。\r\n2、在润色时，新内容延续被润色内容的行文风格、"
              u"HTML格式和CSS样"
              u"式（当被润色内容没有HTML格式时，新内容请不要添加HTML格式），就好像是一位老师对学生写作的指定"
              u"段落进行纠正和优"
              u"化。\r\n3、润色时不要润色其它无关标题和段落，只需润色指定段落直接返回新内容。");
    const WideText continueTail =
        u"，就好像是一位老师对学生写作的指定段落进行适当补充，所以请在被续写内容的故事情节范围内续写。\r\n3、"
        u"续写时不"
        u"要续写多个标题和段落，只需顺应故事情节返回一段简短的新内容即可。续写返回的内容不要包含被续写内容，"
        u"只需直接返"
        u"回新内容，然后我就可以自己手动将该新内容无缝接续在被续写内容后面。";
    EXPECT_TRUE(BuildEditingSystemPrompt(ToolContinue, u"T", u"文章", {}).endsWith(u"格式）" + continueTail));
}

// The tails' own rules, the creation type and the language; no placeholder survives.
TEST(EditingTools, SystemPromptTails) {
    // holds must occur somewhere in the prompt and endsWith must close it.
    struct Row {
        int32_t tool;
        const char16_t* type;
        const char16_t* language;
        const char16_t* holds;
        const char16_t* endsWith;
    };
    const Row rows[] = {
        {ToolExpand, u"文章", u"", u"进行更多细节和深度补充。3、直接返回新内容", u"3、直接返回新内容"},
        {ToolTranslate, u"文章", u"英语", u"指定段落使用英语翻译出来。",
         u"新内容不允许有\"{XX开始} {XX结束}\"这种标记。"},
        {ToolTranslate, u"文章", u"", u"指定段落使用翻译出来。", u"这种标记。"},
        {ToolRewrite, u"新闻稿", u"", u"给定的原始新闻稿中的指定段落（位于{被改写内容开始}和{被改写内容结束}",
         u"换一种角度重新表述。\r\n3、改写时不要改写其它无关标题和段落，只需改写指定段落直接返回新内容。"},
        {ToolContinue, u"新闻稿", u"", u"被续写内容在原始新闻稿中的上下文关系", u"被续写内容后面。"},
    };
    for (const Row& row : rows) {
        const WideText prompt = BuildEditingSystemPrompt(row.tool, u"提示。", row.type, row.language);
        EXPECT_TRUE(prompt.contains(row.holds)) << Utf8(prompt);
        EXPECT_TRUE(prompt.endsWith(row.endsWith)) << Utf8(prompt);
        // In every tool the tip sits between "就是" and the tool name, and the numbered rules follow
        // it at once.
        EXPECT_TRUE(prompt.contains(u"就是提示。" + EditingToolName(row.tool) + u"要求如下：\r\n1、"));
        // Neither placeholder may be left unreplaced in any tail.
        EXPECT_FALSE(prompt.contains(u"[名称]"));
        EXPECT_FALSE(prompt.contains(u"[原始文章]"));
    }
    // The expand tail ends on "3、直接返回新内容", with no closing "。".
    EXPECT_FALSE(BuildEditingSystemPrompt(ToolExpand, PolishTip, u"文章", {}).endsWith(u"。"));
}

TEST(EditingTools, AskInstructionWrittenOut) {
    EXPECT_EQ(AskInstruction,
              u"在用户提问时，您需要直接和准确做出回答，如果判断做出准确回答需要联网则立刻联网查询后再回答，"
              u"回答的内容"
              u"要精确，不要包含任何'以下'、'如下'、'这是'之类不属于答案的多余内容。比如提问内容是'"
              u"李白的静夜思'，您"
              u"只需要返回这首诗的标题和诗句，诗的前面不要有'这是李白的一首诗'"
              u"之类的介绍语，诗的后面也不要有任何多余"
              u"的话。");
}

// The cleaner keeps only the text between a start marker and its end marker, trims line breaks at
// both ends of that cut and drops anything outside it. It turns each "\r\n", "\n" or "\r" into
// "<br />\r\n" unless an HTML tag touches the break, in which case the break becomes a plain
// "\r\n".
TEST(EditingTools, AnswerCleaning) {
    struct Row {
        const char16_t* answer;
        const char16_t* cleaned;
    };
    const Row rows[] = {
        {u"", u""},
        {u"没有标记", u"没有标记"},
        {u"x开始}y", u"x开始}y"},
        {u"{被扩写内容开始}\r\nNEW\r\n{被扩写内容结束}", u"NEW"},
        {u"{beginning}\nNEW\n{ending}", u"NEW"},
        {u"{begin}\nNEW\n{end}", u"NEW"},
        // The start word is found as written, the end word in any case.
        {u"{begin}\nNEW\n{END}", u"NEW"},
        {u"{BEGIN}NEW{END}", u"{BEGIN}NEW{END}"},
        {u"前言{被润色内容开始}\n一\n二\n{被润色内容结束}后记", u"一<br />\r\n二"},
        // "{" right after the start word: the cut is empty and the answer stays whole.
        {u"{被润色内容开始}{x}{被润色内容结束}", u"{被润色内容开始}{x}{被润色内容结束}"},
        // Markers only: nothing is left.
        {u"{被润色内容开始}\r\n{被润色内容结束}", u""},
        {u"{被润色内容开始}{被润色内容结束}", u"{被润色内容开始}{被润色内容结束}"},
        {u"a\r\nb", u"a<br />\r\nb"},
        {u"a\nb", u"a<br />\r\nb"},
        {u"a\rb", u"a<br />\r\nb"},
        {u"<p>a</p>\r\n<p>b</p>", u"<p>a</p>\r\n<p>b</p>"},
        {u"<p>a</p>\nb", u"<p>a</p>\r\nb"},
        {u"a\n<p>b</p>", u"a\r\n<p>b</p>"},
        {u"a\n\nb", u"a<br />\r\n<br />\r\nb"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CleanEditingAnswer(row.answer), WideText(row.cleaned)) << Utf8(row.answer);
}

// A megabyte of lines and a megabyte of markers come through whole.
TEST(EditingTools, LargeAnswers) {
    WideText lines;
    // Each line has 5 characters and its "\n" grows from 1 to 8 characters as "<br />\r\n", so the
    // result is 7 characters longer per line: 100000 * 7 in total.
    for (int i = 0; i < 100000; ++i) lines += u"第一行字\n";
    const WideText cleaned = CleanEditingAnswer(lines);
    EXPECT_EQ(cleaned.length(), lines.length() + 100000 * 7);
    EXPECT_TRUE(cleaned.endsWith(u"第一行字<br />\r\n"));

    WideText markers;
    // Every start marker here is followed directly by "{", so each cut is empty and the text is
    // returned unchanged.
    for (int i = 0; i < 50000; ++i) markers += u"{开始}{结束}";
    EXPECT_EQ(CleanEditingAnswer(markers), markers);
}

TEST(EditingTools, TipTextIsCutWhenLong) {
    EXPECT_EQ(EditingTipText(u"短"), u"短");
    // A text of exactly EditingTipLimit characters is not cut; one more character cuts it back to
    // the limit and appends "……".
    const WideText exact(EditingTipLimit, u'字');
    EXPECT_EQ(EditingTipText(exact), exact);
    const WideText tip = EditingTipText(exact + u"多");
    EXPECT_EQ(tip, exact + u"……");
    // A surrogate pair across the limit is left out whole.
    WideText pairs(EditingTipLimit - 1, u'字');
    // The emoji's high surrogate falls at index limit - 1, so the cut stops before it, leaving
    // only limit - 1 characters ahead of "……".
    pairs += u"😀😀";
    EXPECT_EQ(EditingTipText(pairs), WideText(EditingTipLimit - 1, u'字') + u"……");
}
