// The topic panel, the AI definition panel with its audience boxes and the article requirements.
#include "app/main_window.h"
#include "app/main_window_builder.h"
#include "app/option_lists.h"
#include "util/globals.h"
#include "widgets/font_description.h"

using builder::ApplyTransparentStates;
using builder::ApplyWhiteStates;
using builder::Font13;
using builder::MenuTip;
using builder::Px;

namespace {

// A topic action button: olive theme, font 13, the integer tag its handler tells the kind by.
void CreateTitleButton(rg_KorvaneAnNiu1& button, const plat::Window& parent, const WideText& text, int x,
                       int w, int id, int32_t tag, const WideText& tip) {
    button.SetText(text);
    button.ApplyTheme(0x808000);
    button.SetFont(Font13);
    // The tag tells the kind: Change 0, Shorten 1, Expand 2, FromReference 3.
    button.integerTag = tag;
    // All topic buttons share the row at 81, 40 high.
    button.Create(parent, Px(x), Px(81), Px(w), Px(40), id);
    button.SetTip(tip);
}

// A list-only box with its first item selected; the definition and audience boxes colour their items.
void CreateChoiceBox(rg_KorvaneZuGeKuang1& box, const plat::Window& parent, const WideText& caption,
                     const WideText& font, const WideText& list, int x, int y, int w, int h, int id,
                     bool itemColours = true) {
    box.SetCaption(caption);
    box.SetFont(font);
    box.SetItemsText(list);
    box.SelectItem(0);
    // With item colours on, OnComboItemColour paints the item red while the box text is not 无 and
    // the box is enabled. The requirement boxes pass false.
    if (itemColours) box.EnableItemColour();
    box.Create(parent, Px(x), Px(y), Px(w), Px(h), id);
}

// Left, top and width of the audience boxes in declaration order (all 24 high).
struct AudienceSlot {
    int left;
    int top;
    int width;
};
// Entry i places AudienceBoxes[i], so AudienceBoxes must not have more than these 20 entries.
// Three columns start at lefts 6, 170 and 333, 158 wide, over rows at 27, 57, 87, 116, 146 and
// 175. The last row at 205 holds two wider boxes, 6–251 and 257–491.
constexpr std::array<AudienceSlot, 20> AudienceSlots{{
    {333, 57, 158},  {170, 57, 158},  {6, 57, 158},    {333, 27, 158},  {170, 27, 158},
    {6, 27, 158},    {6, 87, 158},    {6, 175, 158},   {170, 116, 158}, {6, 146, 158},
    {6, 205, 245},   {333, 116, 158}, {6, 116, 158},   {333, 87, 158},  {170, 87, 158},
    {170, 146, 158}, {333, 146, 158}, {170, 175, 158}, {333, 175, 158}, {257, 205, 234},
}};

}  // namespace

