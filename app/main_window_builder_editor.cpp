// The article editor, its picture popup and its editing toolbar.
#include "app/main_window.h"
#include "app/main_window_builder.h"
#include "app/option_lists.h"

using builder::MenuTip;
using builder::Px;

namespace {

// Every toolbar button and both toolbar boxes share this row, in design pixels that Px scales.
constexpr int ToolbarTop = 203;
constexpr int ToolbarHeight = 30;

// Creates the button in the toolbar row at the given left and width, then sets its tip. A hidden
// button is created first and then hidden, so its window exists to be shown later.
void CreateToolButton(rg_KorvaneAnNiu1& button, const plat::Window& editor, int left, int width, int id,
                      const WideText& tip, bool hidden = false) {
    button.Create(editor, Px(left), Px(ToolbarTop), Px(width), Px(ToolbarHeight), id);
    button.SetTip(tip);
    if (hidden) button.window().show(false);
}

// The five writing tools: green default theme.
void CreateWritingTool(rg_KorvaneAnNiu1& button, const plat::Window& editor, const WideText& text, int left,
                       int id, const WideText& tip, int32_t hoverDelay = 0) {
    button.SetText(text);
    button.ApplyDefaultTheme();
    // Zero keeps the button's own hover delay; only Ask and Translate pass 200.
    if (hoverDelay > 0) button.hoverDelay = hoverDelay;
    // Each tool is 53 wide while the lefts step by 51 (0, 51, 102, 153, 204, 255), so neighbouring
    // tools overlap by 2 pixels.
    CreateToolButton(button, editor, left, 53, id, tip);
}

// A result button, hidden until a tool has a result.
void CreateResultButton(rg_KorvaneAnNiu1& button, const plat::Window& editor, const WideText& text,
                        int32_t icon, int left, int width, int id, const WideText& tip) {
    button.SetText(text);
    button.SetIconResource(icon);
    CreateToolButton(button, editor, left, width, id, tip, true);
}

}  // namespace

