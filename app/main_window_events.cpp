// The main window's control bindings, its small handlers and the two dispatchers through which
// every click and right click of a button reaches the creation workflow.
#include "app/main_window_events.h"

#include <algorithm>

#include "app/main_window.h"
#include "app/main_window_popups.h"
#include "app/main_window_roster.h"
#include "article/answer_to_html.h"
#include "article/article_edits.h"
#include "platform/application.h"
#include "platform/open_list.h"
#include "platform/system_helpers.h"
#include "util/text_codec.h"
#include "widgets/colour_helpers.h"
#include "windows/code_input_box.h"

int PopupLeftForButton(int buttonLeft, int buttonWidth, int popupWidth) {
    return buttonLeft + buttonWidth > popupWidth ? buttonLeft + buttonWidth - popupWidth : 0;
}

namespace {

using W = rg_ZhuChuangKouLei;

// Buttons click into the dispatcher, check boxes into the audience switch; both kinds share the
// right click, the hover and the mouse leaving and moving.
void BindButton(rg_KorvaneAnNiu1& button, bool check, EventReceiver* receiver) {
    button.Clicked.bind(check ? &W::OnCheckBoxClicked : &W::OnClickEvent, receiver);
    button.RightClicked.bind(&W::OnRightClickEvent, receiver);
    button.Hovered.bind(&W::OnSelectAllFocus, receiver);
    button.MouseLeft.bind(&W::OnToolButtonPopupHide, receiver);
    button.MouseMoved.bind(&W::OnResultHover, receiver);
}

// Every combo box gets the same bindings; each handler picks its senders.
void BindCombo(rg_KorvaneZuGeKuang1& box, EventReceiver* receiver) {
    box.SelectionChanged.bind(&W::OnComboSelectionChanged, receiver);
    box.SelectionChanging.bind(&W::OnRequirementTextChanged, receiver);
    box.KeyDown.bind(&W::OnQuestionBoxKey, receiver);
    box.FocusLost.bind(&W::OnPopupHide, receiver);
    // An editable box holds the focus in its edit part, whose loss the box's FocusLost never sees.
    box.EditFocusLost.bind(&W::OnQuestionEditFocusLost, receiver);
    box.MouseLeft.bind(&W::OnPopupStateHide, receiver);
    box.DropDownClosed.bind(&W::OnPopupHideSecond, receiver);
    box.ItemColour.bind(&W::OnComboItemColour, receiver);
    box.DoubleClicked.bind(&W::OnDefinitionComboEdited, receiver);
}

void BindPopup(ShapeBox& popup, EventReceiver* receiver) {
    popup.KeyDown.bind(&W::OnPopupKeyDown, receiver);
    popup.Clicked.bind(&W::OnPopupClicked, receiver);
    popup.FocusLost.bind(&W::OnPopupFocusLost, receiver);
}

void BindPictureBox(::PictureBox& box, EventReceiver* receiver) {
    box.FocusLost.bind(&W::OnPictureBoxFocusLost, receiver);
    box.MouseMoved.bind(&W::OnPictureBoxMouseMoved, receiver);
    box.Clicked.bind(&W::OnPictureBoxClicked, receiver);
    box.RightClicked.bind(&W::OnPictureBoxRightClicked, receiver);
}

}  // namespace