// TopicPanel is placed on the form; every other control here is a child of it.
void rg_ZhuChuangKouLei::BuildTopicArea() {
    TopicPanel.SetText(u"创作主题");
    builder::ApplyHeadingStyle(TopicPanel);
    TopicPanel.SetTip(u"点击我使用这个标题，或者点击主标题弹出列表选择");
    TopicPanel.Create(window(), Px(520), Px(96), Px(796), Px(125), 156);
    const plat::Window& panel = TopicPanel.window();

    TopicOptionsPopup.SetFillColour(0xFFFFFF);
    TopicOptionsPopup.SetLineColour(0x808080);
    TopicOptionsPopup.Show(false);
    // Its right edge (600 + 196) meets the panel's width of 796. togglePopup realigns it at open:
    // with window sizes in design units, its left is 775 + 16 − 196 = 595.
    TopicOptionsPopup.Create(panel, Px(600), Px(28), Px(196), Px(48), 157);
    TopicUseReferenceCheck.SetText(u"创作主题使用参考文档");
    ApplyWhiteStates(TopicUseReferenceCheck);
    TopicUseReferenceCheck.DisableTabStop();
    // Starts unchecked, so the title steps do not use the reference document until it is ticked.
    TopicUseReferenceCheck.SetChecked(0);
    TopicUseReferenceCheck.Create(TopicOptionsPopup.window(), Px(10), Px(10), Px(179), Px(28), 158);
    TopicUseReferenceCheck.SetTip(u"创作主题中的改变、扩展、缩短标题时是否使用参考文档");

    // The four title buttons run Change 382–469, Expand 466–553, Shorten 550–637 and FromReference
    // 636–793. Right-clicking any of them dispatches its click with mode 5.
    CreateTitleButton(TitleFromReferenceButton, panel, u"参考文档生成标题", 636, 157, 159, 3,
                      u"仅基于参考文档生成标题。右击则同时生成5个标题。");
    CreateTitleButton(ShortenTitleButton, panel, u"缩短标题", 550, 87, 160, 1,
                      u"基于已有标题缩短为新标题。右击则同时生成5个标题。");
    CreateTitleButton(ExpandTitleButton, panel, u"扩展标题", 466, 87, 161, 2,
                      u"基于已有标题扩展为新标题。右击则同时生成5个标题。");

    CopyTitleButton.SetIconResource(506);
    CopyTitleButton.SetIconSize(25);
    CopyTitleButton.Create(panel, Px(754), Px(36), Px(40), Px(40), 162);
    CopyTitleButton.SetTip(u"复制主标题");

    PasteTitleButton.SetIconResource(510);
    PasteTitleButton.SetIconSize(25);
    PasteTitleButton.Create(panel, Px(717), Px(36), Px(40), Px(40), 163);
    PasteTitleButton.SetTip(u"粘贴主标题");

    MainTitleBox.SetMode(1);
    MainTitleBox.SetCaption(u"主标题");
    MainTitleBox.SetText(SampleArticleTitle);
    MainTitleBox.SetItemIcon(511, 0);
    // The drop-down button is hidden; per its tip, clicking the box itself opens the list.
    MainTitleBox.HideDropDownButton();
    MainTitleBox.SetFont(Font13);
    MainTitleBox.ComposeTip(
        u"点击弹出列表，显示改变过的所有标题以供选择。支持标题为空的情况下使用参考文档来生成一个新标题。");
    MainTitleBox.Create(panel, Px(12), Px(36), Px(709), Px(40), 164);

    TopicMenuButton.SetIconResource(503);
    TopicMenuButton.SetIconSize(15);
    TopicMenuButton.SetLeftPadding(0);
    TopicMenuButton.DisableTabStop();
    ApplyTransparentStates(TopicMenuButton);
    // A 16×19 button in the panel's top-right corner; its click toggles TopicOptionsPopup.
    TopicMenuButton.Create(panel, Px(775), Px(8), Px(16), Px(19), 165);
    TopicMenuButton.SetTip(MenuTip);

    CreateTitleButton(ChangeTitleButton, panel, u"改变标题", 382, 87, 166, 0,
                      u"基于已有标题改变为新标题。右击则同时生成5个标题。");

    ModelBox.SetCaption(u"AI");
    ModelBox.SetItemsText(ModelList);
    ModelBox.SelectItem(0);
    // Icons 512 to 519 go to items 0 to 7. Item 0, selected here, makes a right-click re-typeset
    // pass 1 as ConvertAnswerToHtml's last argument.
    for (int slot = 0; slot < 8; ++slot) ModelBox.SetItemIcon(512 + slot, slot);
    ModelBox.SetFont(Font13);
    ModelBox.Create(panel, Px(12), Px(81), Px(357), Px(40), 167);

    // OnPopupFocusLost stops this timer by setting its interval to 0.
    TopicTimer.Create(panel, Px(246), Px(6), Px(21), Px(21), 168);
}

