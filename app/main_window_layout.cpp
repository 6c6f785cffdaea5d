// The main window's layout: where the panes sit when the window is created and resized, the two
// pane switches of the banner, the outline scroll box's messages and the first activation.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/main_window.h"
#include "app/start_guard.h"
#include "editor/browser_runtime_check.h"
#include "platform/application.h"
#include "platform/font.h"
#include "platform/outside_world.h"
#include "platform/system_helpers.h"
#include "platform/window_order.h"
#include "util/file_basics.h"
#include "util/globals.h"
#include "util/text_codec.h"
#include "widgets/control_states.h"
#include "widgets/window_helpers.h"
#include "windows/input_box.h"

namespace {

constexpr int32_t Keep = plat::KeepPosition;
constexpr int32_t KeepSize = plat::KeepSize;

const WideText ReferencePrompt =
    u"如果需要参考指定文档或新闻素材来创作，则这里输入文档内容（不需要请清空）：";
const WideText DisclaimerSection = u"免责声明";
const WideText DisclaimerShownKey = u"已显示";
// The copies of earlier runs' work beside the data folder that a start has named, each a key (its
// path) of this section: each is named at one start only.
const WideText NamedCopiesSection = u"已提示的未保存副本";
const WideText DisclaimerCaption = u"《Quorella》免责声明。仅显示一次，请注意查看";
constexpr int32_t RelayHolderId = 65535;

WideText Number(int64_t value) {
    return FromUtf8(std::to_string(value));
}

// (int)(length x s), truncated toward zero.
int Scaled(int length) {
    return static_cast<int>(length * plat::DpiScale());
}

// A computed length below 0 stays 0: -1 would mean "keep".
int Length(int value) {
    return std::max(value, 0);
}

int WidthOf(const plat::Window& window) {
    return window.windowRect().width();
}

int HeightOf(const plat::Window& window) {
    return window.windowRect().height();
}

}  // namespace

void rg_ZhuChuangKouLei::LayoutOnCreated() {
    // The labels' own pictures lie under the controls placed on them.
    for (rg_KorvaneBiaoQian3* label :
         {&AudiencePanel, &DefinitionPanel, &ArticleRequirementsPanel, &TopicPanel, &CreationPanel})
        plat::LowerToBottom(label->surface().window());

    // The typesetting choice, in index order.
    TypesetRadioGroup.members.clear();
    for (rg_KorvaneXuanZhongKuang9* radio : {&KeepOriginalRadio, &PlainTextRadio, &HtmlRadio}) {
        TypesetRadioGroup.members.push_back(radio);
        radio->radioGroup.group = &TypesetRadioGroup;
    }

    // 3 to 5. The three stretching rows, each with the window's own font.
    const auto record = [](rg_KorvaneXuNiRongQiLei& layout, std::initializer_list<plat::Window> controls) {
        layout.Clear();
        for (const plat::Window& control : controls) layout.AddChild(control, {});
        layout.ResetLayout();
    };
    record(ToolbarLayout,
           {ContinueButton.window(), ExpandButton.window(), PolishButton.window(), RewriteButton.window(),
            TranslateButton.window(), LanguageBox.window(), AskButton.window(), QuestionBox.window(),
            PictureButton.window(), InsertPictureButton.window(), PictureMenuButton.window(),
            CopyButton.window(), CopyWordButton.window(), PasteButton.window(), PasteWordButton.window(),
            ResultInsertButton.window(), ResultOverwriteButton.window(), ResultCopyButton.window(),
            ResultDiscardButton.window()});
    record(TopicLayout, {MainTitleBox.window(), PasteTitleButton.window(), CopyTitleButton.window(),
                         ModelBox.window(), ChangeTitleButton.window(), ExpandTitleButton.window(),
                         ShortenTitleButton.window(), TitleFromReferenceButton.window()});
    record(CreationLayout, {RequirementsBox.window(), RequirementsButton.window(), CreationTypeBox.window(),
                            OutlineViewButton.window(), OutlineButton.window(), OutlineMenuButton.window(),
                            ArticleViewButton.window(), ArticleButton.window(), ArticleMenuButton.window()});

    // The tag icon lies over the requirements' text at its lower left: the text keeps clear of its
    // column (the box's own inner margin is the gap).
    const plat::Rect requirements = RequirementsBox.window().windowRect();
    const plat::Point boxAt = RequirementsBox.window().posInParent();
    const plat::Point iconAt = KeywordButton.window().posInParent();
    const int iconBottom = iconAt.y + HeightOf(KeywordButton.window());
    if (iconAt.y < boxAt.y + requirements.height() && iconBottom > boxAt.y) {
        const int covered =
            iconAt.x + WidthOf(KeywordButton.window()) - (boxAt.x + RequirementsBox.EditPartLeft());
        RequirementsBox.editPart().setTextMargins(std::max(covered, 0), 0, 0, 0);
    }

    articleRequirementsHeight_ = HeightOf(ArticleRequirementsPanel.window());
    tutorialLinkFromFoot_ = articleRequirementsHeight_ - TutorialLink.window().posInParent().y;

    // The hint's box is as tall as one line of its font, so no glyph is cut off.
    if (DefinitionHint.WindowExists()) {
        const int lineHeight = plat::TextExtent(DefinitionHint.GetFont(), DefinitionHint.GetText()).height;
        DefinitionHint.Move(Keep, Keep, KeepSize, std::max(lineHeight, HeightOf(DefinitionHint.window())));
    }
}

