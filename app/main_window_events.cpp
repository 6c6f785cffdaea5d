// The main window's control bindings, its small handlers and the two dispatchers through which
// every click and right click of a button reaches the creation workflow.
#include "app/main_window_events.h"

#include "app/main_window.h"
#include "article/answer_to_html.h"
#include "platform/application.h"
#include "platform/system_helpers.h"
#include "util/text_codec.h"
#include "widgets/colour_helpers.h"
#include "windows/code_input_box.h"

namespace {

constexpr uint32_t InformationIcon = 0x40;

void Inform(const WideText& text) {
    ShowMessageBox(text, InformationIcon, InformationCaption);
}

}  // namespace

WideText RemoveSubtitleNumbers(const WideText& html) {
    // Only a number that opens a line or a tag's text, past the blanks that indent it (they stay);
    // a decimal inside body text ("增长了 2.5 倍") stays too.
    const auto isBlank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\u3000'; };
    const auto isSpace = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    const auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    const size_t n = html.size();
    WideText out;
    out.reserve(n);
    size_t i = 0;
    while (i < n) {
        const bool opening = i == 0 || html[i - 1] == u'\r' || html[i - 1] == u'\n' || html[i - 1] == u'>';
        if (opening) {
            size_t j = i;
            while (j < n && isBlank(html[j])) ++j;
            size_t k = j;
            while (k < n && isDigit(html[k])) ++k;
            if (k > j && k < n && html[k] == u'.') {
                size_t m = k + 1;
                while (m < n && isDigit(html[m])) ++m;
                size_t e = m;
                while (e < n && isSpace(html[e])) ++e;
                if (m > k + 1 && e > m) {
                    out.append(html, i, j - i);
                    i = e;
                    continue;
                }
            }
        }
        out.push_back(html[i]);
        ++i;
    }
    return out;
}

WideText KeywordInsertion(const WideText& text, int start, int end, const WideText& keyword) {
    WideText inserted = keyword;
    if (start == end && keyword.find(u"[主标题]") == WideText::npos) {
        const int length = static_cast<int>(text.size());
        if (start > 0 && start <= length && text[start - 1] != u'，') inserted = u"，" + inserted;
        if (start >= 0 && start < length && text[start] != u'，') inserted += u"，";
    }
    return inserted;
}

int PopupLeftForButton(int buttonLeft, int buttonWidth, int popupWidth) {
    return buttonLeft + buttonWidth > popupWidth ? buttonLeft + buttonWidth - popupWidth : 0;
}

