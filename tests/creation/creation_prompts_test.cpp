/*
 * Checks the prompt texts built from the user's creation choices: the system prompt made from an
 * AiDefinition, the title prompts and the cleanup of title answers, the title history, and the
 * requirement prompts with their history. Rows compare whole expected strings, so any change in
 * wording, order or punctuation fails a test. Defaults() starts each case from a definition whose
 * every field is "无", which the composer treats as unset. TraitIndex finds a trait's slot by its
 * name in AudienceTraitOrder.
 */
#include <gtest/gtest.h>

#include <functional>

#include "creation/requirements.h"
#include "creation/system_prompt.h"
#include "creation/titles.h"
#include "support/task_statements.h"
#include "util/text_codec.h"

namespace {

// Each optional field is "无". The "defaults" row shows none of them adds a sentence, while the "无
// " row shows the match is exact, so a trailing blank makes it a value.
AiDefinition Defaults() {
    AiDefinition d;
    d.creationType = u"文章";
    d.role = d.style = d.domain = d.purpose = d.interaction = u"无";
    // Twenty slots, one per entry of AudienceTraitOrder, which TraitIndex indexes by the same
    // position.
    d.traits = TextArray(20, WideText(u"无"));
    return d;
}

// Linear search over the twenty names; returns -1 when the name is not among them.
int TraitIndex(const char16_t* name) {
    for (int i = 0; i < 20; ++i)
        if (WideText(AudienceTraitOrder[i]) == name) return i;
    return -1;
}

}  // namespace

TEST(SystemPrompt, SentencesAndAudienceBlock) {
    const WideText professor = u"知识渊博的教授 - 擅长深入浅出地讲解各种学术理论和专业知识。";
    struct Row {
        const char* name;
        std::function<void(AiDefinition&)> change;
        WideText expected;
    } rows[] = {
        {"defaults", [](AiDefinition&) {}, TaskForArticle},
        {"role", [&](AiDefinition& d) { d.role = professor; },
         TaskForArticle + u"你的角色定位为" + professor},
        {"all five in order",
         [](AiDefinition& d) {
             // Assigned in reverse so the expected text proves the composer fixes the order: role,
             // style, domain, purpose, then interaction.
             d.interaction = u"E。";
             d.purpose = u"D。";
             d.domain = u"C。";
             d.style = u"B。";
             d.role = u"A。";
         },
         TaskForArticle + u"你的角色定位为A。你的语言风格B。你擅长的内容领域是C。你创作的文章能够实现D。你创"
                          u"作的文章能吸引读者E。"},
        {"a trailing blank is a value", [](AiDefinition& d) { d.role = u"无 "; },
         TaskForArticle + u"你的角色定位为无 "},
        {"one trait",
         [](AiDefinition& d) {
             d.audienceChecked = true;
             d.traits[TraitIndex(u"性别")] = u"女性";
         },
         TaskForArticle + u"你创作的文章主要受众群体是： 1.女性"},
        {"numbered without gaps in the prompt order",
         [](AiDefinition& d) {
             // Set out of order. The output follows AudienceTraitOrder (性别, then 职业, then 宗教信仰)
             // and numbers them 1 to 3 with no gaps for the unset traits.
             d.audienceChecked = true;
             d.traits[TraitIndex(u"宗教信仰")] = u"佛教";
             d.traits[TraitIndex(u"职业")] = u"教师";
             d.traits[TraitIndex(u"性别")] = u"男性";
         },
         TaskForArticle + u"你创作的文章主要受众群体是： 1.男性 2.教师 3.佛教"},
        {"unchecked silences the traits", [](AiDefinition& d) { d.traits[TraitIndex(u"性别")] = u"女性"; },
         TaskForArticle},
        {"checked without traits adds nothing", [](AiDefinition& d) { d.audienceChecked = true; },
         TaskForArticle},
        {"missing traits count as empty",
         [](AiDefinition& d) {
             d.audienceChecked = true;
             // Only two slots. The composer reads the missing eighteen as empty, and 女性 in the
             // second slot becomes item 1.
             d.traits = {u"无", u"女性"};
         },
         TaskForArticle + u"你创作的文章主要受众群体是： 1.女性"},
    };
    for (const auto& row : rows) {
        AiDefinition d = Defaults();
        row.change(d);
        EXPECT_EQ(ComposeSystemPrompt(d), row.expected) << row.name;
    }
}