void rg_ZhuChuangKouLei::bindControlEvents() {
    // Control by control in declaration order; a kind's controls share its bindings. The pools,
    // the tip box, the hover detectors and the relay are wired in the constructor.
    EventReceiver* receiver = formReceiver();
    for (const RosterRow& row : MainWindowRoster()) {
        if (row.kind == MemberKind::OutlineRows) continue;  // each row binds its own when made
        ObjectBase* object = row.access.object(*this, 0);
        switch (row.kind) {
            case MemberKind::Button:
                BindButton(dynamic_cast<rg_KorvaneAnNiu1&>(*object), false, receiver);
                break;
            case MemberKind::CheckBox:
            case MemberKind::Radio:
                BindButton(dynamic_cast<rg_KorvaneAnNiu1&>(*object), true, receiver);
                break;
            case MemberKind::ComboBox:
                BindCombo(dynamic_cast<rg_KorvaneZuGeKuang1&>(*object), receiver);
                break;
            case MemberKind::Popup:
                BindPopup(dynamic_cast<ShapeBox&>(*object), receiver);
                break;
            case MemberKind::PictureBox:
                BindPictureBox(dynamic_cast<::PictureBox&>(*object), receiver);
                break;
            case MemberKind::Heading:
                dynamic_cast<rg_KorvaneBiaoQian3&>(*object).Clicked.bind(&W::OnTopicPanelClicked, receiver);
                break;
            case MemberKind::PicturePanel:
                dynamic_cast<rg_PeiTuJieMianLei&>(*object).Clicked.bind(&W::OnPicturePanelClicked, receiver);
                break;
            case MemberKind::Timer:
                dynamic_cast<rg_timer1&>(*object).Tick.bind(&W::OnTimerTick, receiver);
                break;
            case MemberKind::Banner:
                dynamic_cast<rg_KorvanePinPaiHengFuLei1&>(*object).CustomItemClicked.bind(&W::OnBannerButton,
                                                                                          receiver);
                break;
            case MemberKind::ScrollBox:
                dynamic_cast<rg_KorvaneGunDongKuang&>(*object).AnyMessage.bind(&W::OnScrollBoxMessage,
                                                                               receiver);
                break;
            case MemberKind::LayoutContainer:
                dynamic_cast<rg_ZuJianBuJuQi&>(*object).Resized.bind(&W::OnScrollAreaEvent, receiver);
                break;
            default:
                break;
        }
    }
}

// --- Buttons and check boxes ---

int32_t rg_ZhuChuangKouLei::OnClickEvent(ObjectBase* sender, int32_t extra) {
    return DispatchClick(sender, extra);
}

int32_t rg_ZhuChuangKouLei::OnRightClickEvent(ObjectBase* sender, int32_t) {
    return DispatchRightClick(sender);
}

int32_t rg_ZhuChuangKouLei::OnCheckBoxClicked(ObjectBase* sender, int32_t extra) {
    return OnAudienceBoxClicked(sender, extra);
}

int32_t rg_ZhuChuangKouLei::OnAudienceBoxClicked(ObjectBase* sender, int32_t) {
    if (sender != &AudienceCheck) return 0;
    const bool on = AudienceCheck.checked != 0;
    for (rg_KorvaneZuGeKuang1& box : AudienceBoxes) box.SetDisabled(on ? 0 : 1);
    return 0;
}

// --- Combo boxes ---

