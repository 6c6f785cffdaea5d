#include "app/main_window.h"

#include <tuple>

#include "app/program_texts.h"
#include "platform/application.h"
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
    // 6. Wiring of the sub-objects.
    ArticlePool.BindTaskEvent(&rg_ZhuChuangKouLei::OnPictureTask, receiver);
    SelectionPool.BindTaskEvent(&rg_ZhuChuangKouLei::OnPictureTask, receiver);
    RelayHolder.Connection.StatusChanged.bind(&rg_ZhuChuangKouLei::OnRelayStatus, receiver);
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
}

int32_t rg_ZhuChuangKouLei::OnCreated(ObjectBase*, int32_t) {
    ++counts_.created;
    return 0;
}

int32_t rg_ZhuChuangKouLei::LayoutOnResize(ObjectBase*, int32_t, int32_t, int32_t) {
    ++counts_.resized;
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnFirstActivated(ObjectBase*, int32_t) {
    ++counts_.firstActivated;
    return 0;
}

int32_t rg_ZhuChuangKouLei::OnDestroy(ObjectBase*, int32_t) {
    ++counts_.destroyed;
    RelayHolder.Connection.Stop();
    SaveRestoreState(1);
    return 0;
}

void rg_ZhuChuangKouLei::SaveRestoreState(int32_t) {}

int32_t rg_ZhuChuangKouLei::OnPictureTask(ObjectBase*, int32_t, intptr_t, intptr_t, intptr_t, const WideText&,
                                          const WideText&, const WideText&) {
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
        entries.push_back({name, FromUtf8(object.classDescriptor().name), window, text});
    };
    add(u"BrandBanner", BrandBanner, BrandBanner.window());
    add(u"ArticleOptionsPopup", ArticleOptionsPopup, ArticleOptionsPopup.window());
    add(u"RequirementsOptionsPopup", RequirementsOptionsPopup, RequirementsOptionsPopup.window());
    add(u"PicturePopup", PicturePopup, PicturePopup.window());
    add(u"PicturePanel", PicturePanel, PicturePanel.window());
    add(u"PictureBox", PictureBox, PictureBox.window());
    add(u"PictureButtonTimer", PictureButtonTimer, PictureButtonTimer.window());
    add(u"OutlineOptionsPopup", OutlineOptionsPopup, OutlineOptionsPopup.window());
    add(u"OutlineContainer", OutlineContainer, OutlineContainer.window());
    add(u"TopicOptionsPopup", TopicOptionsPopup, TopicOptionsPopup.window());
    add(u"TopicTimer", TopicTimer, TopicTimer.window());
    add(u"DefinitionHint", DefinitionHint, DefinitionHint.window(), DefinitionHint.GetText());
    add(u"TutorialLink", TutorialLink, TutorialLink.window(), TutorialLink.GetText());
    add(u"RelayHolder", RelayHolder, RelayHolder.window());
    return entries;
}

namespace {

// The members that load and save, in declaration order; windows, pools' threads and the picture's
// pixels are not state.
auto storedMembers(rg_ZhuChuangKouLei& w) {
    return std::tie(w.BrandBanner, w.DisclaimerText, w.ArticleOptionsPopup, w.RequirementsOptionsPopup,
                    w.PicturePopup, w.PicturePanel, w.PictureBox, w.PictureButtonTimer, w.OutlineOptionsPopup,
                    w.OutlineContainer, w.TopicOptionsPopup, w.TopicTimer, w.DefinitionHint, w.TutorialLink,
                    w.LeftPaneHidden, w.EditorEnlarged, w.CreationPanelLeft, w.AiRecord, w.OutlineAddIcon,
                    w.OutlineDeleteIcon, w.ExpansionStopRequested, w.ExpansionRunning, w.ArticlePool,
                    w.PictureCandidates, w.RunArticleText, w.InsertedPictureCount, w.PlannedPictureCount,
                    w.LastPictureError, w.ArticleLock, w.SelectionPool, w.WarnedOutlineModels,
                    w.PictureStopRequested, w.ToolSelectionText, w.ToolResultText, w.ToolName, w.ToolIndex,
                    w.TitleHistory, w.RequirementsHistory, w.DefinitionItemColour, w.AppliedLeftPaneHidden,
                    w.ReferenceDocument, w.SelectionPictureBytes, w.SelectionPictureWidth,
                    w.SelectionPictureHeight, w.SelectionPictureText, w.PictureBoxState, w.PictureWindow,
                    w.RelayHolder, w.RelayHolderWidth, w.RelayHolderHeight);
}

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
    std::apply([&](const auto&... member) { (object_detail::saveValue(stream, member), ...); },
               storedMembers(const_cast<rg_ZhuChuangKouLei&>(*this)));
}

void rg_ZhuChuangKouLei::load(ObjectStream& stream) {
    std::apply([&](auto&... member) { (object_detail::loadValue(stream, member), ...); },
               storedMembers(*this));
}