// With no creation type, each spot that would name it stays empty, so "你创作的文章能够实现" becomes
// "你创作的能够实现".
TEST(SystemPrompt, EmptyCreationTypeLeavesItsPlacesEmpty) {
    AiDefinition d = Defaults();
    d.creationType.clear();
    d.purpose = u"P";
    d.audienceChecked = true;
    // Slot 0 is the front of AudienceTraitOrder.
    d.traits[0] = u"青年";
    const WideText prompt = ComposeSystemPrompt(d);
    EXPECT_TRUE(prompt.contains(u"缩进规范的，包括但不限于"));
    EXPECT_TRUE(prompt.contains(u"否则在创作正文时不要单独列出大纲"));
    EXPECT_TRUE(prompt.endsWith(u"你创作的能够实现P你创作的主要受众群体是： 1.青年"));
}

// Pins the first, the fifteenth and the last trait name, because slot numbers elsewhere depend on
// this order.
TEST(SystemPrompt, TraitOrderIsThePromptsOwn) {
    EXPECT_EQ(WideText(AudienceTraitOrder.front()), u"年龄群体");
    EXPECT_EQ(WideText(AudienceTraitOrder[14]), u"社会经济状态");
    EXPECT_EQ(WideText(AudienceTraitOrder.back()), u"宗教信仰");
}