void rg_ZhuChuangKouLei::bindControlEvents() {
    EventReceiver* receiver = formReceiver();
    using W = rg_ZhuChuangKouLei;
    const std::initializer_list<rg_KorvaneAnNiu1*> buttons = {&KeywordButton,
                                                              &RequirementsButton,
                                                              &RemoveNumbersButton,
                                                              &UndoRemoveNumbersButton,
                                                              &ViewRawAnswerButton,
                                                              &PasteWordButton,
                                                              &PasteButton,
                                                              &CopyWordButton,
                                                              &CopyButton,
                                                              &AskButton,
                                                              &PictureMenuButton,
                                                              &TranslateButton,
                                                              &RewriteButton,
                                                              &PolishButton,
                                                              &ExpandButton,
                                                              &ContinueButton,
                                                              &PictureButton,
                                                              &InsertPictureButton,
                                                              &ResultInsertButton,
                                                              &ResultOverwriteButton,
                                                              &ResultCopyButton,
                                                              &ResultDiscardButton,
                                                              &ArticleMenuButton,
                                                              &ArticleButton,
                                                              &OutlineMenuButton,
                                                              &OutlineButton,
                                                              &RequirementsMenuButton,
                                                              &OutlineViewButton,
                                                              &ArticleViewButton,
                                                              &AddOutlineRowButton,
                                                              &TitleFromReferenceButton,
                                                              &ShortenTitleButton,
                                                              &ExpandTitleButton,
                                                              &CopyTitleButton,
                                                              &PasteTitleButton,
                                                              &TopicMenuButton,
                                                              &ChangeTitleButton};
    const std::initializer_list<rg_KorvaneAnNiu1*> checks = {
        &UseOutlineCheck, &RefineExpansionCheck,          &KeepOriginalRadio,      &PlainTextRadio,
        &HtmlRadio,       &RequirementsUseReferenceCheck, &AllowDescriptionsCheck, &TopicUseReferenceCheck,
        &AudienceCheck};
    for (rg_KorvaneAnNiu1* button : buttons) button->Clicked.bind(&W::OnClickEvent, receiver);
    for (rg_KorvaneAnNiu1* check : checks) check->Clicked.bind(&W::OnCheckBoxClicked, receiver);
    for (const auto& group : {buttons, checks})
        for (rg_KorvaneAnNiu1* button : group) button->RightClicked.bind(&W::OnRightClickEvent, receiver);

    std::vector<rg_KorvaneZuGeKuang1*> combos = {
        &KeywordBox,      &RequirementStyleBox, &LanguageBox,   &QuestionBox, &RequirementsBox,
        &CreationTypeBox, &MainTitleBox,        &ModelBox,      &RoleBox,     &StyleBox,
        &DomainBox,       &PurposeBox,          &InteractionBox};
    for (rg_KorvaneZuGeKuang1& box : AudienceBoxes) combos.push_back(&box);
    for (rg_KorvaneZuGeKuang1* box : {&WordCountBox, &ParagraphsBox, &SubParagraphsBox})
        combos.push_back(box);
    for (rg_KorvaneZuGeKuang1* box : combos) {
        box->SelectionChanged.bind(&W::OnComboSelectionChanged, receiver);
        box->SelectionChanging.bind(&W::OnRequirementTextChanged, receiver);
        box->KeyDown.bind(&W::OnQuestionBoxKey, receiver);
        box->FocusLost.bind(&W::OnPopupHide, receiver);
        box->DropDownClosed.bind(&W::OnPopupHideSecond, receiver);
        box->ItemColour.bind(&W::OnComboItemColour, receiver);
        box->DoubleClicked.bind(&W::OnDefinitionComboEdited, receiver);
    }

    for (ShapeBox* popup : {&ArticleOptionsPopup, &RequirementsOptionsPopup, &PicturePopup,
                            &OutlineOptionsPopup, &TopicOptionsPopup}) {
        popup->KeyDown.bind(&W::OnPopupKeyDown, receiver);
        popup->Clicked.bind(&W::OnPopupClicked, receiver);
        popup->FocusLost.bind(&W::OnPopupFocusLost, receiver);
    }
    PictureBox.FocusLost.bind(&W::OnPictureBoxFocusLost, receiver);
    for (rg_KorvaneBiaoQian3* label : {&CreationPanel, &TypesetLabel, &TopicPanel, &DefinitionPanel,
                                       &AudiencePanel, &ArticleRequirementsPanel})
        label->Clicked.bind(&W::OnTopicPanelClicked, receiver);

    // Hover effects and the picture box (main_window_hover.cpp).
    for (const auto& group : {buttons, checks}) {
        for (rg_KorvaneAnNiu1* button : group) {
            button->Hovered.bind(&W::OnSelectAllFocus, receiver);
            button->MouseLeft.bind(&W::OnToolButtonPopupHide, receiver);
            button->MouseMoved.bind(&W::OnResultHover, receiver);
        }
    }
    for (rg_KorvaneZuGeKuang1* box : combos) box->MouseLeft.bind(&W::OnPopupStateHide, receiver);
    PicturePanel.Clicked.bind(&W::OnPicturePanelClicked, receiver);
    PictureBox.MouseMoved.bind(&W::OnPictureBoxMouseMoved, receiver);
    PictureBox.Clicked.bind(&W::OnPictureBoxClicked, receiver);
    PictureBox.RightClicked.bind(&W::OnPictureBoxRightClicked, receiver);
    for (rg_timer1* timer : {&PictureButtonTimer, &TopicTimer}) timer->Tick.bind(&W::OnTimerTick, receiver);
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
    if (sender == &QuestionBox && key == 13) DispatchClick(&AskButton, 0);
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
    return 0;
}

// --- Popups and the other controls ---

