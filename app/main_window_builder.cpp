// The main window's child builder: every control of the roster is configured from its row and
// created under its parent, parents first; the few steps that are no column of the control table
// run right before or right after their control's window is created.
#include "app/main_window_builder.h"

#include <span>

#include "app/main_window.h"
#include "app/main_window_roster.h"
#include "platform/application.h"
#include "util/globals.h"
#include "widgets/control_states.h"
#include "widgets/font_description.h"
#include "windows/main_window_banner.h"
#include "windows/maker_web_host.h"

const WideText SampleArticleTitle = u"月背采样返回任务圆满成功 人类首次带回月球背面样品";
const WideText SampleRequirement =
    u"请结合这则报道，论述月背采样返回任务是如何取得成功的，并分析其中的技术难点与解决办法。";

namespace builder {

int Px(int designPixels) {
    return plat::DesignToPixels(designPixels);
}

void ApplyHeadingStyle(rg_KorvaneBiaoQian3& label) {
    label.SetFont(Font13);
    label.ShowGuideLine();
    label.SetThemeColour(0x008000);
}

void ApplyWhiteStates(rg_KorvaneAnNiu1& button) {
    button.backColours.setAll(0xFFFFFF);
    button.borderColours.setAll(0xFFFFFF);
}

void ApplyTransparentStates(rg_KorvaneAnNiu1& button) {
    button.SetBorderColour(ColourFromParent);
    button.SetPressedBorderColour(ColourFromParent);
    button.SetBackColour(ColourFromParent);
    button.SetHoverBackColour(ColourFromParent);
    button.SetPressedBackColour(ColourFromParent);
    button.SetDisabledBackColour(ColourFromParent);
}

}  // namespace builder

