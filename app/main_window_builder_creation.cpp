// The creation panel: its buttons, boxes, option popups and the outline area.
#include "app/main_window.h"
#include "app/main_window_builder.h"
#include "app/option_lists.h"
#include "widgets/control_states.h"

using builder::ApplyTransparentStates;
using builder::ApplyWhiteStates;
using builder::Font13;
using builder::MenuTip;
using builder::Px;

namespace {

// A popup: a white shape box with a grey line, hidden until its menu button opens it.
void CreatePopup(ShapeBox& popup, const plat::Window& parent, int x, int y, int w, int h, int id) {
    // The popup is given its colours and hidden before its window exists, and its position and
    // size are turned from design pixels to pixels by Px only at creation.
    popup.SetFillColour(0xFFFFFF);
    popup.SetLineColour(0x808080);
    popup.Show(false);
    popup.Create(parent, Px(x), Px(y), Px(w), Px(h), id);
}

// An option check box on a popup: white states, no tab stop, unchecked unless `checked`.
void CreateOptionCheck(rg_KorvaneXuanZhongKuang9& check, const plat::Window& parent, const WideText& text,
                       int x, int y, int w, int h, int id, const WideText& tip, bool checked = false) {
    check.SetText(text);
    ApplyWhiteStates(check);
    check.DisableTabStop();
    check.SetChecked(checked ? 1 : 0);
    check.Create(parent, Px(x), Px(y), Px(w), Px(h), id);
    // The tip is attached only after the window is created, and an empty tip leaves the check box
    // without one.
    if (!tip.empty()) check.SetTip(tip);
}

// A typesetting choice: a check box drawn as a radio button.
void CreateTypesetRadio(rg_KorvaneXuanZhongKuang9& radio, const plat::Window& parent, const WideText& text,
                        int x, int w, int id, bool checked) {
    radio.SetText(text);
    radio.SetRadioStyle();
    ApplyWhiteStates(radio);
    radio.DisableTabStop();
    radio.SetChecked(checked ? 1 : 0);
    // Every typesetting choice sits on the row at design y 46, 32 high, beside TypesetLabel. For
    // example, 77+96 ends at 173, 195+82 at 277, and 300+76 at 376, inside the 378-wide popup.
    radio.Create(parent, Px(x), Px(46), Px(w), Px(32), id);
}

// A menu button: only an icon, no left padding and no tab stop.
void PrepareMenuButton(rg_KorvaneAnNiu1& button) {
    // Every menu button gets the same icon 503. Callers add the theme, font or icon size, and the
    // tip.
    button.SetIconResource(503);
    button.SetLeftPadding(0);
    button.DisableTabStop();
}

void Hide(plat::Window window) {
    window.show(false);
}

}  // namespace