int32_t rg_ZhuChuangKouLei::OnPopupKeyDown(ObjectBase* sender, int32_t, int32_t key, int32_t) {
    if (key == 27) static_cast<ShapeBox*>(sender)->Show(false);
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnPopupClicked(ObjectBase* sender, int32_t, int32_t, int32_t) {
    static_cast<ShapeBox*>(sender)->Show(false);
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnPopupFocusLost(ObjectBase* sender, int32_t) {
    TopicTimer.SetInterval(0);
    auto* popup = static_cast<ShapeBox*>(sender);
    // Focus moving to the popup's own menu button leaves it open, so that the button's click
    // closes it instead of opening it again.
    const plat::Window focus = plat::Window::focusWindow();
    const rg_KorvaneAnNiu1* owner = popup == &ArticleOptionsPopup        ? &ArticleMenuButton
                                    : popup == &RequirementsOptionsPopup ? &RequirementsMenuButton
                                    : popup == &PicturePopup             ? &PictureMenuButton
                                    : popup == &OutlineOptionsPopup      ? &OutlineMenuButton
                                                                         : &TopicMenuButton;
    for (plat::Window w = focus; w.exists(); w = w.parent()) {
        if (w == owner->window()) return 0;
        // A click on one of its own options takes the focus: the popup stays open for the next
        // choice and takes the focus back, so that leaving it later still closes it.
        if (w == popup->window()) {
            plat::Window handle = popup->window();
            handle.setFocus();
            return 0;
        }
    }
    popup->Show(false);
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
        popup.Show(false);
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
    const int top = abovePictureButton ? PictureButton.window().posInParent().y - (own.bottom - own.top)
                                       : popup.window().posInParent().y;
    popup.Move(left, top, plat::KeepSize, plat::KeepSize);
    plat::Window handle = popup.window();
    // Above everything else in its panel, the editor included, while it shows.
    handle.raiseNoActivate();
    popup.Show(true);
    handle.setFocus();
}

void rg_ZhuChuangKouLei::flashText(rg_KorvaneAnNiu1& button, const WideText& flash, const WideText& normal) {
    button.SetText(flash);
    const bool never = false;
    WaitPumpingMessages(never, 500);
    button.SetText(normal);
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
            Inform(u"还没有删除小标题序号，无需撤销");
        else
            ArticleEditor.SetHtml(RemoveNumbersButton.textTag);
    } else if (is(RemoveNumbersButton)) {
        const WideText before = ArticleEditor.GetHtml();
        if (ArticleEditor.ReadFailed()) return 0;  // never store or write an empty article
        RemoveNumbersButton.textTag = before;
        const WideText html = ArticleEditor.GetHtml();
        if (ArticleEditor.ReadFailed()) return 0;
        ArticleEditor.SetHtml(RemoveSubtitleNumbers(html));
    } else if (is(ResultDiscardButton)) {
        closeResultPopup();
        hideResultButtons();
    } else if (is(ResultInsertButton)) {
        closeResultPopup();
        if (ToolSelectionText.empty()) ToolSelectionText = ArticleEditor.GetSelectedHtml();
        if (!ArticleEditor.ReadFailed()) ArticleEditor.InsertHtml(ToolSelectionText + ToolResultText);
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
        const WideText selection = ArticleEditor.GetSelectedHtml();
        if (ArticleEditor.ReadFailed()) return 0;
        const WideText separator = selection.empty() ? WideText() : WideText(u"\r\n");
        ArticleEditor.InsertHtml(selection + separator + BuildPictureParagraphHtml(PictureButton.textTag));
    } else if (is(PasteWordButton)) {
        ArticleEditor.PasteWord();
    } else if (is(PasteButton)) {
        if (ArticleEditor.SourceSwitchBox.checked)
            ArticleEditor.SetHtml(GetClipboardText());
        else
            ArticleEditor.PasteClipboard(0);
    } else if (is(CopyButton)) {
        if (ArticleEditor.SourceSwitchBox.checked)
            SetClipboardText(ArticleEditor.GetHtml());
        else
            ArticleEditor.CopyAsRichText(0);
        flashText(CopyButton, u"OK", u"复制");
    } else if (is(CopyWordButton)) {
        ArticleEditor.CopyAsRichText(1);
        flashText(CopyWordButton, u"OK", u"Doc");
    } else if (is(CopyTitleButton)) {
        SetClipboardText(MainTitleBox.GetText());
        flashText(CopyTitleButton, u"已复制", u"复制标题");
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
    } else {
        EditOutline(sender, mode);
    }
    return 0;
}

int32_t rg_ZhuChuangKouLei::DispatchRightClick(ObjectBase* sender) {
    if (sender == &ArticleButton) {
        if (ViewRawAnswerButton.textTag.empty()) {
            Inform(u"请先生成一次，才能根据生成结果重新排版显示！");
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
