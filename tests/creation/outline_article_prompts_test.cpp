// The outline and article steps' texts: prompts, the parse of outline answers, the outline block
// and the expansion markers.
#include <gtest/gtest.h>

#include "creation/article_generation.h"
#include "creation/outline.h"
#include "util/text_codec.h"

namespace {

// These short aliases let each expected string read as a fixed template joined with the parts that
// vary.
const WideText F = OutlineFormatInstruction;
const WideText I = ArticleInstruction;
const WideText E = ExpansionTask;

// The opening sentence names whatever is present: "和创作要求以及参考文档，" for both, "和创作要求，" for
// requirements alone, and "和参考文档" with no comma for the reference alone. Options never change the
// opening. They add "其它要求：…。" after the requirements block, and the reference always comes last,
// after the "绝对不能…" sentence.
TEST(OutlinePrompt, EveryCombinationOfRequirementsOptionsAndReference) {
    const struct {
        const char16_t* requirements;
        const char16_t* options;
        const char16_t* reference;
        WideText expected;
    } cases[] = {
        {u"", u"", u"",
         u"基于您的角色身份，请帮我根据主标题\"春天\"生成正式创作前的大纲列表。" + F +
             u"\r\n\r\n绝对不能返回任何与大纲无关的说明、提示、好的之类的话语。"},
        {u"要求X", u"字数1000字；次级段落2个", u"R",
         u"基于您的角色身份，请帮我根据主标题\"春天\"和创作要求以及参考文档，生成正式创作前的大纲列表。" + F +
             u"\r\n\r\n下面是创作要求：\r\n\r\n要求X\r\n\r\n其它要求：字数1000字；次级段落2个。\r\n\r\n"
             u"绝对不能返回任何与大纲无关的说明、提示、好的之类的话语。\r\n\r\n以下是参考文档：\r\nR"},
        {u"要求X", u"", u"",
         u"基于您的角色身份，请帮我根据主标题\"春天\"和创作要求，生成正式创作前的大纲列表。" + F +
             u"\r\n\r\n下面是创作要求：\r\n\r\n要求X\r\n\r\n绝对不能返回任何与大纲无关的说明、提示、好的之类"
             u"的话语。"},
        {u"", u"段落3段", u"参考\r\n两行",
         u"基于您的角色身份，请帮我根据主标题\"春天\"和参考文档生成正式创作前的大纲列表。" + F +
             u"\r\n\r\n其它要求：段落3段。\r\n\r\n绝对不能返回任何与大纲无关的说明、提示、好的之类的话语。"
             u"\r\n\r\n以下是参考文档：\r\n参考\r\n两行"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildOutlinePrompt(u"春天", c.requirements, c.options, c.reference), c.expected)
            << ToUtf8(WideText(c.requirements));
}

// Only boxes past their first item ("无") count; the order given is kept.
TEST(OutlinePrompt, JoinedArticleRequirementOptions) {
    // The third field is the box's selected index; options at index 0 or -1 are skipped. An empty
    // name leaves the value alone and an empty value leaves the name alone, all joined with "；".
    struct Case {
        std::vector<ArticleRequirementOption> options;
        const char16_t* joined;
    };
    const Case cases[] = {
        {{}, u""},
        {{{u"字数", u"无", 0}, {u"段落", u"3个", -1}}, u""},
        {{{u"字数", u"1000字", 2}}, u"字数1000字"},
        {{{u"字数", u"1000字", 1}, {u"段落", u"无", 0}, {u"次级段落", u"2个", 3}},
         u"字数1000字；次级段落2个"},
        {{{u"", u"x", 1}, {u"段落", u"", 1}}, u"x；段落"},
    };
    for (const Case& c : cases) EXPECT_EQ(JoinArticleRequirementOptions(c.options), WideText(c.joined));
}

TEST(OutlinePrompt, FormatInstructionKeepsItsQuotesAndLineBreaks) {
    // The instruction keeps its full-width quotes and "\r\n" breaks exactly as they stand.
    EXPECT_TRUE(F.startsWith(u"大纲要求按小标题层级规范缩进。具体来说：\r\n\r\n一级标题应使用“#”标记。\r\n"));
    EXPECT_TRUE(F.contains(
        u"\r\n### 2.2 个性化治疗建议\r\n\r\n请确保整个大纲逻辑清晰、层次分明，尽量简化大纲结构。"));
    EXPECT_TRUE(F.endsWith(u"尽量简化大纲结构。"));
}

// Heading lines become "{#n#}text" and other lines "{-n-}text", with n one deeper than the last
// heading; dropping the title line lifts levels by one, so "##" becomes level 1. Bold marks,
// leading "- " and labels ending in "指令：" are stripped, and title blanks are ignored in the match
// ("春 天"). Blank lines are skipped, while a lone "-" gives an empty description. With descriptions
// off only headings remain. Twenty "#" marks after a title line give level 19.
TEST(OutlineParse, MarkedLinesFromAnswers) {
    const WideText deep = WideText(20, u'#') + u" 很深";
    const struct {
        const char16_t* name;
        WideText answer;
        bool descriptions;
        TextArray expected;
    } cases[] = {
        {u"title line", u"# 春天\n## A\n### B\nC", true, {u"{#1#}A", u"{#2#}B", u"{-3-}C"}},
        {u"no title line", u"## A\n### B\nC", true, {u"{#2#}A", u"{#3#}B", u"{-4-}C"}},
        {u"## title line", u"## 春天的故事\n# X\n## A\n### B", true, {u"{#1#}A", u"{#2#}B"}},
        {u"descriptions off", u"# 春天\n## A\n- 描述\n普通行\n### B", false, {u"{#1#}A", u"{#2#}B"}},
        {u"bold and labels",
         u"创作指令：# 春天\r\n## **A**\r\n- ** 描述 **\r\n### 指令：B",
         true,
         {u"{#1#}A", u"{-2-}描述", u"{#2#}B"}},
        {u"description first", u"说明\n# 春天\n## A", true, {u"{-1-}说明", u"{#1#}A"}},
        {u"blank lines", u"\r\n\r\n　# 春天\r\n\r\n  \r\n## A\r\n\t\r\n-\r\n", true, {u"{#1#}A", u"{-2-}"}},
        {u"title only", u"# 春天", true, {}},
        {u"title with blanks", u"# 春 天\n## A", true, {u"{#1#}A"}},
        {u"twenty marks", u"# 春天\n" + deep, true, {u"{#19#}很深"}},
        {u"nothing usable", u"好的，这是大纲", false, {}},
        {u"only the first title line goes", u"春天\n# 春天\n## A", true, {u"{#1#}春天", u"{#2#}A"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseOutlineAnswer(c.answer, u"春天", c.descriptions), c.expected)
            << ToUtf8(WideText(c.name));
}

TEST(OutlineParse, FiveThousandLines) {
    WideText answer = u"# 春天";
    // Even i adds a heading and odd i a description, so the 5000 parsed lines alternate between
    // levels 1 and 2, and the last one (i = 4999) is a description.
    for (int i = 0; i < 5000; ++i) answer += (i % 2 == 0 ? u"\n## 标题" : u"\n- 说明") + WideText::number(i);
    const TextArray lines = ParseOutlineAnswer(answer, u"春天", true);
    ASSERT_EQ(lines.count(), 5000);
    EXPECT_EQ(lines[0], u"{#1#}标题0");
    EXPECT_EQ(lines[4999], u"{-2-}说明4999");
}

// ReadMarkedLine reverses the parse: "#" gives an empty kindMark and "-" gives "-", two-digit
// levels are read, and an empty text is allowed.
TEST(OutlineParse, MarkedLinesReadBack) {
    const struct {
        const char16_t* line;
        const char16_t* kindMark;
        int32_t level;
        const char16_t* text;
    } cases[] = {
        {u"{#2#}二、现状", u"", 2, u"二、现状"},
        {u"{-3-}说明", u"-", 3, u"说明"},
        {u"{#19#}", u"", 19, u""},
        {u"{-1-}", u"-", 1, u""},
    };
    for (const auto& c : cases) {
        const OutlineRowFields row = ReadMarkedLine(c.line);
        EXPECT_EQ(row.kindMark, WideText(c.kindMark)) << ToUtf8(WideText(c.line));
        EXPECT_EQ(row.level, c.level) << ToUtf8(WideText(c.line));
        EXPECT_EQ(row.text, WideText(c.text)) << ToUtf8(WideText(c.line));
    }
}

// The opening joins the parts with "和", "以及" and "还有", then names the creation type twice
// ("创作一篇新闻稿，新闻稿") before the instruction. Each "[主标题]" in the requirements is replaced by the
// title. useOutline with an empty outline still names "大纲列表" but adds no block. Blocks follow in
// the order requirements, options, outline, reference, and expansion adds four more "\r\n" before
// the task text.
TEST(ArticlePrompt, OpeningSentenceAndBlocks) {
    ArticlePromptParts plain;
    plain.mainTitle = u"春天";
    plain.creationType = u"文章";
    ArticlePromptParts all = plain;
    all.creationType = u"新闻稿";
    all.requirements = u"写[主标题]，再写[主标题]";
    all.joinedOptions = u"字数1000字";
    all.useOutline = true;
    all.outlineText = u"　 一\r\n　　- 说明";
    all.reference = u"R";
    all.expansion = true;
    ArticlePromptParts emptyOutline = plain;
    emptyOutline.useOutline = true;
    ArticlePromptParts outlineOnly = plain;
    outlineOnly.useOutline = true;
    outlineOnly.outlineText = u"　 一";
    const struct {
        const char16_t* name;
        ArticlePromptParts parts;
        WideText expected;
    } cases[] = {
        {u"plain", plain, u"基于您的角色身份，请帮我根据主标题\"春天\"，创作一篇文章，文章" + I},
        {u"everything", all,
         u"基于您的角色身份，请帮我根据主标题\"春天\"和创作要求以及大纲列表还有参考文档，创作一篇新闻稿，新闻"
         u"稿" +
             I +
             u"\r\n\r\n以下是创作要求：\r\n写春天，再写春天\r\n\r\n其它要求：字数1000字。"
             u"\r\n\r\n以下是大纲列表（请对大纲进行深入和具体的阐述）：\r\n　 一\r\n　　- 说明"
             u"\r\n\r\n以下是参考文档（适当参考创作，不要照搬）：\r\nR\r\n\r\n\r\n\r\n" +
             E},
        {u"empty rows", emptyOutline,
         u"基于您的角色身份，请帮我根据主标题\"春天\"和大纲列表，创作一篇文章，文章" + I},
        {u"outline only", outlineOnly,
         u"基于您的角色身份，请帮我根据主标题\"春天\"和大纲列表，创作一篇文章，文章" + I +
             u"\r\n\r\n以下是大纲列表（请对大纲进行深入和具体的阐述）：\r\n　 一"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildArticlePrompt(c.parts), c.expected) << ToUtf8(WideText(c.name));
}

TEST(ArticlePrompt, InstructionAndTaskKeepTheirBlanks) {
    // The ideographic spaces (U+3000) and the ASCII spaces after "，" and "。" are part of the texts
    // and must survive any edit.
    EXPECT_TRUE(
        I.contains(u"中使用\"\u3000\"表示1个缩进单位，如果是3个缩进单位则是3个\"\u3000\"，也就是\"\u3000"
                   u"\u3000\u3000\"，"));
    EXPECT_TRUE(I.contains(u"'<p>\u3000\u3000内部文字</p>'"));
    EXPECT_TRUE(E.contains(u"请严格遵守大纲顺序， 按照"));
    EXPECT_TRUE(E.contains(u"整体连贯的文章结构。 请遵守"));
    EXPECT_TRUE(E.endsWith(u"请在返回内容的末尾加入\"{扩写完成}\"。"));
}

TEST(ArticlePrompt, OutlineTextFromRows) {
    const std::vector<OutlineRowValue> rows = {{1, u"", u"一、背景"},
                                               {2, u"-", u"说明"},
                                               {2, u"", u""},
                                               {3, u"", u"1.1 细节"},
                                               {1, u"-", u"顶层说明"}};
    EXPECT_EQ(BuildOutlineText(rows), u"　 一、背景\r\n　　- 说明\r\n　　　 1.1 细节\r\n　- 顶层说明");
    // A single row with empty text gives an empty outline.
    EXPECT_EQ(BuildOutlineText({{1, u"", u""}}), u"");
}

// Normalizing rewrites "{继续}" to "{是否继续}" and "{完成}" to "{扩写完成}" in place. Removal then drops both
// full markers wherever they stand, together with a line break just before them: "甲\n{是否继续}乙"
// shows as "甲乙".
TEST(ExpansionMarkers, RewrittenThenRemovedWherever) {
    const struct {
        const char16_t* answer;
        const char16_t* normalized;
        const char16_t* shown;
    } cases[] = {
        {u"第一节{继续}", u"第一节{是否继续}", u"第一节"},
        {u"第三节\r\n{完成}", u"第三节\r\n{扩写完成}", u"第三节"},
        {u"甲\n{是否继续}乙{是否继续}", u"甲\n{是否继续}乙{是否继续}", u"甲乙"},
        {u"没有标记", u"没有标记", u"没有标记"},
        {u"{继续}{完成}", u"{是否继续}{扩写完成}", u""},
    };
    for (const auto& c : cases) {
        WideText answer = c.answer;
        NormalizeExpansionMarkers(answer);
        EXPECT_EQ(answer, WideText(c.normalized));
        EXPECT_EQ(RemoveExpansionMarkers(answer), WideText(c.shown));
    }
}

}  // namespace