int32_t rg_ZhuChuangKouLei::LayoutOnResize(ObjectBase* sender, int32_t, int32_t, int32_t) {
    if (sender == this) ++counts_.resized;
    if (!WindowExists()) return 0;
    const plat::Rect client = window().clientRect();
    const int clientWidth = client.width();
    const int clientHeight = client.height();
    if (clientWidth == 0 || clientHeight == 0) return 0;

    plat::Window banner = BrandBanner.window();
    banner.moveSize(Keep, Keep, clientWidth, KeepSize);

    // The left pane's last panel ends at the form's foot by design. In a form shrunk to a lower screen
    // it gives up the empty room between its row of boxes and its link, so that the link stays on
    // the form; a form too low even for that leaves the panel as built.
    plat::Window requirements = ArticleRequirementsPanel.window();
    const int requirementsRoom = clientHeight - requirements.posInParent().y - Scaled(3);
    const int requirementsLeast =
        WordCountBox.window().posInParent().y + HeightOf(WordCountBox.window()) + tutorialLinkFromFoot_;
    const int requirementsHeight = requirementsRoom >= requirementsLeast
                                       ? std::min(requirementsRoom, articleRequirementsHeight_)
                                       : articleRequirementsHeight_;
    if (articleRequirementsHeight_ > 0 && requirementsHeight != HeightOf(requirements)) {
        requirements.moveSize(Keep, Keep, KeepSize, requirementsHeight);
        plat::Window link = TutorialLink.window();
        link.moveSize(Keep, requirementsHeight - tutorialLinkFromFoot_, KeepSize, KeepSize);
    }

    plat::Window creation = CreationPanel.window();
    plat::Window topic = TopicPanel.window();
    const int a = LeftPaneHidden != 0 ? DefinitionPanel.window().posInParent().x : CreationPanelLeft;
    bool justShown = false;
    bool justHidden = false;
    if (LeftPaneHidden != AppliedLeftPaneHidden) {
        AppliedLeftPaneHidden = LeftPaneHidden;
        justHidden = LeftPaneHidden != 0;
        justShown = !justHidden;
    }
    if (justShown) topic.moveSize(a, Keep, KeepSize, KeepSize);

    const int creationTop = creation.posInParent().y;
    creation.moveSize(justShown ? a : Keep, Keep, Length(clientWidth - Scaled(5) - a),
                      Length(clientHeight - creationTop - Scaled(5)));
    const int creationWidth = WidthOf(creation);

    plat::Window requirementsMenu = RequirementsMenuButton.window();
    requirementsMenu.moveSize(creationWidth - Scaled(2) - WidthOf(requirementsMenu), Keep, KeepSize,
                              KeepSize);
    topic.moveSize(Keep, Keep, creationWidth, KeepSize);

    // Each row keeps a margin on the right as wide as its left one.
    const auto relayout = [](rg_KorvaneXuNiRongQiLei& layout, int panelWidth) {
        if (layout.bounds.x == rg_KorvaneXuNiRongQiLei::Unset) return;
        layout.Relayout(Length(panelWidth - layout.bounds.x - layout.referenceBounds.x));
    };
    const int topicWidth = WidthOf(topic);
    relayout(TopicLayout, topicWidth);
    relayout(CreationLayout, creationWidth);

    plat::Window topicMenu = TopicMenuButton.window();
    topicMenu.moveSize(topicWidth - Scaled(2) - WidthOf(topicMenu), Keep, KeepSize, KeepSize);

    plat::Window scrollBox = OutlineScrollBox.window();
    const plat::Rect creationClient = creation.clientRect();
    const plat::Point boxAt = scrollBox.posInParent();
    scrollBox.moveSize(Keep, Keep, Length(creationClient.width() - Scaled(5) - boxAt.x),
                       Length(creationClient.height() - Scaled(5) - boxAt.y));

    plat::Window addRow = AddOutlineRowButton.window();
    const plat::Rect boxClient = scrollBox.clientRect();
    addRow.moveSize((boxClient.width() - WidthOf(addRow)) / 2, (boxClient.height() - HeightOf(addRow)) / 2,
                    KeepSize, KeepSize);

    plat::Window editor = ArticleEditor.window();
    if (EditorEnlarged != 0) {
        const int bannerHeight = HeightOf(banner);
        editor.moveSize(0, bannerHeight - 1, clientWidth, Length(clientHeight - bannerHeight));
    } else {
        const plat::Point at = scrollBox.posInParent();
        editor.moveSize(at.x, at.y, WidthOf(scrollBox), HeightOf(scrollBox));
    }

    // The editing tools along the bottom of the editor.
    ToolbarLayout.ScrollTo(0, HeightOf(editor) - HeightOf(PictureButton.window()),
                           Length(WidthOf(editor) - Scaled(116)));

    if (OutlineScrollBox.Container.exists()) LayoutOutlineRows();

    if (!SelectionPictureBytes.empty()) {
        const plat::Point at = PictureButton.window().posInParent();
        PictureBox.Move(at.x, at.y - SelectionPictureHeight, SelectionPictureWidth, SelectionPictureHeight);
    }

    if (justHidden) {
        topic.moveSize(a, Keep, KeepSize, KeepSize);
        creation.moveSize(a, Keep, KeepSize, KeepSize);
    }
    return 0;
}