// Arguments are kind, count, reference phrase, creation type and original title. The count goes
// before "个" as written, giving "一个" or "5个". TitleFromReference drops the original title, and an
// unknown kind (7) gives an empty prompt.
TEST(TitlePrompts, EveryKindAndCount) {
    const WideText tail = u"。直接返回新标题即可，不需要书名号，不要有其它表述。";
    struct Row {
        int32_t kind;
        WideText count;
        WideText reference;
        WideText expected;
    } rows[] = {
        {TitleChange, u"一", u"",
         u"基于您的角色身份，请帮我根据原标题重新拟定一个新标题，以符合接下来要创作的文章。直接返回新标题即可"
         u"，不需要书名"
         u"号，不要有其它表述。原标题是：春天"},
        {TitleChange, u"5", u"和参考文档",
         u"基于您的角色身份，请帮我根据原标题和参考文档重新拟定5个新标题，以符合接下来要创作的文章" + tail +
             u"原标题是：春天"},
        {TitleShorten, u"5", u"",
         u"基于您的角色身份，请帮我根据原标题精准缩短为5个新标题，不能偏离原标题，以符合接下来要创作的文章" +
             tail + u"原标题是：春天"},
        {TitleExpand, u"一", u"",
         u"基于您的角色身份，请帮我根据原标题扩展出一个更长新标题，以符合接下来要创作的文章" + tail +
             u"原标题是：春天"},
        {TitleFromReference, u"一", u"和参考文档",
         u"基于您的角色身份，请帮我根据参考文档拟定一个新标题，以符合接下来要创作的文章" + tail},
        {7, u"一", u"", u""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(BuildTitlePrompt(row.kind, row.count, row.reference, u"文章", u"春天"), row.expected)
            << row.kind;
    EXPECT_EQ(TitleActionWord(TitleChange), u"改变");
    EXPECT_EQ(TitleActionWord(TitleShorten), u"缩短");
    EXPECT_EQ(TitleActionWord(TitleExpand), u"扩展");
    EXPECT_EQ(TitleActionWord(TitleFromReference), u"生成");
}

// The test trims the result itself, since RemoveTitleMarkers may leave the blanks around a removed
// marker. "标题：**标题:" comes out empty because every marker in it is removed.
TEST(TitleAnswers, MarkersAndFiveTitleLines) {
    struct Row {
        WideText answer;
        WideText expected;
    } markerRows[] = {
        {u"**标题：** 春天来了", u"春天来了"},
        {u"** 春天 **", u"春天"},
        {u"标题:春天", u"春天"},
        {u"****", u""},
        {u"标题：**标题:", u""},
    };
    for (const auto& row : markerRows) {
        WideText answer = row.answer;
        RemoveTitleMarkers(answer);
        EXPECT_EQ(answer.trimmed(), row.expected) << ToUtf8(row.answer);
    }
    // Splits on \r\n, \n and \r and drops blank lines. It strips a leading "N." and the blanks
    // around it, but keeps quotes, book-title marks, "|" and brackets as they are.
    const TextArray lines =
        SplitTitleLines(u"1. 春一\r\n\r\n2. 《春二》\r\n  3.  \"春三\"  \r\n春|四\n[-]\r");
    EXPECT_EQ(lines, (TextArray{u"春一", u"《春二》", u"\"春三\"", u"春|四", u"[-]"}));
}

TEST(TitleHistory, MostRecentFirstWithoutDuplicates) {
    struct Row {
        TextArray before;
        WideText title;
        TextArray after;
    } rows[] = {
        {{}, u"a", {u"a"}},
        {{u"a", u"b"}, u"a", {u"a", u"b"}},
        {{u"b", u"a", u"c", u"a"}, u"a", {u"a", u"b", u"c"}},
        {{u"b", u"c"}, u"A", {u"A", u"b", u"c"}},
        // Later copies go first; the walk stops at a copy in front.
        {{u"a", u"b", u"a"}, u"a", {u"a", u"b"}},
    };
    for (auto& row : rows) {
        AddTitleToHistory(row.before, row.title);
        EXPECT_EQ(row.before, row.after) << ToUtf8(row.title);
    }
}

// Style 1 adds "简要精确的" and style 2 adds "具有详细步骤的", while 0 and -1 add nothing, which leaves
// "生成一段的". A non-empty reference adds "和参考文档" after the title and appends the reference after a
// heading at the end.
TEST(Requirements, PromptsByStyleAndReference) {
    const WideText tail =
        u"\r\n\r\n注意，创作指令不需要篇幅、字数等的限制提示，并且绝对不能返回任何与创作指令无关的说明、提示"
        u"、好的之类的话"
        u"语。";
    EXPECT_EQ(BuildRequirementsPrompt(u"春天", RequirementStyleText(1), u"文章", u""),
              u"基于您的角色身份，请帮我根据主标题\"春天\"生成一段简要精确的创作要求（也就是创作指令），后续"
              u"我将发送这段创作"
              u"指令和标题给你，以便进一步创作大纲或直接创作文章。现在请直接返回简要精确的创作指令，谢谢。\r"
              u"\n\r\n注意，创作"
              u"指令不需要篇幅、字数等的限制提示，并且绝对不能返回任何与创作指令无关的说明、提示、好的之类的"
              u"话语。");
    EXPECT_EQ(BuildRequirementsPrompt(u"M", RequirementStyleText(2), u"新闻稿", u"R"),
              u"基于您的角色身份，请帮我根据主标题\"M\"和参考文档生成一段具有详细步骤的创作要求（也就是创作指"
              u"令），后续我将"
              u"发送这段创作指令和标题给你，以便进一步创作大纲或直接创作新闻稿。现在请直接返回简要精确的创作"
              u"指令，谢谢。" +
                  tail + u"\r\n\r\n以下是参考文档：\r\nR");
    EXPECT_TRUE(
        BuildRequirementsPrompt(u"M", RequirementStyleText(0), u"文章", u"").contains(u"生成一段的创作要求"));
    EXPECT_EQ(RequirementStyleText(-1), u"");
    EXPECT_EQ(RequirementStyleText(0), u"");
}

TEST(Requirements, CleaningHistoryAndEscapes) {
    struct Row {
        WideText answer;
        WideText cleaned;
    } rows[] = {
        {u"创作指令：x\r\ny", u"x\r\ny"},
        {u" **指令文本：** 写春天 ", u"写春天"},
        {u"指令：a**b**", u"ab"},
        {u"**", u""},
    };
    // Cleaning removes a leading label such as "创作指令：" or "指令：", every "**", and the outer blanks.
    for (const auto& row : rows) {
        WideText answer = row.answer;
        CleanRequirementsAnswer(answer);
        EXPECT_EQ(answer, row.cleaned) << ToUtf8(row.answer);
    }
    TextArray history{u"old"};
    WideText text = u"a\r\nb\nc\rd";
    // The text is changed in place: each of \r\n, \n and \r becomes a backslash followed by n, and
    // the result goes to the front of the history.
    AddRequirementToHistory(history, text);
    EXPECT_EQ(text, u"a\\nb\\nc\\nd");
    EXPECT_EQ(history, (TextArray{u"a\\nb\\nc\\nd", u"old"}));
    WideText again = u"old";
    // Adding an entry already in the history moves it to the front instead of adding a copy.
    AddRequirementToHistory(history, again);
    EXPECT_EQ(history, (TextArray{u"old", u"a\\nb\\nc\\nd"}));
    WideText chosen = history[1];
    // Every escaped break comes back as \r\n, so the lone \n and \r of the original text return as
    // \r\n.
    UnescapeRequirementLineBreaks(chosen);
    EXPECT_EQ(chosen, u"a\r\nb\r\nc\r\nd");
}