int32_t rg_ZhuChuangKouLei::OnComboSelectionChanged(ObjectBase* sender, int32_t) {
    if (sender == &KeywordBox) {
        plat::EditBox& edit = RequirementsBox.editPart();
        const auto [start, end] = edit.window().exists() ? edit.selection() : std::pair<int, int>{0, 0};
        edit.replaceSelection(KeywordInsertion(edit.text(), start, end, KeywordBox.GetText()));
        edit.window().setFocus();
    } else if (sender == &LanguageBox) {
        DispatchClick(&TranslateButton, 0);
    } else if (sender == &CreationTypeBox) {
        const WideText type = CreationTypeBox.GetText();
        ArticleButton.SetText(u"生成" + type);
        UseOutlineCheck.SetText(u"生成" + type + u"时使用大纲");
    }
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnRequirementTextChanged(ObjectBase* sender, int32_t, WideText& text) {
    if (sender != &RequirementsBox) return 0;
    WideText changed;
    changed.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u'n') {
            changed += u"\r\n";
            ++i;
        } else {
            changed.push_back(text[i]);
        }
    }
    text = changed;
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnQuestionBoxKey(ObjectBase* sender, int32_t, int32_t key, int32_t) {
    if (sender != &QuestionBox) return 0;
    if (key == 13) DispatchClick(&AskButton, 0);
    if (key == 27) HideQuestionBox();
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnPopupHide(ObjectBase* sender, int32_t) {
    if (sender == &QuestionBox || sender == &KeywordBox)
        static_cast<rg_KorvaneZuGeKuang1*>(sender)->window().show(false);
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnPopupHideSecond(ObjectBase* sender, int32_t) {
    if (sender == &KeywordBox || sender == &LanguageBox)
        static_cast<rg_KorvaneZuGeKuang1*>(sender)->window().show(false);
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnComboItemColour(ObjectBase* sender, int32_t, int32_t colour) {
    if (DefinitionItemColour == 0) DefinitionItemColour = ParseHtmlColour(u"#ab2323");
    const auto* box = dynamic_cast<const rg_KorvaneZuGeKuang1*>(sender);
    if (box && box->GetText() != u"无" && box->Disabled == 0) return DefinitionItemColour;
    return colour;
}

int32_t rg_ZhuChuangKouLei::OnDefinitionComboEdited(ObjectBase* sender, int32_t) {
    const bool definition = sender == &RoleBox || sender == &StyleBox || sender == &DomainBox ||
                            sender == &PurposeBox || sender == &InteractionBox;
    bool audience = false;
    for (rg_KorvaneZuGeKuang1& box : AudienceBoxes) audience = audience || sender == &box;
    if (!definition && !audience) return 0;
    auto* box = static_cast<rg_KorvaneZuGeKuang1*>(sender);
    box->SetMode(1);
    box->Refresh();
    // The user asked to type: the keys go to the text at once, not after a further click.
    box->FocusEditPart();
    return 0;
}

// --- Popups and the other controls ---

int32_t rg_ZhuChuangKouLei::OnPopupKeyDown(ObjectBase* sender, int32_t, int32_t key, int32_t) {
    if (key == 27) HidePopup(*this, *static_cast<ShapeBox*>(sender));
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnPopupClicked(ObjectBase* sender, int32_t, int32_t, int32_t) {
    HidePopup(*this, *static_cast<ShapeBox*>(sender));
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnPopupFocusLost(ObjectBase* sender, int32_t) {
    TopicTimer.SetInterval(0);
    auto* popup = static_cast<ShapeBox*>(sender);
    // Focus moving to the popup's own menu button leaves it open, so that the button's click
    // closes it instead of opening it again.
    const plat::Window focus = plat::Window::focusWindow();
    const plat::Window owner = MenuButtonOf(*this, popup).window();
    for (plat::Window w = focus; w.exists(); w = w.parent())
        if (w == owner) return 0;
    // Its own open list, lent to the top-level window while open, is inside it too.
    if (!plat::InsideCountingOpenLists(focus, popup->window())) {
        popup->Show(false);
        return 0;
    }
    // A click on one of its own options takes the focus: the popup stays open for the next choice
    // and takes the focus back, so that leaving it later still closes it. A press in its open list
    // keeps the focus there until the release chose the row (taking it would close the list first);
    // the list hands it back as it closes.
    if (!plat::InsideOpenList(focus)) {
        plat::Window handle = popup->window();
        handle.setFocus();
    }
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnPictureBoxFocusLost(ObjectBase*, int32_t) {
    PictureBox.Show(false);
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnTopicPanelClicked(ObjectBase* sender, int32_t, int32_t, int32_t) {
    if (sender != &TopicPanel || TopicPanel.textTag.empty()) return 0;
    MainTitleBox.SetText(TopicPanel.textTag);
    TopicPanel.textTag.clear();
    TopicPanel.SetText(u"创作标题");
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnScrollAreaEvent(ObjectBase*, int32_t) {
    OutlineScrollBox.UpdateScrollBars();
    return 0;
}

// --- The dispatchers ---

void rg_ZhuChuangKouLei::closeResultPopup() {
    TipBox.Hide();
    ArticleEditor.SourceView.window().enable(true);
    ArticleEditor.Browser.window().enable(true);
    ArticleEditor.SourceSwitchBox.visualState = StateNormal;
    ArticleEditor.SourceSwitchBox.Redraw();
}

void rg_ZhuChuangKouLei::togglePopup(ShapeBox& popup, const rg_KorvaneAnNiu1& button,
                                     bool abovePictureButton) {
    if (popup.IsVisible()) {
        HidePopup(*this, popup);
        return;
    }
    const plat::Point at = button.window().posInParent();
    const plat::Rect own = popup.window().windowRect();
    const int width = own.right - own.left;
    const int left =
        abovePictureButton
            ? PopupLeftForButton(
                  at.x, (button.window().windowRect().right - button.window().windowRect().left), width)
            : at.x + (button.window().windowRect().right - button.window().windowRect().left) - width;
    int top = abovePictureButton ? PictureButton.window().posInParent().y - (own.bottom - own.top)
                                 : popup.window().posInParent().y;
    // In a form smaller than its design size the panel may end above the popup's bottom: it moves
    // up as far as it must to show whole.
    const plat::Window panel = popup.window().parent();
    if (panel.exists())
        top = std::max(0, std::min(top, panel.clientRect().height() - (own.bottom - own.top)));
    popup.Move(left, top, plat::KeepSize, plat::KeepSize);
    plat::Window handle = popup.window();
    // Above everything else in its panel, the editor included, while it shows.
    handle.raiseNoActivate();
    popup.Show(true);
    handle.setFocus();
}

void rg_ZhuChuangKouLei::flashText(rg_KorvaneAnNiu1& button, const WideText& flash) {
    // What it showed before, an icon without a caption too. A second click inside the wait flashes
    // and restores within this one, so the first caption is the last put back.
    const WideText shown = button.GetText();
    button.SetText(flash);
    const bool never = false;
    WaitPumpingMessages(never, 500);
    button.SetText(shown);
}

int32_t rg_ZhuChuangKouLei::DispatchClick(ObjectBase* sender, int32_t mode) {
    const auto is = [sender](const ObjectBase& control) { return sender == &control; };
    const auto hideResultButtons = [this] {
        for (rg_KorvaneAnNiu1* b :
             {&ResultInsertButton, &ResultOverwriteButton, &ResultCopyButton, &ResultDiscardButton})
            b->window().show(false);
    };
    if (is(UndoRemoveNumbersButton)) {
        if (RemoveNumbersButton.textTag.empty())
            ShowInformation(u"还没有删除小标题序号，无需撤销");
        else
            ArticleEditor.SetHtml(RemoveNumbersButton.textTag);
    } else if (is(RemoveNumbersButton)) {
        // Never store or write an empty article for one that could not be read.
        const std::optional<WideText> before = ArticleEditor.GetHtml();
        if (!before) return 0;
        RemoveNumbersButton.textTag = *before;
        const std::optional<WideText> html = ArticleEditor.GetHtml();
        if (!html) return 0;
        ArticleEditor.SetHtml(RemoveSubtitleNumbers(*html));
    } else if (is(ResultDiscardButton)) {
        closeResultPopup();
        hideResultButtons();
    } else if (is(ResultInsertButton)) {
        closeResultPopup();
        bool readable = true;
        if (ToolSelectionText.empty()) {
            const std::optional<WideText> selection = ArticleEditor.GetSelectedHtml();
            readable = selection.has_value();
            if (selection) ToolSelectionText = *selection;
        }
        if (readable) ArticleEditor.InsertHtml(ToolSelectionText + ToolResultText);
        hideResultButtons();
    } else if (is(ResultOverwriteButton)) {
        closeResultPopup();
        ArticleEditor.InsertHtml(ToolResultText);
        hideResultButtons();
    } else if (is(ResultCopyButton)) {
        closeResultPopup();
        SetClipboardText(ToolResultText);
        hideResultButtons();
    } else if (is(RequirementsButton)) {
        GenerateRequirements(sender, mode);
    } else if (is(OutlineButton)) {
        GenerateOutline(sender, mode);
    } else if (is(PictureButton)) {
        OnPictureButton(sender, mode);
    } else if (is(ArticleButton)) {
        GenerateArticle(sender, mode);
    } else if (is(ContinueButton) || is(ExpandButton) || is(PolishButton) || is(RewriteButton) ||
               is(TranslateButton) || is(AskButton)) {
        RunEditingTool(sender, mode);
    } else if (is(PasteTitleButton)) {
        MainTitleBox.SetText(GetClipboardText());
    } else if (is(InsertPictureButton)) {
        // After the block the selection ends in, never inside a heading or a list item.
        ArticleEditor.InsertAfterSelection(BuildPictureParagraphHtml(PictureButton.textTag));
    } else if (is(PasteWordButton)) {
        ArticleEditor.PasteWord();
    } else if (is(PasteButton)) {
        if (ArticleEditor.SourceSwitchBox.checked)
            ArticleEditor.SetHtml(GetClipboardText());
        else
            ArticleEditor.PasteClipboard(0);
    } else if (is(CopyButton)) {
        if (ArticleEditor.SourceSwitchBox.checked) {
            // The source view always answers; a page that does not leaves the clipboard alone.
            if (const std::optional<WideText> html = ArticleEditor.GetHtml()) SetClipboardText(*html);
        } else
            ArticleEditor.CopyAsRichText(0);
        flashText(CopyButton, u"OK");
    } else if (is(CopyWordButton)) {
        ArticleEditor.CopyAsRichText(1);
        flashText(CopyWordButton, u"OK");
    } else if (is(CopyTitleButton)) {
        SetClipboardText(MainTitleBox.GetText());
        flashText(CopyTitleButton, u"已复制");
    } else if (is(PictureMenuButton)) {
        togglePopup(PicturePopup, PictureMenuButton, true);
    } else if (is(ArticleMenuButton)) {
        togglePopup(ArticleOptionsPopup, ArticleMenuButton, false);
    } else if (is(OutlineMenuButton)) {
        togglePopup(OutlineOptionsPopup, OutlineMenuButton, false);
    } else if (is(RequirementsMenuButton)) {
        togglePopup(RequirementsOptionsPopup, RequirementsMenuButton, false);
    } else if (is(TopicMenuButton)) {
        togglePopup(TopicOptionsPopup, TopicMenuButton, false);
    } else if (is(ViewRawAnswerButton)) {
        const WideText answer = ViewRawAnswerButton.textTag;
        ShowTextDialog(
            answer, u"这是AI返回的没有经过处理的原文（" + FromUtf8(std::to_string(answer.size())) + u"字）：",
            u"AI原文");
    } else if (is(ArticleViewButton)) {
        plat::Window(ArticleEditor.window()).show(true);
        OutlineScrollBox.window().show(false);
    } else if (is(OutlineViewButton)) {
        OutlineScrollBox.window().show(true);
        plat::Window(ArticleEditor.window()).show(false);
    } else if (is(ChangeTitleButton) || is(ShortenTitleButton) || is(ExpandTitleButton) ||
               is(TitleFromReferenceButton)) {
        GenerateTitles(sender, mode);
    } else if (is(AddOutlineRowButton)) {
        SetOutlineRow(0, WideText(), 1, -1);
        OutlineValueBoxes.get(0)->FocusEditPart();
    } else {
        EditOutline(sender, mode);
    }
    return 0;
}

int32_t rg_ZhuChuangKouLei::DispatchRightClick(ObjectBase* sender) {
    if (sender == &ArticleButton) {
        if (ViewRawAnswerButton.textTag.empty()) {
            ShowInformation(u"请先生成一次，才能根据生成结果重新排版显示！");
            return 0;
        }
        WideText answer = ViewRawAnswerButton.textTag;
        ConvertAnswerToHtml(answer, TypesetRadioGroup.GetSelectedIndex(),
                            ModelBox.GetSelectedIndex() == 0 ? 1 : 0);
        ArticleEditor.SetHtml(answer);
    } else if (sender == &ChangeTitleButton || sender == &ShortenTitleButton ||
               sender == &ExpandTitleButton || sender == &TitleFromReferenceButton) {
        DispatchClick(sender, 5);
    } else {
        for (int i = 0; i < OutlineValueBoxes.count(); ++i) {
            const ObjectBase* add = OutlineAddButtons.get(i);
            const ObjectBase* remove = OutlineDeleteButtons.get(i);
            if ((add && sender == add) || (remove && sender == remove)) {
                DispatchClick(sender, 1);
                break;
            }
        }
    }
    return 0;
}