void rg_ZhuChuangKouLei::ApplyLeftPaneState() {
    const bool hidden = LeftPaneHidden != 0;
    if (DefinitionPanel.WindowExists()) DefinitionPanel.window().show(!hidden);
    if (ArticleRequirementsPanel.WindowExists()) ArticleRequirementsPanel.window().show(!hidden);
    BrandBanner.SetCustomButton3Icon(hidden ? 528 : 522);
    BrandBanner.SetCustomButton3Text(hidden ? u"显示左侧" : u"隐藏左侧");
    rg_KorvaneAnNiu1& button = BrandBanner.CustomButton(2);
    if (button.WindowExists()) button.window().show(true);
}

void rg_ZhuChuangKouLei::ApplyEditorSize() {
    const bool enlarged = EditorEnlarged != 0;
    plat::Window editor = ArticleEditor.window();
    if (editor.exists()) {
        editor.setParent(enlarged ? window() : CreationPanel.window());
        editor.raiseNoActivate();
    }
    // The relay card stays above the panes, the enlarged editor included.
    if (RelayHolder.window().exists()) RelayHolder.window().raiseNoActivate();
    BrandBanner.SetCustomButton2Icon(enlarged ? 529 : 521);
    BrandBanner.SetCustomButton2Text(enlarged ? u"恢复编辑区" : u"扩大编辑区");
    rg_KorvaneAnNiu1& button = BrandBanner.CustomButton(1);
    if (button.WindowExists()) button.window().show(true);
    editor.show(true);
    if (OutlineScrollBox.WindowExists()) OutlineScrollBox.window().show(false);
}

