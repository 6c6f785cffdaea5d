#include "app/main_window.h"

#include <utility>

#include "app/main_window_roster.h"
#include "app/main_window_snapshot.h"
#include "app/program_texts.h"
#include "app/start_moments.h"
#include "platform/application.h"
#include "platform/dialog_log.h"
#include "platform/focus_return.h"
#include "platform/outside_world.h"
#include "util/text_codec.h"
#include "widgets/control_states.h"

namespace {

const WideText MainWindowTitle = u"Korvane·Quorella v[版本名称] 支持 DeepSeek";

}  // namespace

rg_ZhuChuangKouLei::rg_ZhuChuangKouLei()
    : keeper_(
          GlobalSettings, [this] { return walkForKeeping(); }, [this] { return mayKeepState(); }) {
    configureMembers();
}

rg_ZhuChuangKouLei::~rg_ZhuChuangKouLei() {
    // Workers and the relay's thread reach the window through its receiver; stop them first.
    detachEvents();
}

void rg_ZhuChuangKouLei::configureMembers() {
    // The window's own receiver, through which every control reaches its handlers.
    EventReceiver* receiver = formReceiver();
    // Title; the banner fills in the version.
    SetTitle(MainWindowTitle);
    // Maximise, minimise, system menu, resizable; Esc does not close the main window.
    SetFormOptions(plat::FormOptions{true, true, true, true});
    SetCloseOnEsc(false);
    // The three layout records stretch their controls with the window's width.
    ToolbarLayout.Proportional = 1;
    TopicLayout.Proportional = 1;
    CreationLayout.Proportional = 1;
    // Wiring of the sub-objects.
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
}

int32_t rg_ZhuChuangKouLei::OnCreated(ObjectBase*, int32_t) {
    ++counts_.created;
    ReachStartMoment("created");
    if (!WindowExists()) return 0;
    CreationPanelLeft = CreationPanel.window().posInParent().x;
    LayoutOnCreated();
    // The boxes a rest of the pointer shows take the keys (the question box at once, the others when
    // clicked): each gives them back as it hides, so that typing goes on where it was.
    for (const plat::Window& box :
         {QuestionBox.window(), KeywordBox.window(), LanguageBox.window(), PictureBox.window()})
        plat::ReturnFocusWhenHidden(box);
    RestoreState();
    if (!WindowExists()) return 0;
    ReachStartMoment("restored");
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
    // A close saved already, or saves up the stack (its waits let the window go). A destroy that no
    // close came before (the upgrade's hook, the program's own end) saves here, asking nothing.
    if (!closing_) saveAtEnd(CloseKind::WindowGone);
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
    BrandBanner.SetCustomButton4Text(status);
    BrandBanner.CustomLink(3).SetTip(tip);
    // The button keeps the tooltip text as its own copy.
    BrandBanner.CustomButton(3).SetTip(tip);
    return 0;
}

std::vector<plat::UiDumpEntry> rg_ZhuChuangKouLei::UiDumpEntries() const {
    // The controls that have a window, in declaration order; the outline rows as "Name[i]".
    std::vector<plat::UiDumpEntry> entries;
    auto& self = const_cast<rg_ZhuChuangKouLei&>(*this);
    for (const RosterRow& row : MainWindowRoster()) {
        if (!IsDumped(row.kind)) continue;
        const int count = row.access.count(*this);
        for (int i = 0; i < count; ++i) {
            const plat::Window window = row.access.window(*this, i);
            if (!window.exists()) continue;
            const ObjectBase& object = *row.access.object(self, i);
            WideText name = row.name;
            if (row.kind == MemberKind::OutlineRows) name += u"[" + FromUtf8(std::to_string(i)) + u"]";
            const WideText text = HasDumpText(row.kind) ? row.access.text(*this, i) : WideText();
            entries.push_back({name, FromUtf8(object.classDescriptor().name), window, text,
                               DescribeControlForDump(object)});
            // What the files are known to hold of the article, and whether a kept write still
            // runs or waits to be taken in: a test waits for a write to land before it touches
            // the folder.
            if (&object == &ArticleEditor) {
                const std::optional<WideText> kept = keeper_.KeptText(u"文章内容");
                entries.back().fields.emplace_back("keptArticle",
                                                   kept ? plat::JsonString(*kept) : std::string("null"));
                entries.back().fields.emplace_back("keptWriteRunning", keeper_.Busy() ? "true" : "false");
            }
        }
    }
    // The picture panel's lists, which open over the rest of the window.
    for (const auto& [name, box] : {std::pair<const char16_t*, const rg_KorvaneZuGeKuang1*>{
                                        u"PicturePanel.EngineBox", &PicturePanel.EngineBox},
                                    {u"PicturePanel.TongyiStyleBox", &PicturePanel.TongyiStyleBox},
                                    {u"PicturePanel.ZhipuSizeBox", &PicturePanel.ZhipuSizeBox},
                                    {u"PicturePanel.XunfeiSizeBox", &PicturePanel.XunfeiSizeBox}})
        if (box->WindowExists())
            entries.push_back({name, FromUtf8(box->classDescriptor().name), box->window(), box->GetText(),
                               DescribeControlForDump(*box)});
    // The drifting logo, whose right click stops the marquee: a tool that measures the rest needs
    // to find it.
    const rg_KorvaneAnNiu1& logo = BrandBanner.LogoButton;
    if (logo.WindowExists())
        entries.push_back({u"BrandBanner.LogoButton", FromUtf8(logo.classDescriptor().name), logo.window(),
                           WideText(), DescribeControlForDump(logo)});
    return entries;
}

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
    for (const RosterRow& row : MainWindowRoster())
        if (row.access.save) row.access.save(stream, *this);
}

void rg_ZhuChuangKouLei::load(ObjectStream& stream) {
    for (const RosterRow& row : MainWindowRoster())
        if (row.access.load) row.access.load(stream, *this);
}
