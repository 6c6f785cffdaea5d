#include "app/main_window.h"

#include <tuple>

#include "app/main_window_snapshot.h"
#include "app/program_texts.h"
#include "platform/application.h"
#include "platform/outside_world.h"
#include "util/text_codec.h"

namespace {

const WideText MainWindowTitle = u"Korvane·Quorella v[版本名称] 支持 DeepSeek";

}  // namespace

rg_ZhuChuangKouLei::rg_ZhuChuangKouLei() {
    setMemberDefaults();
}

rg_ZhuChuangKouLei::~rg_ZhuChuangKouLei() {
    // Workers and the relay's thread reach the window through its receiver; stop them first.
    detachEvents();
}

void rg_ZhuChuangKouLei::setMemberDefaults() {
    // 1. The window's own receiver, through which every control reaches its handlers.
    EventReceiver* receiver = formReceiver();
    // 2. Fields.
    DisclaimerText = ::DisclaimerText;
    LeftPaneHidden = 1;
    EditorEnlarged = 0;
    CreationPanelLeft = 0;
    OutlineAddIcon = 509;
    OutlineDeleteIcon = 507;
    ExpansionStopRequested = 0;
    ExpansionRunning = 0;
    InsertedPictureCount = 0;
    PlannedPictureCount = 0;
    PictureStopRequested = 0;
    ToolIndex = 0;
    DefinitionItemColour = 0;
    AppliedLeftPaneHidden = 0;
    ReferenceDocument = SampleReferenceDocument;
    SelectionPictureWidth = 0;
    SelectionPictureHeight = 0;
    PictureBoxState = 0;
    RelayHolderWidth = 523;
    RelayHolderHeight = 236;
    // 3. Title; the banner fills in the version.
    SetTitle(MainWindowTitle);
    // 4. Maximise, minimise, system menu, resizable; Esc does not close the main window.
    SetFormOptions(plat::FormOptions{true, true, true, true});
    SetCloseOnEsc(false);
    // 5. The three layout records stretch their controls with the window's width.
    ToolbarLayout.Proportional = 1;
    TopicLayout.Proportional = 1;
    CreationLayout.Proportional = 1;
    // 6. Wiring of the sub-objects.
    ArticlePool.BindTaskEvent(&rg_ZhuChuangKouLei::OnPictureTask, receiver);
    SelectionPool.BindTaskEvent(&rg_ZhuChuangKouLei::OnPictureTask, receiver);
    TipBox.StayOpenQuery.bind(&rg_ZhuChuangKouLei::OnTipBoxStayOpen, receiver);
    PictureHover.MouseLeft.bind(&rg_ZhuChuangKouLei::OnPictureHoverLeft, receiver);
    RelayHolder.Connection.StatusChanged.bind(&rg_ZhuChuangKouLei::OnRelayStatus, receiver);
    // An upgrade that cannot finish sends the user to the banner's home page.
    RelayHolder.HomePageSource = [this] { return WideText(BrandBanner.GetHomePageAddress()); };
}

int rg_ZhuChuangKouLei::DefaultWidth() const {
    return static_cast<int>(DesignWidth * plat::DpiScale() + 0.5);
}

int rg_ZhuChuangKouLei::DefaultHeight() const {
    return static_cast<int>(DesignHeight * plat::DpiScale() + 0.5);
}

void rg_ZhuChuangKouLei::BindEvents() {
    EventReceiver* receiver = formReceiver();
    Created.bind(&rg_ZhuChuangKouLei::OnCreated, receiver);
    Resized.bind(&rg_ZhuChuangKouLei::LayoutOnResize, receiver);
    FirstActivated.bind(&rg_ZhuChuangKouLei::OnFirstActivated, receiver);
    Destroyed.bind(&rg_ZhuChuangKouLei::OnDestroy, receiver);
    bindControlEvents();
    bindLayoutEvents();
}

