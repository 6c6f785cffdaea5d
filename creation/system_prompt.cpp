/*
 * Turns the user's AI definition into one system prompt. A fixed opening built around the creation
 * type comes first. Each definition field that HasDefinitionValue accepts adds one sentence. The
 * accepted audience traits are then numbered into a list, which is added only when audienceChecked
 * is set.
 */
#include "creation/system_prompt.h"

const std::array<const char16_t*, 20> AudienceTraitOrder = {
    u"年龄群体",     u"性别",     u"收入水平", u"教育背景", u"职业",     u"地理位置",   u"兴趣爱好",
    u"婚姻状况",     u"家庭状况", u"健康状况", u"社会角色", u"政治倾向", u"技术采纳者", u"消费习惯",
    u"社会经济状态", u"生活方式", u"教育需求", u"特定需求", u"文化族裔", u"宗教信仰",
};

bool HasDefinitionValue(const WideText& text) {
    return !text.empty() && text != u"无";
}

WideText ComposeSystemPrompt(const AiDefinition& d) {
    const WideText& type = d.creationType;
    WideText prompt =
        u"您的任务是帮助我创作一篇原创性高、质量上佳、充满细节、排版美观、缩进规范的" + type +
        u"，包括但不限于根据原有标题改变为新标题、根据参考文档拟定一个新标题、根据标题或创作要求"
        u"列出大纲和根据大纲扩写详细内容，当然也可以直接根据标题创作。除非是明确需要写出大纲，否则在"
        u"创作" +
        type +
        u"正文时不要单独列出大纲。如果创作正文中存在不同层级的子标题段落，请确保不同子标题段落之间的"
        u"缩进和加粗规范化。";
    if (HasDefinitionValue(d.role)) prompt += u"你的角色定位为" + d.role;
    if (HasDefinitionValue(d.style)) prompt += u"你的语言风格" + d.style;
    if (HasDefinitionValue(d.domain)) prompt += u"你擅长的内容领域是" + d.domain;
    if (HasDefinitionValue(d.purpose)) prompt += u"你创作的" + type + u"能够实现" + d.purpose;
    if (HasDefinitionValue(d.interaction)) prompt += u"你创作的" + type + u"能吸引读者" + d.interaction;

    WideText list;
    // Only accepted traits are numbered. For example, traits {"a", "", "无", "b"} give " 1.a 2.b".
    int number = 0;
    for (const WideText& trait : d.traits) {
        if (!HasDefinitionValue(trait)) continue;
        ++number;
        list += u" " + WideText::number(number) + u"." + trait;
    }
    // The list is built even when the audience box is unchecked, but it is appended only when
    // checked.
    if (!list.empty() && d.audienceChecked) prompt += u"你创作的" + type + u"主要受众群体是：" + list;
    return prompt;
}