// The editor is a child of CreationPanel. Every toolbar control, the picture popup and the picture
// box are children of the editor's window, so all positions below are relative to the editor.
void rg_ZhuChuangKouLei::BuildArticleEditor() {
    ArticleEditor.SetHtml(SampleArticleHtml);
    ArticleEditor.Create(CreationPanel.window(), Px(12), Px(216), Px(778), Px(251), 118);
    const plat::Window& editor = ArticleEditor.window();

    PicturePopup.SetFillColour(0xFFFFFF);
    PicturePopup.SetLineColour(0x808080);
    // Hidden before Create so the popup starts invisible; PictureMenuButton's click toggles it.
    PicturePopup.Show(false);
    PicturePopup.Create(editor, Px(15), Px(10), Px(632), Px(239), 119);
    PicturePanel.Create(PicturePopup.window(), Px(8), Px(8), Px(616), Px(223), 120);
    // The panel's own child-building step, as the form framework runs it for a created component.
    PicturePanel.BuildControls();
    PicturePanel.BindEvents();

    PasteWordButton.SetText(u"Doc");
    PasteWordButton.SetLeftPadding(0);
    PasteWordButton.ClearIconGap();
    PasteWordButton.ApplyTheme(0x005B5B);
    // Right-hand group, left to right: Copy 516–566, CopyWord 564–609, Paste 607–657, PasteWord
    // 655–700, again overlapping by 2 pixels.
    CreateToolButton(PasteWordButton, editor, 655, 45, 121, u"粘贴Word格式的文章内容（可用于配图）");

    PasteButton.SetText(u"粘贴");
    PasteButton.SetIconSize(16);
    PasteButton.ApplyTheme(0x005B5B);
    CreateToolButton(PasteButton, editor, 607, 50, 122, u"粘贴文章内容（可用于配图）");

    CopyWordButton.SetText(u"Doc");
    CopyWordButton.SetLeftPadding(0);
    CopyWordButton.ClearIconGap();
    CopyWordButton.ApplyTheme(0x800080);
    CreateToolButton(CopyWordButton, editor, 564, 45, 123, u"复制Word格式的文章内容(文字适配DPI缩放)");

    CopyButton.SetText(u"复制");
    CopyButton.SetIconSize(16);
    CopyButton.ApplyTheme(0x800080);
    CreateToolButton(CopyButton, editor, 516, 50, 124, u"复制文章内容");

    CreateWritingTool(AskButton, editor, u"提问", 255, 125,
                      u"直接提问AI返回结果（单纯提问 ，没有引用用户AI定义、参考文档、标题、创作要求）", 200);

    PictureMenuButton.SetIconResource(503);
    PictureMenuButton.SetLeftPadding(0);
    PictureMenuButton.DisableTabStop();
    PictureMenuButton.ApplyTheme(0xFF8800);
    // On click, togglePopup opens PicturePopup above PictureButton rather than next to this
    // button.
    CreateToolButton(PictureMenuButton, editor, 469, 25, 126, MenuTip);

    CreateWritingTool(TranslateButton, editor, u"翻译", 204, 127, u"将文本从原语言翻译为新语言。", 200);
    CreateWritingTool(RewriteButton, editor, u"改写", 153, 128,
                      u"彻底改变文本的内容、形式或风格以适应新的需求。");
    CreateWritingTool(PolishButton, editor, u"润色", 102, 129, u"改进现有文本的质量，使之更流畅、准确。");
    CreateWritingTool(ExpandButton, editor, u"扩写", 51, 130, u"在原有基础上增加更多的细节和信息。");

    PictureBox.Show(false);
    // Starts hidden; it hides again whenever it loses focus.
    PictureBox.Create(editor, Px(527), Px(117), Px(112), Px(69), 131);
    // The form's tips get the controls' margin; Qt's tips have no width limit to lift.
    plat::InitToolTips(0x008000, Px(3));

    CreateWritingTool(ContinueButton, editor, u"续写", 0, 132, u"继续原有的故事或论述。");

    PictureButton.SetText(u"配图");
    PictureButton.SetIconResource(504);
    PictureButton.ApplyTheme(0xFF8800);
    CreateToolButton(PictureButton, editor, 333, 138, 133,
                     u"全文随机性配图。选择文字时则仅配图该段文字。如果配图失败，切换配图引擎或稍后再试。");
    // Sits inside PictureButton itself, 21 pixels from its left edge.
    PictureButtonTimer.Create(PictureButton.window(), Px(21), Px(5), Px(17), Px(17), 134);

    InsertPictureButton.SetText(u"插入");
    InsertPictureButton.ApplyTheme(0xFF8800);
    // Hidden at start. When clicked, it inserts a paragraph built from PictureButton's textTag
    // after the block the selection ends in.
    CreateToolButton(InsertPictureButton, editor, 413, 58, 135,
                     u"选择文字配图后，你可以单击文章的一个位置，再点击插入按钮，即可插入配图到该位置", true);

    // The four result buttons run 333–426, 423–514, 512–603 and 601–702. They fill the span that
    // PictureButton (333–471) and InsertPictureButton (413–471) also use.
    CreateResultButton(ResultInsertButton, editor, u"插入", 505, 333, 93, 136, u"在所选文本尾部插入");
    CreateResultButton(ResultOverwriteButton, editor, u"覆盖", 505, 423, 91, 137, u"覆盖掉所选文本");
    CreateResultButton(ResultCopyButton, editor, u"复制", 506, 512, 91, 138, u"复制后自己灵活粘贴");
    CreateResultButton(ResultDiscardButton, editor, u"放弃", 507, 601, 101, 139,
                       u"放弃当前结果。只有放弃之后，才能再次选择文字。");

    LanguageBox.SetCaption(u"选择语言");
    LanguageBox.SetItemsText(LanguageList);
    // Picking a language later dispatches a click on TranslateButton.
    LanguageBox.SelectItem(4);
    LanguageBox.SetBackColour(0xEAFFEA);
    LanguageBox.SetBorderColour(0x008000);
    LanguageBox.ComposeTip(u"选择一个语言即可翻译");
    // Starts at the Ask button's left (255) and ends at 702, covering the Ask and menu buttons
    // while shown.
    LanguageBox.Create(editor, Px(255), Px(ToolbarTop), Px(447), Px(ToolbarHeight), 140);
    LanguageBox.window().show(false);

    // Mode 1 gives the box an editable text part, as OnDefinitionComboEdited also uses it.
    QuestionBox.SetMode(1);
    QuestionBox.SetCaption(u"回车发送");
    QuestionBox.SetItemsText(SampleQuestionList);
    // Enter (key 13) in this box dispatches a click on AskButton, and Escape (27) hides it.
    QuestionBox.SetText(QuestionBox.GetItemText(0));
    QuestionBox.SetBorderColour(0x008000);
    QuestionBox.SetBackColour(0xEAFFEA);
    // Begins at 306, two pixels inside the Ask button's right edge (255 + 53 = 308), and ends at
    // 703.
    QuestionBox.Create(editor, Px(306), Px(ToolbarTop), Px(397), Px(ToolbarHeight), 141);
    QuestionBox.window().show(false);
}