int32_t rg_ZhuChuangKouLei::OnBannerButton(ObjectBase* sender, int32_t, int32_t index) {
    if (sender != &BrandBanner) return 0;
    switch (index) {
        case 0: {
            WideText document = ReferenceDocument;
            // An end while the box is open saves what was typed into it (walkState).
            const bool wasOpen = std::exchange(referenceBoxOpen_, true);
            const int32_t confirmed =
                SharedInputBox().ShowModal(ReferenceDocument, ReferencePrompt, {}, &document);
            referenceBoxOpen_ = wasOpen;
            // The window went while the box was open: nothing left to update.
            if (!WindowExists() || confirmed == 0) return 0;
            ReferenceDocument = document;
            BrandBanner.SetCustomButton1Text(
                u"参考文档.." +
                (ReferenceDocument.empty() ? WideText() : Number(ReferenceDocument.size()) + u"字"));
            break;
        }
        case 1:
            EditorEnlarged = EditorEnlarged != 0 ? 0 : 1;
            ApplyEditorSize();
            LayoutOnResize(nullptr, 0, 0, 0);
            break;
        case 2:
            LeftPaneHidden = LeftPaneHidden != 0 ? 0 : 1;
            ApplyLeftPaneState();
            LayoutOnResize(nullptr, 0, 0, 0);
            break;
        default:
            break;
    }
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnScrollBoxMessage(ObjectBase* sender, int32_t, int32_t message, intptr_t wParam,
                                               intptr_t lParam) {
    if (sender != &OutlineScrollBox) return 0;
    if (static_cast<uint32_t>(message) == rg_KorvaneGunDongKuang::WheelMessage) {
        rg_KorvaneGunDongTiao1& bar = OutlineScrollBox.verticalBar;
        if (!bar.WindowExists() || !bar.window().isVisible()) return 0;
        const int32_t step = ScaleByDpi(3);
        const auto delta = static_cast<int32_t>(static_cast<uint32_t>(wParam));
        bar.SetPosition(delta > 0 ? bar.Position - step : bar.Position + step);
        return 0;
    }
    if (static_cast<uint32_t>(message) == PictureProgressMessage) OnPictureRunProgress(wParam, lParam);
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnFirstActivated(ObjectBase*, int32_t) {
    ++counts_.firstActivated;
    LayoutOnResize(nullptr, 0, 0, 0);
    if (!WindowExists()) return 0;

    // Said once, before anything else asks: which stored files the start could not take in, and
    // where an earlier run's work went when its data folder was taken from it. A copy is marked as
    // named before the box shows, as the disclaimer is.
    std::vector<WideText> copies;
    for (const WideText& copy : CopiesOfEarlierRuns(GetDataFolder())) {
        if (!GlobalSettings.GetValue(NamedCopiesSection, copy, {}).isEmpty()) continue;
        copies.push_back(copy);
        GlobalSettings.SetValue(NamedCopiesSection, copy, u"真");
    }
    if (!copies.empty()) GlobalSettings.Save();
    if (const WideText notice = DescribeFilesNotTakenIn(GlobalSettings, copies); !notice.isEmpty()) {
        ShowMessageBox(notice, plat::message_box::IconWarning, InformationCaption, window());
        if (!WindowExists()) return 0;
    }

    // Making the card starts the relay connection; its first connect pumps messages.
    RelayHolderWidth = Scaled(RelayHolderWidth);
    RelayHolderHeight = Scaled(RelayHolderHeight);
    const plat::Rect client = window().clientRect();
    RelayHolder.Create(window(), client.width() / 2 - RelayHolderWidth / 2,
                       client.height() / 2 - RelayHolderHeight / 2, RelayHolderWidth, RelayHolderHeight,
                       RelayHolderId);
    if (!WindowExists()) return 0;

    // The user went to get the browser runtime: the program ends.
    if (EnsureWebView2Runtime() == 0) {
        Destroy();
        return 0;
    }
    if (!WindowExists()) return 0;

    // Marked as shown before it shows, so a disclaimer ended with the process stays shown once.
    if (GlobalSettings.GetValue(DisclaimerSection, DisclaimerShownKey, {}) != u"真") {
        GlobalSettings.SetValue(DisclaimerSection, DisclaimerShownKey, u"真");
        GlobalSettings.Save();
        SharedInputBox().ShowModal(DisclaimerText, {}, DisclaimerCaption);
    }
    return 0;
}