namespace {

using builder::Px;
using W = rg_ZhuChuangKouLei;

bool Has(const ControlLook& look, look::Flag flag) {
    return (look.flags & flag) != 0;
}

template <class Control>
bool CreateAt(Control& control, const plat::Window& parent, const ControlLook& look) {
    const DesignRect& r = look.rect;
    return control.Create(parent, Px(r.left), Px(r.top), Px(r.width), Px(r.height), look.id);
}

// Buttons, check boxes and radio buttons: the tip follows the creation.
void BuildButton(rg_KorvaneAnNiu1& button, MemberKind kind, const plat::Window& parent,
                 const ControlLook& look) {
    if (look.text) button.SetText(look.text);
    if (kind == MemberKind::Radio) button.SetRadioStyle();
    if (look.icon != 0) button.SetIconResource(look.icon);
    if (look.iconSize != 0) button.SetIconSize(look.iconSize);
    if (Has(look, look::NoLeftPadding)) button.SetLeftPadding(0);
    if (Has(look, look::NoIconGap)) button.ClearIconGap();
    if (Has(look, look::NoTabStop)) button.DisableTabStop();
    if (Has(look, look::WhiteStates)) builder::ApplyWhiteStates(button);
    if (Has(look, look::TransparentStates)) builder::ApplyTransparentStates(button);
    if (Has(look, look::HoverBorderFromParent)) button.SetHoverBorderColour(ColourFromParent);
    if (kind != MemberKind::Button) button.SetChecked(Has(look, look::Checked) ? 1 : 0);
    // The theme reads the text: an icon-only button keeps a white hover background.
    if (look.theme == look::DefaultTheme)
        button.ApplyDefaultTheme();
    else if (look.theme != look::NoColour)
        button.ApplyTheme(look.theme);
    if (look.font) button.SetFont(look.font);
    if (look.textColour != look::NoColour) button.SetTextColour(look.textColour);
    if (look.hoverDelay > 0) button.hoverDelay = look.hoverDelay;
    button.integerTag = look.integerTag;
    CreateAt(button, parent, look);
    if (look.tip) button.SetTip(look.tip);
    if (Has(look, look::Hidden)) button.window().show(false);
}

// Combo boxes: the tab-stop change follows the creation.
void BuildCombo(rg_KorvaneZuGeKuang1& box, const plat::Window& parent, const ControlLook& look) {
    if (look.mode != 0) box.SetMode(look.mode);
    if (look.text) box.SetCaption(look.text);
    if (look.font) box.SetFont(look.font);
    if (Has(look, look::MultiLine)) box.SetMultiLine();
    if (Has(look, look::NoDropDownButton)) box.HideDropDownButton();
    if (look.list) box.SetItemsText(*look.list);
    if (look.selected >= 0) box.SelectItem(look.selected);
    if (look.initialText) box.SetText(*look.initialText);
    if (Has(look, look::TextFromFirstItem)) box.SetText(box.GetItemText(0));
    const int32_t iconSlots = look.icon != 0 ? look.iconCount : 0;
    for (int32_t slot = 0; slot < iconSlots; ++slot) box.SetItemIcon(look.icon + slot, slot);
    if (Has(look, look::ItemColours)) box.EnableItemColour();
    if (look.borderColour != look::NoColour) box.SetBorderColour(look.borderColour);
    if (look.backColour != look::NoColour) box.SetBackColour(look.backColour);
    if (look.tip) box.ComposeTip(look.tip);
    CreateAt(box, parent, look);
    if (Has(look, look::NoTabStop)) box.DisableTabStop();
    if (Has(look, look::Hidden)) box.window().show(false);
}

void BuildHeading(rg_KorvaneBiaoQian3& label, const plat::Window& parent, const ControlLook& look) {
    if (look.text) label.SetText(look.text);
    if (Has(look, look::HeadingStyle)) builder::ApplyHeadingStyle(label);
    if (look.theme != look::NoColour) label.SetThemeColour(look.theme);
    if (look.backColour != look::NoColour) label.SetBackColour(look.backColour);
    if (Has(look, look::NoLines)) label.HideLines();
    if (look.font) label.SetFont(look.font);
    if (look.tip) label.SetTip(look.tip);
    CreateAt(label, parent, look);
}

// The framework's labels and hyperlinks: the tip follows the creation.
void PrepareLabel(TextLabel& label, const ControlLook& look) {
    if (look.text) label.SetText(look.text);
    if (look.font) label.SetFont(FontSpecFromDescription(look.font));
    if (look.textColour != look::NoColour) label.SetTextColour(static_cast<plat::ColourRef>(look.textColour));
    if (look.backColour != look::NoColour) label.SetBackColour(static_cast<plat::ColourRef>(look.backColour));
}

// A popup: a white shape box with a grey line, hidden until its menu button opens it.
void PreparePopup(ShapeBox& popup) {
    popup.SetFillColour(0xFFFFFF);
    popup.SetLineColour(0x808080);
    popup.Show(false);
}

// Set-up that is no column of the control table, run right before or right after the window of
// its control is created.
struct BuildStep {
    const char16_t* member;
    bool afterCreation;
    void (*run)(W& w);
};

const BuildStep BuildSteps[] = {
    // The keyword button sits inside the requirements box and was made first: it goes back on top.
    {u"RequirementsBox", true, [](W& w) { w.KeywordButton.window().raiseNoActivate(); }},
    // The panel's own child-building step, as the form framework runs it for a created component.
    {u"PicturePanel", true,
     [](W& w) {
         w.PicturePanel.BuildControls();
         w.PicturePanel.BindEvents();
     }},
    // The form's tips get the controls' margin; Qt's tips have no width limit to lift.
    {u"PictureBox", true, [](W&) { plat::InitToolTips(0x008000, Px(3)); }},
    {u"OutlineContainer", true, [](W& w) { w.OutlineScrollBox.Container = w.OutlineContainer.window(); }},
    {u"BrandBanner", false,
     [](W& w) {
         w.BrandBanner.SetHomePageAddress(MakerHomePageAddress());
         AddMainWindowBannerItems(w.BrandBanner);
     }},
    {u"BrandBanner", true, [](W& w) { w.BrandBanner.SetContactNumber(MakerServiceNumber); }},
    {u"TutorialLink", false,
     [](W& w) { w.TutorialLink.SetTarget(MakerWebHostAddress + u"softhelp.htm?Quorella"); }},
};

void RunBuildSteps(W& w, const WideText& member, bool afterCreation) {
    for (const BuildStep& step : BuildSteps)
        if (step.afterCreation == afterCreation && member == step.member) step.run(w);
}

}  // namespace