void rg_ZhuChuangKouLei::BuildCreationArea() {
    // The panel is created first because every other control here, and the popups, take its window
    // as parent.
    CreationPanel.SetText(u"开始创作");
    builder::ApplyHeadingStyle(CreationPanel);
    CreationPanel.Create(window(), Px(520), Px(223), Px(793), Px(550), 101);
    const plat::Window& panel = CreationPanel.window();

    KeywordButton.SetIconResource(500);
    ApplyWhiteStates(KeywordButton);
    KeywordButton.SetLeftPadding(0);
    // The keyword button and the keyword box share the rectangle starting at (38,106). The
    // 22-pixel button stays visible while the 405-wide box starts hidden.
    KeywordButton.Create(panel, Px(38), Px(106), Px(22), Px(22), 102);

    KeywordBox.SetCaption(u"插入关键字");
    KeywordBox.SetItemsText(KeywordList);
    KeywordBox.SelectItem(2);
    KeywordBox.SetItemIcon(500, 0);
    KeywordBox.ComposeTip(u"选择关键字插入到创作要求的当前光标位置处");
    KeywordBox.Create(panel, Px(38), Px(106), Px(405), Px(22), 103);
    // The box's tab stop is removed only after creation.
    KeywordBox.DisableTabStop();
    Hide(KeywordBox.window());

    RequirementsButton.SetText(u"生成\r\n创作\r\n要求");
    RequirementsButton.ApplyTheme(0x606060);
    RequirementsButton.Create(panel, Px(745), Px(37), Px(44), Px(92), 104);
    RequirementsButton.SetTip(u"根据主标题生成创作要求。可以生成后自己再修改");

    // Both option popups are children of the panel, so they must come after CreationPanel.Create.
    BuildArticleOptions();
    BuildRequirementsOptions();

    BuildArticleEditor();

    PrepareMenuButton(ArticleMenuButton);
    ArticleMenuButton.ApplyTheme(0x808000);
    ArticleMenuButton.SetFont(Font13);
    // The article group runs along y 134, 40 high: view button at 245, generate button at 283 and
    // menu button at 575.
    ArticleMenuButton.Create(panel, Px(575), Px(134), Px(31), Px(40), 142);
    ArticleMenuButton.SetTip(MenuTip);

    // GenerateArticle treats this button as idle only while its text equals 生成 followed by
    // CreationTypeBox's text. This caption and that box's items must stay consistent, or the first
    // click is taken as a stop.
    ArticleButton.SetText(u"生成文章");
    ArticleButton.SetFont(Font13);
    ArticleButton.ApplyTheme(0x808000);
    ArticleButton.Create(panel, Px(283), Px(134), Px(295), Px(40), 143);
    ArticleButton.SetTip(u"根据主题、创作要求和大纲生成文章，右击则对生成结果根据排版设置重新排版显示");

    PrepareMenuButton(OutlineMenuButton);
    OutlineMenuButton.ApplyTheme(0x0060C0);
    OutlineMenuButton.SetFont(Font13);
    OutlineMenuButton.Create(panel, Px(187), Px(134), Px(31), Px(40), 144);
    OutlineMenuButton.SetTip(MenuTip);

    OutlineButton.SetText(u"生成大纲");
    OutlineButton.SetFont(Font13);
    OutlineButton.ApplyTheme(0x0060C0);
    // The outline group repeats the pattern further left: view button at 11, generate button at 49
    // and menu button at 187.
    OutlineButton.Create(panel, Px(49), Px(134), Px(140), Px(40), 145);
    OutlineButton.SetTip(u"根据主题和创作要求生成大纲");

    // The popup opens right below the outline menu button, which ends at y 174, and its one option
    // starts checked.
    CreatePopup(OutlineOptionsPopup, panel, 215, 175, 186, 48, 146);
    CreateOptionCheck(AllowDescriptionsCheck, OutlineOptionsPopup.window(), u"生成大纲时允许描述", 10, 10,
                      165, 28, 147, u"生成大纲时是否允许对标题的描述字段，否则只允许一级二级三级等层级标题",
                      true);

    PrepareMenuButton(RequirementsMenuButton);
    RequirementsMenuButton.SetIconSize(15);
    ApplyTransparentStates(RequirementsMenuButton);
    // A 16x19 transparent menu button in the panel's top right corner. Its popup,
    // RequirementsOptionsPopup at (598,28), opens just below it.
    RequirementsMenuButton.Create(panel, Px(775), Px(8), Px(16), Px(19), 148);
    RequirementsMenuButton.SetTip(MenuTip);

    OutlineViewButton.SetIconResource(508);
    OutlineViewButton.SetLeftPadding(0);
    OutlineViewButton.ApplyTheme(0x0060C0);
    OutlineViewButton.SetFont(Font13);
    OutlineViewButton.Create(panel, Px(11), Px(134), Px(40), Px(40), 149);
    OutlineViewButton.SetTip(u"切换到大纲显示");

    RequirementsBox.SetMode(1);
    RequirementsBox.SetCaption(u"创\r\n作\r\n要\r\n求");
    RequirementsBox.SetMultiLine();
    RequirementsBox.HideDropDownButton();
    // The box starts with the sample requirement so a first run has text to work from.
    RequirementsBox.SetText(SampleRequirement);
    RequirementsBox.ComposeTip(u"有什么创作想法可以跟AI交代");
    RequirementsBox.Create(panel, Px(12), Px(37), Px(728), Px(92), 150);
    // The keyword button sits inside the box's rectangle and was made first: it goes back on top.
    KeywordButton.window().raiseNoActivate();

    ArticleViewButton.SetIconResource(508);
    ArticleViewButton.ApplyTheme(0x808000);
    ArticleViewButton.SetFont(Font13);
    ArticleViewButton.Create(panel, Px(245), Px(134), Px(40), Px(40), 151);
    ArticleViewButton.SetTip(u"切换到文章显示");

    // The outline area starts hidden. GenerateArticle's showTheArticle shows the editor and hides
    // this scroll box once an answer is on the page.
    OutlineScrollBox.Create(panel, Px(12), Px(179), Px(752), Px(333), 152);
    Hide(OutlineScrollBox.window());

    AddOutlineRowButton.SetText(u"还没有大纲，点击添加");
    AddOutlineRowButton.SetIconResource(509);
    AddOutlineRowButton.SetFont(u"微软雅黑, 15, 0, 0, 0, 0, 0");
    AddOutlineRowButton.SetTextColour(0xC06000);
    ApplyTransparentStates(AddOutlineRowButton);
    AddOutlineRowButton.SetHoverBorderColour(ColourFromParent);
    AddOutlineRowButton.Create(OutlineScrollBox.window(), Px(326), Px(2), Px(262), Px(40), 153);
    AddOutlineRowButton.SetTip(u"也可以点击上面的生成大纲");

    // OutlineContainer must be created before its window is handed to the scroll box as Container,
    // or the scroll box would get a window that does not exist yet.
    OutlineContainer.Create(OutlineScrollBox.window(), Px(0), Px(2), Px(634), Px(306), 154);
    OutlineScrollBox.Container = OutlineContainer.window();

    CreationTypeBox.SetCaption(u"创作类型");
    CreationTypeBox.SetFont(Font13);
    CreationTypeBox.SetItemsText(CreationTypeList);
    CreationTypeBox.SelectItem(0);
    CreationTypeBox.SetBorderColour(0xC0C0C0);
    CreationTypeBox.SetBackColour(0xFFFFFF);
    // GenerateArticle reads this box's text as the creation type, both for the button caption and
    // for the prompt.
    CreationTypeBox.Create(panel, Px(629), Px(134), Px(159), Px(40), 155);
    CreationTypeBox.DisableTabStop();
}