int32_t rg_ZhuChuangKouLei::OnCreated(ObjectBase*, int32_t) {
    ++counts_.created;
    CreationPanelLeft = CreationPanel.window().posInParent().x;
    LayoutOnCreated();
    SaveRestoreState(0);
    CopyWordButton.window().show(plat::DpiScale() != 1.0);
    OnComboSelectionChanged(&CreationTypeBox, 0);
    OnAudienceBoxClicked(&AudienceCheck, 0);
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnDestroy(ObjectBase*, int32_t) {
    ++counts_.destroyed;
    // A running picture run stops queueing instead of pausing through every candidate.
    PictureStopRequested = 1;
    RelayHolder.Connection.Stop();
    SaveRestoreState(1);
    closingArticle_.reset();
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnTipBoxStayOpen(ObjectBase*, int32_t) {
    // The tip of a result stays while the mouse is on any of the four result buttons.
    const plat::Point cursor = plat::Outside().cursorPos();
    for (const rg_KorvaneAnNiu1* button :
         {&ResultInsertButton, &ResultOverwriteButton, &ResultCopyButton, &ResultDiscardButton}) {
        if (!button->WindowExists()) continue;
        const plat::Rect r = button->window().windowRect();
        if (cursor.x >= r.left && cursor.x < r.right && cursor.y >= r.top && cursor.y < r.bottom) return 1;
    }
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnPictureHoverLeft(ObjectBase*, int32_t, plat::Window, plat::Window, int32_t) {
    PictureBoxState = 0;
    // (Re)started: its tick hides the picture box unless the pointer came back.
    PictureButtonTimer.SetInterval(0);
    PictureButtonTimer.SetInterval(200);
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnRelayStatus(ObjectBase* sender, int32_t, const WideText& status,
                                          const WideText& tip) {
    // Only the connection the holder owns speaks for the program.
    if (sender != &RelayHolder.Connection) return 0;
    SetBannerLabelText(BrandBanner.CustomLink(3), status);
    BrandBanner.CustomLink(3).SetTip(tip);
    // The button keeps the tooltip text as its own copy.
    BrandBanner.CustomButton(3).SetTip(tip);
    return 0;
}

std::vector<plat::UiDumpEntry> rg_ZhuChuangKouLei::UiDumpEntries() const {
    std::vector<plat::UiDumpEntry> entries;
    const auto add = [&](const char16_t* name, const ObjectBase& object, const plat::Window& window,
                         const WideText& text = {}) {
        if (!window.exists()) return;
        entries.push_back(
            {name, FromUtf8(object.classDescriptor().name), window, text, DescribeControlForDump(object)});
    };
    add(u"ArticleEditor", ArticleEditor, ArticleEditor.window());
    add(u"BrandBanner", BrandBanner, BrandBanner.window());
    add(u"CreationPanel", CreationPanel, CreationPanel.window(), CreationPanel.GetText());
    add(u"KeywordButton", KeywordButton, KeywordButton.window(), KeywordButton.GetText());
    add(u"KeywordBox", KeywordBox, KeywordBox.window(), KeywordBox.GetText());
    add(u"RequirementsButton", RequirementsButton, RequirementsButton.window(), RequirementsButton.GetText());
    add(u"ArticleOptionsPopup", ArticleOptionsPopup, ArticleOptionsPopup.window());
    add(u"RemoveNumbersButton", RemoveNumbersButton, RemoveNumbersButton.window(),
        RemoveNumbersButton.GetText());
    add(u"UndoRemoveNumbersButton", UndoRemoveNumbersButton, UndoRemoveNumbersButton.window(),
        UndoRemoveNumbersButton.GetText());
    add(u"UseOutlineCheck", UseOutlineCheck, UseOutlineCheck.window(), UseOutlineCheck.GetText());
    add(u"RefineExpansionCheck", RefineExpansionCheck, RefineExpansionCheck.window(),
        RefineExpansionCheck.GetText());
    add(u"TypesetLabel", TypesetLabel, TypesetLabel.window(), TypesetLabel.GetText());
    add(u"KeepOriginalRadio", KeepOriginalRadio, KeepOriginalRadio.window(), KeepOriginalRadio.GetText());
    add(u"PlainTextRadio", PlainTextRadio, PlainTextRadio.window(), PlainTextRadio.GetText());
    add(u"HtmlRadio", HtmlRadio, HtmlRadio.window(), HtmlRadio.GetText());
    add(u"ViewRawAnswerButton", ViewRawAnswerButton, ViewRawAnswerButton.window(),
        ViewRawAnswerButton.GetText());
    add(u"RequirementsOptionsPopup", RequirementsOptionsPopup, RequirementsOptionsPopup.window());
    add(u"RequirementStyleBox", RequirementStyleBox, RequirementStyleBox.window(),
        RequirementStyleBox.GetText());
    add(u"RequirementsUseReferenceCheck", RequirementsUseReferenceCheck,
        RequirementsUseReferenceCheck.window(), RequirementsUseReferenceCheck.GetText());
    add(u"PicturePopup", PicturePopup, PicturePopup.window());
    add(u"PicturePanel", PicturePanel, PicturePanel.window());
    add(u"PasteWordButton", PasteWordButton, PasteWordButton.window(), PasteWordButton.GetText());
    add(u"PasteButton", PasteButton, PasteButton.window(), PasteButton.GetText());
    add(u"CopyWordButton", CopyWordButton, CopyWordButton.window(), CopyWordButton.GetText());
    add(u"CopyButton", CopyButton, CopyButton.window(), CopyButton.GetText());
    add(u"AskButton", AskButton, AskButton.window(), AskButton.GetText());
    add(u"PictureMenuButton", PictureMenuButton, PictureMenuButton.window(), PictureMenuButton.GetText());
    add(u"TranslateButton", TranslateButton, TranslateButton.window(), TranslateButton.GetText());
    add(u"RewriteButton", RewriteButton, RewriteButton.window(), RewriteButton.GetText());
    add(u"PolishButton", PolishButton, PolishButton.window(), PolishButton.GetText());
    add(u"ExpandButton", ExpandButton, ExpandButton.window(), ExpandButton.GetText());
    add(u"PictureBox", PictureBox, PictureBox.window());
    add(u"ContinueButton", ContinueButton, ContinueButton.window(), ContinueButton.GetText());
    add(u"PictureButton", PictureButton, PictureButton.window(), PictureButton.GetText());
    add(u"PictureButtonTimer", PictureButtonTimer, PictureButtonTimer.window());
    add(u"InsertPictureButton", InsertPictureButton, InsertPictureButton.window(),
        InsertPictureButton.GetText());
    add(u"ResultInsertButton", ResultInsertButton, ResultInsertButton.window(), ResultInsertButton.GetText());
    add(u"ResultOverwriteButton", ResultOverwriteButton, ResultOverwriteButton.window(),
        ResultOverwriteButton.GetText());
    add(u"ResultCopyButton", ResultCopyButton, ResultCopyButton.window(), ResultCopyButton.GetText());
    add(u"ResultDiscardButton", ResultDiscardButton, ResultDiscardButton.window(),
        ResultDiscardButton.GetText());
    add(u"LanguageBox", LanguageBox, LanguageBox.window(), LanguageBox.GetText());
    add(u"QuestionBox", QuestionBox, QuestionBox.window(), QuestionBox.GetText());
    add(u"ArticleMenuButton", ArticleMenuButton, ArticleMenuButton.window(), ArticleMenuButton.GetText());
    add(u"ArticleButton", ArticleButton, ArticleButton.window(), ArticleButton.GetText());
    add(u"OutlineMenuButton", OutlineMenuButton, OutlineMenuButton.window(), OutlineMenuButton.GetText());
    add(u"OutlineButton", OutlineButton, OutlineButton.window(), OutlineButton.GetText());
    add(u"OutlineOptionsPopup", OutlineOptionsPopup, OutlineOptionsPopup.window());
    add(u"AllowDescriptionsCheck", AllowDescriptionsCheck, AllowDescriptionsCheck.window(),
        AllowDescriptionsCheck.GetText());
    add(u"RequirementsMenuButton", RequirementsMenuButton, RequirementsMenuButton.window(),
        RequirementsMenuButton.GetText());
    add(u"OutlineViewButton", OutlineViewButton, OutlineViewButton.window(), OutlineViewButton.GetText());
    add(u"RequirementsBox", RequirementsBox, RequirementsBox.window(), RequirementsBox.GetText());
    add(u"ArticleViewButton", ArticleViewButton, ArticleViewButton.window(), ArticleViewButton.GetText());
    add(u"OutlineScrollBox", OutlineScrollBox,
        const_cast<rg_KorvaneGunDongKuang&>(OutlineScrollBox).window());
    add(u"AddOutlineRowButton", AddOutlineRowButton, AddOutlineRowButton.window(),
        AddOutlineRowButton.GetText());
    add(u"OutlineContainer", OutlineContainer, OutlineContainer.window());
    add(u"CreationTypeBox", CreationTypeBox, CreationTypeBox.window(), CreationTypeBox.GetText());
    add(u"TopicPanel", TopicPanel, TopicPanel.window(), TopicPanel.GetText());
    add(u"TopicOptionsPopup", TopicOptionsPopup, TopicOptionsPopup.window());
    add(u"TopicUseReferenceCheck", TopicUseReferenceCheck, TopicUseReferenceCheck.window(),
        TopicUseReferenceCheck.GetText());
    add(u"TitleFromReferenceButton", TitleFromReferenceButton, TitleFromReferenceButton.window(),
        TitleFromReferenceButton.GetText());
    add(u"ShortenTitleButton", ShortenTitleButton, ShortenTitleButton.window(), ShortenTitleButton.GetText());
    add(u"ExpandTitleButton", ExpandTitleButton, ExpandTitleButton.window(), ExpandTitleButton.GetText());
    add(u"CopyTitleButton", CopyTitleButton, CopyTitleButton.window(), CopyTitleButton.GetText());
    add(u"PasteTitleButton", PasteTitleButton, PasteTitleButton.window(), PasteTitleButton.GetText());
    add(u"MainTitleBox", MainTitleBox, MainTitleBox.window(), MainTitleBox.GetText());
    add(u"TopicMenuButton", TopicMenuButton, TopicMenuButton.window(), TopicMenuButton.GetText());
    add(u"ChangeTitleButton", ChangeTitleButton, ChangeTitleButton.window(), ChangeTitleButton.GetText());
    add(u"ModelBox", ModelBox, ModelBox.window(), ModelBox.GetText());
    add(u"TopicTimer", TopicTimer, TopicTimer.window());
    add(u"DefinitionPanel", DefinitionPanel, DefinitionPanel.window(), DefinitionPanel.GetText());
    add(u"RoleBox", RoleBox, RoleBox.window(), RoleBox.GetText());
    add(u"StyleBox", StyleBox, StyleBox.window(), StyleBox.GetText());
    add(u"DomainBox", DomainBox, DomainBox.window(), DomainBox.GetText());
    add(u"PurposeBox", PurposeBox, PurposeBox.window(), PurposeBox.GetText());
    add(u"InteractionBox", InteractionBox, InteractionBox.window(), InteractionBox.GetText());
    add(u"AudiencePanel", AudiencePanel, AudiencePanel.window(), AudiencePanel.GetText());
    add(u"AudienceCheck", AudienceCheck, AudienceCheck.window(), AudienceCheck.GetText());
    for (size_t i = 0; i < AudienceBoxes.size(); ++i) {
        const WideText name = u"AudienceBoxes[" + FromUtf8(std::to_string(i)) + u"]";
        add(name.c_str(), AudienceBoxes[i], AudienceBoxes[i].window(), AudienceBoxes[i].GetText());
    }
    add(u"DefinitionHint", DefinitionHint, DefinitionHint.window(), DefinitionHint.GetText());
    add(u"ArticleRequirementsPanel", ArticleRequirementsPanel, ArticleRequirementsPanel.window(),
        ArticleRequirementsPanel.GetText());
    add(u"TutorialLink", TutorialLink, TutorialLink.window(), TutorialLink.GetText());
    add(u"WordCountBox", WordCountBox, WordCountBox.window(), WordCountBox.GetText());
    add(u"ParagraphsBox", ParagraphsBox, ParagraphsBox.window(), ParagraphsBox.GetText());
    add(u"SubParagraphsBox", SubParagraphsBox, SubParagraphsBox.window(), SubParagraphsBox.GetText());
    const auto addArray = [&](const char16_t* name, const auto& array) {
        for (int i = 0; i < array.count(); ++i) {
            const auto& control = *array.get(i);
            const WideText indexed = name + (u"[" + FromUtf8(std::to_string(i)) + u"]");
            add(indexed.c_str(), control, control.window(), control.GetText());
        }
    };
    addArray(u"OutlineValueBoxes", OutlineValueBoxes);
    addArray(u"OutlineAddButtons", OutlineAddButtons);
    addArray(u"OutlineDeleteButtons", OutlineDeleteButtons);
    add(u"TipBox", TipBox, const_cast<rg_KorvaneDiShiKuang&>(TipBox).window());
    add(u"RelayHolder", RelayHolder, RelayHolder.window());
    return entries;
}

namespace {

// The members that load and save, in declaration order; windows, pools' threads and the picture's
// pixels are not state.
// The members that load and save, in declaration order around the outline row arrays; windows,
// the pools' threads and the picture's pixels are not state.
auto membersBeforeRows(rg_ZhuChuangKouLei& w) {
    return std::tie(
        w.ArticleEditor, w.BrandBanner, w.DisclaimerText, w.CreationPanel, w.KeywordButton, w.KeywordBox,
        w.RequirementsButton, w.ArticleOptionsPopup, w.RemoveNumbersButton, w.UndoRemoveNumbersButton,
        w.UseOutlineCheck, w.RefineExpansionCheck, w.TypesetLabel, w.KeepOriginalRadio, w.PlainTextRadio,
        w.HtmlRadio, w.ViewRawAnswerButton, w.RequirementsOptionsPopup, w.RequirementStyleBox,
        w.RequirementsUseReferenceCheck, w.PicturePopup, w.PicturePanel, w.PasteWordButton, w.PasteButton,
        w.CopyWordButton, w.CopyButton, w.AskButton, w.PictureMenuButton, w.TranslateButton, w.RewriteButton,
        w.PolishButton, w.ExpandButton, w.PictureBox, w.ContinueButton, w.PictureButton, w.PictureButtonTimer,
        w.InsertPictureButton, w.ResultInsertButton, w.ResultOverwriteButton, w.ResultCopyButton,
        w.ResultDiscardButton, w.LanguageBox, w.QuestionBox, w.ArticleMenuButton, w.ArticleButton,
        w.OutlineMenuButton, w.OutlineButton, w.OutlineOptionsPopup, w.AllowDescriptionsCheck,
        w.RequirementsMenuButton, w.OutlineViewButton, w.RequirementsBox, w.ArticleViewButton,
        w.OutlineScrollBox, w.AddOutlineRowButton, w.OutlineContainer, w.CreationTypeBox, w.TopicPanel,
        w.TopicOptionsPopup, w.TopicUseReferenceCheck, w.TitleFromReferenceButton, w.ShortenTitleButton,
        w.ExpandTitleButton, w.CopyTitleButton, w.PasteTitleButton, w.MainTitleBox, w.TopicMenuButton,
        w.ChangeTitleButton, w.ModelBox, w.TopicTimer, w.DefinitionPanel, w.RoleBox, w.StyleBox, w.DomainBox,
        w.PurposeBox, w.InteractionBox, w.AudiencePanel, w.AudienceCheck, w.AudienceBoxes[0],
        w.AudienceBoxes[1], w.AudienceBoxes[2], w.AudienceBoxes[3], w.AudienceBoxes[4], w.AudienceBoxes[5],
        w.AudienceBoxes[6], w.AudienceBoxes[7], w.AudienceBoxes[8], w.AudienceBoxes[9], w.AudienceBoxes[10],
        w.AudienceBoxes[11], w.AudienceBoxes[12], w.AudienceBoxes[13], w.AudienceBoxes[14],
        w.AudienceBoxes[15], w.AudienceBoxes[16], w.AudienceBoxes[17], w.AudienceBoxes[18],
        w.AudienceBoxes[19], w.DefinitionHint, w.ArticleRequirementsPanel, w.TutorialLink, w.WordCountBox,
        w.ParagraphsBox, w.SubParagraphsBox, w.TypesetRadioGroup, w.ToolbarLayout, w.TopicLayout,
        w.CreationLayout, w.LeftPaneHidden, w.EditorEnlarged, w.CreationPanelLeft, w.AiRecord);
}

auto membersAfterRows(rg_ZhuChuangKouLei& w) {
    return std::tie(w.OutlineAddIcon, w.OutlineDeleteIcon, w.ExpansionStopRequested, w.ExpansionRunning,
                    w.ArticlePool, w.PictureCandidates, w.RunArticleText, w.InsertedPictureCount,
                    w.PlannedPictureCount, w.LastPictureError, w.ArticleLock, w.SelectionPool, w.TipBox,
                    w.WarnedOutlineModels, w.PictureStopRequested, w.ToolSelectionText, w.ToolResultText,
                    w.ToolName, w.ToolIndex, w.TitleHistory, w.RequirementsHistory, w.DefinitionItemColour,
                    w.AppliedLeftPaneHidden, w.ReferenceDocument, w.PictureHover, w.SelectionPictureBytes,
                    w.SelectionPictureWidth, w.SelectionPictureHeight, w.SelectionPictureText, w.ResultHover,
                    w.PictureBoxState, w.PictureWindow, w.RelayHolder, w.RelayHolderWidth,
                    w.RelayHolderHeight);
}

template <class Row>
void saveRows(ObjectStream& stream, const ObjectArray<Row>& rows) {
    stream.writeInt32(rows.count());
    for (int i = 0; i < rows.count(); ++i) rows.get(i)->save(stream);
}

template <class Row>
void loadRows(ObjectStream& stream, ObjectArray<Row>& rows) {
    rows.clear();
    const int32_t count = stream.readInt32();
    for (int32_t i = 0; i < count && stream.ok(); ++i) {
        Row row;
        row.load(stream);
        if (stream.ok()) rows.add(row);
    }
}

template <class Tuple>
void saveAll(ObjectStream& stream, const Tuple& members) {
    std::apply([&](const auto&... member) { (object_detail::saveValue(stream, member), ...); }, members);
}

template <class Tuple>
void loadAll(ObjectStream& stream, Tuple members) {
    std::apply([&](auto&... member) { (object_detail::loadValue(stream, member), ...); }, members);
}

}  // namespace

namespace {

ByteBuffer streamed(const rg_ZhuChuangKouLei& window) {
    ObjectStream stream;
    window.save(stream);
    return stream.bytes();
}

}  // namespace

bool rg_ZhuChuangKouLei::equals(const ObjectBase& other) const {
    const auto* same = dynamic_cast<const rg_ZhuChuangKouLei*>(&other);
    if (!same) return false;
    return same == this || streamed(*same) == streamed(*this);
}

std::unique_ptr<ObjectBase> rg_ZhuChuangKouLei::clone() const {
    auto copy = std::make_unique<rg_ZhuChuangKouLei>();
    copy->assignFrom(*this);
    return copy;
}

bool rg_ZhuChuangKouLei::assignFrom(const ObjectBase& other) {
    const auto* same = dynamic_cast<const rg_ZhuChuangKouLei*>(&other);
    if (!same) return false;
    if (same == this) return true;
    ObjectStream stream(streamed(*same));
    load(stream);
    return true;
}

void rg_ZhuChuangKouLei::resetToDefault() {
    const rg_ZhuChuangKouLei fresh;
    assignFrom(fresh);
}

std::string rg_ZhuChuangKouLei::debugText() const {
    return "rg_ZhuChuangKouLei{title=" + object_detail::debugText(GetTitle()) + "}";
}

void rg_ZhuChuangKouLei::save(ObjectStream& stream) const {
    auto& self = const_cast<rg_ZhuChuangKouLei&>(*this);
    saveAll(stream, membersBeforeRows(self));
    saveRows(stream, OutlineValueBoxes);
    saveRows(stream, OutlineAddButtons);
    saveRows(stream, OutlineDeleteButtons);
    saveAll(stream, membersAfterRows(self));
}

void rg_ZhuChuangKouLei::load(ObjectStream& stream) {
    loadAll(stream, membersBeforeRows(*this));
    loadRows(stream, OutlineValueBoxes);
    loadRows(stream, OutlineAddButtons);
    loadRows(stream, OutlineDeleteButtons);
    loadAll(stream, membersAfterRows(*this));
}