void rg_ZhuChuangKouLei::BuildDefinitionArea() {
    DefinitionPanel.SetText(u"AI定义");
    builder::ApplyHeadingStyle(DefinitionPanel);
    DefinitionPanel.Create(window(), Px(6), Px(96), Px(506), Px(448), 170);
    const plat::Window& panel = DefinitionPanel.window();

    // Three parallel arrays, together with DefinitionCaptions, indexed by the same i. Their orders
    // must match, or a box gets another box's caption or list.
    const std::array<rg_KorvaneZuGeKuang1*, 5> boxes{&RoleBox, &StyleBox, &DomainBox, &PurposeBox,
                                                     &InteractionBox};
    const std::array<const WideText*, 5> lists{&RoleList, &StyleList, &DomainList, &PurposeList,
                                               &InteractionList};
    constexpr std::array<int, 5> tops{41, 74, 106, 139, 173};
    // Ids run 171 to 175, one per box.
    for (size_t i = 0; i < boxes.size(); ++i)
        CreateChoiceBox(*boxes[i], panel, DefinitionCaptions[i], builder::DefaultFont, *lists[i], 13, tops[i],
                        490, 28, 171 + static_cast<int>(i));

    AudiencePanel.SetText(u"　");
    AudiencePanel.SetThemeColour(0xC06000);
    AudiencePanel.HideLines();
    AudiencePanel.Create(panel, Px(13), Px(206), Px(576), Px(239), 176);
    const plat::Window& audience = AudiencePanel.window();

    AudienceCheck.SetText(u"目标受众");
    AudienceCheck.SetFont(builder::DefaultFont);
    // Starts unchecked. A click enables every audience box when checked and disables them all when
    // unchecked.
    AudienceCheck.SetChecked(0);
    AudienceCheck.SetTextColour(0xC06000);
    AudienceCheck.Create(audience, Px(11), Px(1), Px(101), Px(22), 177);
    AudienceCheck.SetTip(u"取消选中则禁用目标受众的全部设置");

    // Ids run 178 to 197 for the 20 boxes, ending just below DefinitionHint's 198.
    for (size_t i = 0; i < AudienceBoxes.size(); ++i) {
        const AudienceSlot& slot = AudienceSlots[i];
        // This caption is also what CreationStepControls matches against AudienceTraitOrder to
        // order the boxes for the prompt.
        CreateChoiceBox(AudienceBoxes[i], audience, AudienceLists[i].caption, u"微软雅黑, 10, 0, 0, 0, 0, 0",
                        AudienceLists[i].items, slot.left, slot.top, slot.width, 24,
                        178 + static_cast<int>(i));
    }

    DefinitionHint.SetText(u"如果不满足既有定义，可以双击自行编辑");
    DefinitionHint.SetFont(FontSpecFromDescription(u"微软雅黑, 9, 0, 1, 0, 0, 0"));
    DefinitionHint.SetTextColour(0x808080);
    DefinitionHint.SetBackColour(0xFFFFFF);
    DefinitionHint.Create(panel, Px(70), Px(12), Px(256), Px(12), 198);
}

void rg_ZhuChuangKouLei::BuildRequirementsArea() {
    ArticleRequirementsPanel.SetText(u"文章要求");
    builder::ApplyHeadingStyle(ArticleRequirementsPanel);
    ArticleRequirementsPanel.Create(window(), Px(6), Px(542), Px(506), Px(175), 199);
    const plat::Window& panel = ArticleRequirementsPanel.window();

    // A single row at 40: WordCount 13–164, Paragraphs 170–279 and SubParagraphs 286–504, inside
    // the panel's 506 width. None colour their items.
    CreateChoiceBox(WordCountBox, panel, u"字数", builder::DefaultFont, WordCountList, 13, 40, 151, 28, 203,
                    false);
    CreateChoiceBox(ParagraphsBox, panel, u"段落", builder::DefaultFont, ParagraphsList, 170, 40, 109, 28,
                    204, false);
    CreateChoiceBox(SubParagraphsBox, panel, u"次级段落", builder::DefaultFont, SubParagraphsList, 286, 40,
                    218, 28, 205, false);

    TutorialLink.SetText(u"视频教程");
    TutorialLink.SetFont(FontSpecFromDescription(u"微软雅黑, 13, 0, 0, 1, 0, 0"));
    TutorialLink.SetBackColour(0xFFFFFF);
    // The target is MakerWebHostAddress with the tutorial page path appended.
    TutorialLink.SetTarget(MakerWebHostAddress + u"softhelp.htm?Quorella");
    TutorialLink.Create(panel, Px(419), Px(148), Px(85), Px(27), 202);
    TutorialLink.SetTip(u"查看视频教程");
}
