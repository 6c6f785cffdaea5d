/*
 * Checks the option list constants as the window's boxes and prompts read them. Each list is one
 * WideText of items joined by "\r\n", which items splits back apart. The tests compare item
 * counts, first items and chosen items, and require that no item is empty. They check that
 * ModelList follows the relay's model order with an icon slot taken from the maker of each name.
 * They also check the twenty audience lists with their captions and the definition captions.
 */
#include "app/option_lists.h"

#include <gtest/gtest.h>

#include <vector>

#include "server/relay_config.h"
#include "util/text_codec.h"

namespace {

// Splits on "\r\n" and keeps every piece, so empty text gives one empty item and a trailing
// separator gives a trailing empty item. For "a\r\nb", find returns 1, "a" is pushed, start
// becomes 3, the next find fails, and "b" is pushed.
std::vector<WideText> items(const WideText& text) {
    std::vector<WideText> result;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(u"\r\n", start);
        result.emplace_back(text.substr(start, end == WideText::npos ? WideText::npos : end - start));
        if (end == WideText::npos) return result;
        start = end + 2;
    }
}

// Each list is "\r\n" lines with the item count and first item the prompts and boxes rely on.
TEST(OptionLists, CountsAndFirstItems) {
    struct Case {
        const char* name;
        // Held by reference, so each case reads the list constant itself rather than a copy.
        const WideText& list;
        size_t count;
        // A null first item skips the first-item check, as for SampleQuestionList.
        const char16_t* first;
    };
    const Case cases[] = {
        {"KeywordList", KeywordList, 70, u"'[主标题]'"},
        {"RequirementStyleList", RequirementStyleList, 3, u"普通"},
        {"LanguageList", LanguageList, 37, u"简体中文"},
        {"SampleQuestionList", SampleQuestionList, 3, nullptr},
        {"CreationTypeList", CreationTypeList, 24, u"文章"},
        {"ModelList", ModelList, 24, u"智谱Flash||2"},
        {"RoleList", RoleList, 21, u"无"},
        {"StyleList", StyleList, 21, u"无"},
        {"DomainList", DomainList, 21, u"无"},
        {"PurposeList", PurposeList, 21, u"无"},
        {"InteractionList", InteractionList, 21, u"无"},
        {"WordCountList", WordCountList, 16, u"无"},
        {"ParagraphsList", ParagraphsList, 9, u"无"},
        {"SubParagraphsList", SubParagraphsList, 13, u"无"},
    };
    for (const Case& c : cases) {
        const auto list = items(c.list);
        EXPECT_EQ(list.size(), c.count) << c.name;
        if (c.first) {
            EXPECT_EQ(list.front(), c.first) << c.name;
        }
        // Every item must be non-empty, which catches doubled or trailing separators that items
        // would turn into empty entries.
        for (const WideText& item : list) EXPECT_FALSE(item.empty()) << c.name;
    }
    EXPECT_EQ(items(LanguageList)[4], u"英语");
    EXPECT_EQ(items(SampleQuestionList)[1], u"请帮我列出今日新闻10个标题");
    EXPECT_EQ(items(SampleQuestionList)[2], u"请帮我列出最近一周10个热点标题");
    EXPECT_EQ(items(KeywordList).back(), u"保持信息更新");
    EXPECT_EQ(items(SubParagraphsList)[1], u"0个（就是不需要次级段落）");
}

// The item number is the model index the relay maps to a model: item i names the relay's model i.
// Its icon slot is its maker's (slot 3 is unused).
TEST(OptionLists, ModelsInRelayOrder) {
    const std::vector<std::pair<WideText, int>> slotByMaker = {
        {u"智谱", 2}, {u"DeepSeek", 5}, {u"G4", 0},   {u"C35", 0},
        {u"通义", 1}, {u"豆包", 4},     {u"文心", 6}, {u"讯飞", 7},
    };
    const auto models = items(ModelList);
    const RelayConfig relay = DefaultRelayConfig();
    // Both lengths are asserted before the loop, because relay.models[i] is indexed with the
    // ModelList index.
    ASSERT_EQ(models.size(), static_cast<size_t>(RelayModelCount));
    ASSERT_EQ(relay.models.size(), models.size());
    for (size_t i = 0; i < models.size(); ++i) {
        const WideText& item = models[i];
        const size_t bars = item.find(u"||");
        ASSERT_NE(bars, WideText::npos) << ToUtf8(item);
        const WideText name = item.substr(0, bars);
        EXPECT_EQ(ToUtf8(name), relay.models[i].name) << i;
        int slot = -1;
        // The loop does not break, so if two prefixes matched, the later entry would win. A name
        // that matches no prefix keeps -1, and the item must then end in "-1". For example,
        // "智谱Flash||2" has its bars at 4, so name is "智谱Flash", which matches 智谱 with slot 2, and
        // the suffix must be "2".
        for (const auto& [maker, makerSlot] : slotByMaker)
            if (name.startsWith(maker)) slot = makerSlot;
        EXPECT_EQ(item.substr(bars + 2), WideText::number(slot)) << ToUtf8(item);
    }
}

// Item 14 of the word counts repeats item 6; both put the same text into the prompt.
TEST(OptionLists, WordCountRepeatsOneItem) {
    const auto counts = items(WordCountList);
    EXPECT_EQ(counts[6], u"2000到5000字");
    EXPECT_EQ(counts[14], counts[6]);
}

// The audience lists: 11 items each, but "社会角色" 12 and "政治倾向" 14, all starting with "无".
TEST(OptionLists, AudienceLists) {
    ASSERT_EQ(AudienceLists.size(), 20u);
    EXPECT_EQ(WideText(AudienceLists.front().caption), u"地理位置");
    EXPECT_EQ(WideText(AudienceLists.back().caption), u"社会经济状态");
    for (const AudienceList& list : AudienceLists) {
        const WideText caption = list.caption;
        // Picks the expected count by caption: 12 for 社会角色, 14 for 政治倾向, and 11 for every other
        // caption.
        const size_t expected = caption == u"社会角色" ? 12 : caption == u"政治倾向" ? 14 : 11;
        const auto entries = items(list.items);
        EXPECT_EQ(entries.size(), expected) << ToUtf8(caption);
        EXPECT_EQ(entries.front(), u"无");
    }
    EXPECT_EQ(WideText(DefinitionCaptions[0]), u"角色身份");
    EXPECT_EQ(WideText(DefinitionCaptions[4]), u"互动要求");
}

}  // namespace