void rg_ZhuChuangKouLei::buildRosterControl(const RosterRow& row) {
    const ControlLook& look = row.look;
    const RosterRow* parentRow = look.parent ? FindRosterRow(look.parent) : nullptr;
    const plat::Window parent = parentRow ? parentRow->access.window(*this, 0) : window();
    ObjectBase& object = *row.access.object(*this, 0);
    RunBuildSteps(*this, row.name, false);
    switch (row.kind) {
        case MemberKind::Button:
        case MemberKind::CheckBox:
        case MemberKind::Radio:
            BuildButton(dynamic_cast<rg_KorvaneAnNiu1&>(object), row.kind, parent, look);
            break;
        case MemberKind::ComboBox:
            BuildCombo(dynamic_cast<rg_KorvaneZuGeKuang1&>(object), parent, look);
            break;
        case MemberKind::Heading:
            BuildHeading(dynamic_cast<rg_KorvaneBiaoQian3&>(object), parent, look);
            break;
        case MemberKind::Label:
            PrepareLabel(dynamic_cast<TextLabel&>(object), look);
            CreateAt(dynamic_cast<TextLabel&>(object), parent, look);
            break;
        case MemberKind::Hyperlink: {
            auto& link = dynamic_cast<HyperlinkLabel&>(object);
            PrepareLabel(link, look);
            CreateAt(link, parent, look);
            if (look.tip) link.SetTip(look.tip);
            break;
        }
        case MemberKind::Popup:
            PreparePopup(dynamic_cast<ShapeBox&>(object));
            CreateAt(dynamic_cast<ShapeBox&>(object), parent, look);
            break;
        case MemberKind::PictureBox: {
            auto& box = dynamic_cast<::PictureBox&>(object);
            if (Has(look, look::Hidden)) box.Show(false);
            CreateAt(box, parent, look);
            break;
        }
        case MemberKind::Editor: {
            auto& editor = dynamic_cast<rg_KorvaneWangYeBianJiQiLei&>(object);
            if (look.initialText) editor.SetHtml(*look.initialText);
            CreateAt(editor, parent, look);
            break;
        }
        case MemberKind::ScrollBox: {
            auto& box = dynamic_cast<rg_KorvaneGunDongKuang&>(object);
            CreateAt(box, parent, look);
            if (Has(look, look::Hidden)) box.window().show(false);
            break;
        }
        case MemberKind::Banner:
            CreateAt(dynamic_cast<rg_KorvanePinPaiHengFuLei1&>(object), parent, look);
            break;
        case MemberKind::PicturePanel:
            CreateAt(dynamic_cast<rg_PeiTuJieMianLei&>(object), parent, look);
            break;
        case MemberKind::Timer:
            CreateAt(dynamic_cast<rg_timer1&>(object), parent, look);
            break;
        case MemberKind::LayoutContainer:
            CreateAt(dynamic_cast<rg_ZuJianBuJuQi&>(object), parent, look);
            break;
        default:
            break;
    }
    // Popups are made as tab stops; the other controls that are none by themselves say so.
    if (row.kind == MemberKind::Popup || Has(look, look::TabStop))
        if (plat::Window made = row.access.window(*this, 0); made.exists())
            made.setStyleBit(plat::style::TabStop, true);
    RunBuildSteps(*this, row.name, true);
}

void rg_ZhuChuangKouLei::BuildControls() {
    // Declaration order, parents first; a row built after another member follows that member.
    const std::span<const RosterRow> roster = MainWindowRoster();
    const auto build = [&](const RosterRow& row, const auto& self) -> void {
        buildRosterControl(row);
        for (const RosterRow& later : roster)
            if (later.look.builtAfter && WideText(later.look.builtAfter) == row.name) self(later, self);
    };
    for (const RosterRow& row : roster)
        if (row.look.id != 0 && !row.look.builtAfter) build(row, build);
}