void rg_ZhuChuangKouLei::BuildArticleOptions() {
    // The article popup opens below the article menu button. Its rows are the two checks at y 10,
    // typesetting at 46, view raw answer at 83, and remove numbers with its undo at 126.
    CreatePopup(ArticleOptionsPopup, CreationPanel.window(), 411, 175, 378, 169, 105);
    const plat::Window& popup = ArticleOptionsPopup.window();

    RemoveNumbersButton.SetText(u"删除小标题前序号");
    RemoveNumbersButton.SetIconResource(501);
    RemoveNumbersButton.DisableTabStop();
    RemoveNumbersButton.Create(popup, Px(10), Px(126), Px(245), Px(32), 106);
    RemoveNumbersButton.SetTip(u"根据大纲扩写时可能小标题会带有序号，本功能可以删除");

    UndoRemoveNumbersButton.SetText(u"撤销删除");
    UndoRemoveNumbersButton.DisableTabStop();
    UndoRemoveNumbersButton.Create(popup, Px(254), Px(126), Px(114), Px(32), 107);
    UndoRemoveNumbersButton.SetTip(u"撤销标题序号删除动作");

    // Both checks start unchecked. GenerateArticle uses the outline only when this check is set
    // and outline rows exist, and refines heading by heading only when RefineExpansionCheck is
    // also set.
    CreateOptionCheck(UseOutlineCheck, popup, u"生成文章时使用大纲", 10, 10, 198, 28, 108,
                      u"如果已经生成大纲，可以在生成文章时选择使用大纲");
    CreateOptionCheck(RefineExpansionCheck, popup, u"扩写大纲时细化扩写", 209, 10, 167, 28, 109,
                      u"细化可以篇幅更长内容更详细（过程是多次扩写），没有细化就是普通返回");

    TypesetLabel.SetText(u"排版");
    TypesetLabel.SetBackColour(0xFFFFFF);
    TypesetLabel.HideLines();
    TypesetLabel.SetFont(Font13);
    TypesetLabel.Create(popup, Px(10), Px(46), Px(64), Px(32), 110);

    CreateTypesetRadio(KeepOriginalRadio, popup, u"保持原文", 77, 96, 111, false);
    CreateTypesetRadio(PlainTextRadio, popup, u"纯文本", 195, 82, 112, false);
    // HTML is the typesetting choice checked at start.
    CreateTypesetRadio(HtmlRadio, popup, u"HTML", 300, 76, 113, true);

    ViewRawAnswerButton.SetText(u"查看原文");
    ViewRawAnswerButton.SetIconResource(502);
    ViewRawAnswerButton.DisableTabStop();
    // GenerateArticle stores the unconverted answer in this button's textTag, including every
    // round of a refined expansion.
    ViewRawAnswerButton.Create(popup, Px(10), Px(83), Px(358), Px(32), 114);
    ViewRawAnswerButton.SetTip(u"可以查看AI生成的原始文章内容");
}

void rg_ZhuChuangKouLei::BuildRequirementsOptions() {
    CreatePopup(RequirementsOptionsPopup, CreationPanel.window(), 598, 28, 198, 81, 115);
    const plat::Window& popup = RequirementsOptionsPopup.window();

    RequirementStyleBox.SetCaption(u"生成创作要求");
    RequirementStyleBox.SetItemsText(RequirementStyleList);
    // The requirement style list starts on its second item.
    RequirementStyleBox.SelectItem(1);
    RequirementStyleBox.Create(popup, Px(10), Px(41), Px(173), Px(26), 116);
    RequirementStyleBox.DisableTabStop();

    // Unchecked at start. GenerateArticle adds ReferenceDocument to the prompt only while this is
    // checked.
    CreateOptionCheck(RequirementsUseReferenceCheck, popup, u"开始创作使用参考文档", 10, 10, 181, 28, 117,
                      u"开始创作中的生成创作要求、生成大纲、生成文章是否使用参考文档");
}
