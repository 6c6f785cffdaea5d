/*
 * Builds and drives the picture settings panel: a white container whose 31 children are described
 * by the ChildSpecs table and matched by index to the members listed in Children(). The
 * constructor puts captions and check states on the objects, Create makes the container,
 * BuildControls makes each child inside it and BindEvents hooks the four lists.
 * SaveRestoreSettings with mode 0 then places the size lists, links the three radio groups and,
 * after syncing, enables or hides options for the chosen engine. Choosing another engine later
 * does the same through OnEngineChanged. TakeSnapshot reads the choices back into a plain record.
 */
#include "pictures/picture_panel.h"

#include "platform/application.h"
#include "widgets/control_states.h"
#include "widgets/font_description.h"

namespace {

// One engine: the name PictureEngineName hands out for requests, the text shown in EngineBox, and
// the icon slot that BuildControls maps to IconResources.
struct EngineEntry {
    const char16_t* requestName;
    const char16_t* label;
    int iconSlot;
};

// Indexed by engine number, which is EngineBox's item order and the index that OptionsFor,
// PictureEngineName and SelectedEngine use. Only entries 10 to 15 show a label that differs from
// their request name.
constexpr EngineEntry Engines[PictureEngineCount] = {
    {u"智谱CogView4", u"智谱CogView4", 0},
    {u"智谱CogView4_250304", u"智谱CogView4_250304", 0},
    {u"智谱CogView3", u"智谱CogView3", 0},
    {u"智谱CogView3Plus", u"智谱CogView3Plus", 0},
    {u"智谱CogView3Flash", u"智谱CogView3Flash", 0},
    {u"通义2.1plus", u"通义2.1plus", 3},
    {u"通义2.1turbo", u"通义2.1turbo", 3},
    {u"通义2.0turbo", u"通义2.0turbo", 3},
    {u"通义1", u"通义1", 3},
    {u"讯飞", u"讯飞", 1},
    {u"即梦21", u"即梦2.1", 2},
    {u"即梦20Pro", u"即梦2.0Pro", 2},
    {u"即梦20", u"即梦2.0", 2},
    {u"即梦14", u"即梦1.4", 2},
    {u"即梦131动漫", u"即梦1.3.1动漫", 2},
    {u"GPTdallE3", u"DallE3", 4},
};

// The provider icons by slot: 智谱, 讯飞, 即梦, 通义, DallE.
constexpr int IconResources[] = {514, 519, 516, 513, 512};

enum class ChildKind { Check, Radio, Combo, Label };

// Its kind picks the member type a child is cast to. id is both the window id and the key for
// TipFor and ListItemsText. checked is the starting state, read only for check and radio boxes.
struct ChildSpec {
    ChildKind kind;
    int id;
    const char16_t* caption;
    int x, y, width, height;
    int checked;
};

// Declaration order; rectangles in design pixels inside the panel.
constexpr ChildSpec ChildSpecs[rg_PeiTuJieMianLei::ChildCount] = {
    {ChildKind::Radio, 101, u"5", 109, 62, 42, 28, 0},
    {ChildKind::Combo, 102, u"配图引擎", 7, 9, 597, 40, 0},
    {ChildKind::Check, 103, u"保留原图", 517, 186, 128, 28, 0},
    {ChildKind::Combo, 104, u"通义风格", 459, 103, 144, 28, 0},
    {ChildKind::Combo, 105, u"智谱尺寸", 168, 167, 495, 28, 0},
    {ChildKind::Combo, 106, u"讯飞尺寸", 109, 167, 495, 28, 0},
    {ChildKind::Radio, 107, u"10", 165, 62, 51, 28, 0},
    {ChildKind::Radio, 108, u"30", 293, 62, 51, 28, 0},
    {ChildKind::Radio, 109, u"50", 357, 62, 51, 28, 0},
    {ChildKind::Radio, 110, u"90", 485, 62, 51, 28, 0},
    {ChildKind::Radio, 111, u"70", 421, 62, 51, 28, 0},
    {ChildKind::Radio, 112, u"100", 550, 62, 63, 28, 0},
    {ChildKind::Label, 113, u"插入率(%)", 7, 62, 102, 28, 0},
    {ChildKind::Radio, 114, u"1:1", 109, 103, 64, 28, 0},
    {ChildKind::Radio, 115, u"9:16", 181, 103, 64, 28, 0},
    {ChildKind::Radio, 116, u"16:9", 253, 103, 64, 28, 1},
    {ChildKind::Radio, 117, u"3:4", 327, 103, 64, 28, 0},
    {ChildKind::Radio, 118, u"4:3", 397, 103, 64, 28, 0},
    {ChildKind::Label, 119, u"宽高比例", 7, 103, 102, 28, 0},
    {ChildKind::Label, 120, u"最大像素", 7, 145, 98, 28, 0},
    {ChildKind::Radio, 121, u"512", 181, 145, 64, 28, 0},
    {ChildKind::Radio, 122, u"256", 109, 145, 64, 28, 0},
    {ChildKind::Check, 123, u"添加水印", 235, 186, 111, 28, 0},
    {ChildKind::Check, 124, u"居中显示", 109, 186, 99, 28, 1},
    {ChildKind::Label, 125, u"其它设置", 7, 186, 98, 28, 0},
    {ChildKind::Radio, 126, u"20", 229, 62, 51, 28, 1},
    {ChildKind::Check, 127, u"本机保存图片", 369, 186, 128, 28, 0},
    {ChildKind::Radio, 128, u"768", 253, 145, 64, 28, 1},
    {ChildKind::Radio, 129, u"1024", 327, 145, 64, 28, 0},
    {ChildKind::Radio, 130, u"1280", 397, 145, 64, 28, 0},
    {ChildKind::Check, 131, u"超倍分辨率", 501, 145, 115, 28, 1},
};

// EngineItemFont is set on the engine list before its window exists. EngineWindowFont is converted
// and set on that window after creation.
const WideText LabelFont = u"微软雅黑, 13, 0, 0, 0, 0, 0";
const WideText EngineWindowFont = u"微软雅黑, 11, 0, 0, 0, 0, 0";
const WideText EngineItemFont = u"微软雅黑, 15, 0, 0, 0, 0, 0";

// The tip of the 10% box, and also the template that RateTip edits.
const WideText RateTipTen = u"段落插入图片的概率，比如10行，概率10%就是插入1张图。只有字数大于50的行才会配图";

// The tip of a rate box: the text of "10" with the rate and the picture count of `rate`.
WideText RateTip(int rate) {
    // Rate 5 needs its own text because the template's picture count is rate / 10, which would be
    // 0 here.
    if (rate == 5) return u"段落插入图片的概率，比如20行，概率5%就是插入1张图。只有字数大于50的行才会配图";
    WideText tip = RateTipTen;
    // For rate 30 the rate becomes 30% and the count becomes 30 / 10 = 3. For rate 10 both
    // replacements give back the template unchanged.
    tip.replaceText(u"概率10%", u"概率" + WideText::number(rate) + u"%");
    tip.replaceText(u"插入1张图", u"插入" + WideText::number(rate / 10) + u"张图");
    return tip;
}

const WideText RatioTip34 =
    u"通义不支持此比例。这是传统电视屏幕和许多数码相机默认输出的图像比例。它也被广泛用于幻灯片演示和打印照片"
    u"。";
const WideText PixelTip =
    u"分辨率最大像素。只能即梦设置。通义有3种宽高比例但固定像素 1:1(1024*1024)  9:16(720*1280)  "
    u"16:9(1280*720)。智谱没有设置。";

// Ids without a case, which are the four lists and the other-settings label, get an empty tip;
// BuildControls then sets no tip on that label.
WideText TipFor(int id) {
    switch (id) {
        case 101:
            return RateTip(5);
        case 107:
            return RateTip(10);
        case 126:
            return RateTip(20);
        case 108:
        case 113:
            return RateTip(30);
        case 109:
            return RateTip(50);
        case 111:
            return RateTip(70);
        case 110:
            return RateTip(90);
        case 112:
            return RateTip(100);
        case 103:
            return u"默认会清除原有图片再重新配图，本选项选中时可以保留原图";
        case 114:
            return u"正方形的比例常用于社交媒体的个人资料图片、产品特写或正方形设计元素上。通义1和2."
                   u"0固定为1024x1024。";
        case 115:
            return u"这个比例是竖屏效果，能让手机满屏显示。通义1和2.0固定为720x1280。";
        case 116:
            return u"这是现代高清电视、电脑显示器和电影院的常见比例。YouTube视频也通常采用这种宽屏格式，"
                   u"因为它提供了更广阔的视野。通义1和2.0固定为1280x720。";
        case 117:
        case 118:
            return RatioTip34;
        case 119:
            return u"通义不支持3:4和4:3，智谱不支持全部比例设置";
        case 120:
        case 121:
        case 122:
        case 128:
        case 129:
        case 130:
            return PixelTip;
        case 123:
            return u"只能即梦和通义才能设置是否添加水印。DallE3无水印，智谱和讯飞有水印。";
        case 124:
            return u"插入的图片是否居中显示";
        case 127:
            return u"选中将图片保存到本机，不选则使用配图引擎提供的网络地址（个别引擎没有网络地址的，"
                   u"本软件会自动转储到临时网络地址）。网络地址一般24小时有效请及时使用。";
        case 131:
            return u"即梦在原宽高基础上x2输出更高分辨率";
        default:
            return {};
    }
}

// Gives one line per engine, joined by CR LF. An entry whose icon slot is not 0 gets "||" and the
// slot number after its label, so entry 5 ends in ||3; slot 0 entries carry no suffix.
WideText EngineItemsText() {
    WideText text;
    for (int i = 0; i < PictureEngineCount; ++i) {
        if (i > 0) text += u"\r\n";
        text += Engines[i].label;
        if (Engines[i].iconSlot != 0) text += u"||" + WideText::number(Engines[i].iconSlot);
    }
    return text;
}

// The CR LF separated items of each list, keyed by child id. BuildControls selects item 0 of each.
WideText ListItemsText(int id) {
    switch (id) {
        case 102:
            return EngineItemsText();
        case 104:
            return u"自动选择\r\n摄影\r\n人像写真\r\n3D卡通\r\n动画\r\n油画\r\n水彩\r\n素描\r\n中国画\r\n扁平"
                   u"插画";
        case 105:
            return u"1024x1024\r\n768x1344\r\n864x1152\r\n1344x768\r\n1152x864\r\n1440x720\r\n720x1440";
        case 106:
            return u"512x512\r\n640x360\r\n640x480\r\n640x640\r\n680x512\r\n512x680\r\n768x768\r\n720x1280\r"
                   u"\n"
                   u"1280x720\r\n1024x1024";
        default:
            return {};
    }
}

// What an engine does with each option; see EnableOptionsForEngine.
struct EngineOptions {
    bool squareAndWide;  // "1:1" "9:16" "16:9" on
    bool fourThree;      // "3:4" "4:3" on
    bool pixelsOn;       // pixel boxes 1-3 on
    // Pixel boxes 4 and 5 are shown or hidden rather than disabled.
    bool pixel4Shown;
    bool pixel5Shown;
    bool watermarkOn;
    // The two size lists, the double-resolution check and TongyiStyleBox are likewise only shown
    // or hidden.
    bool xunfeiShown;
    bool zhipuShown;
    bool doubleShown;
    bool tongyiShown;
    bool fixedSize;  // PixelLabel "固定尺寸"
};

// Engines 0, 1 and 3 show only ZhipuSizeBox and engine 9 shows only XunfeiSizeBox, both with the
// fixed-size label. Engines 2, 4 and any index without a case switch everything off.
EngineOptions OptionsFor(int32_t engine) {
    switch (engine) {
        case 0:
        case 1:
        case 3:
            return {false, false, false, false, false, false, false, true, false, false, true};
        case 2:
        case 4:
            return {false, false, false, false, false, false, false, false, false, false, false};
        // Engines 5 and 6 turn on every ratio, pixel boxes 1 to 3, box 4 and the watermark. Engine
        // 14 adds box 5, and engines 10 to 13 drop box 4 but show the double-resolution check.
        // Engines 7 and 8 keep only the square and wide ratios and the watermark, and engine 8
        // also shows the style list.
        case 5:
        case 6:
            return {true, true, true, true, false, true, false, false, false, false, false};
        case 7:
            return {true, false, false, false, false, true, false, false, false, false, false};
        case 8:
            return {true, false, false, false, false, true, false, false, false, true, false};
        case 9:
            return {false, false, false, false, false, false, true, false, false, false, true};
        case 10:
        case 11:
        case 12:
        case 13:
            return {true, true, true, false, false, true, false, false, true, false, false};
        case 14:
            return {true, true, true, true, true, true, false, false, false, false, false};
        default:
            return {false, false, false, false, false, false, false, false, false, false, false};
    }
}

// Greys a box out or back in rather than hiding it, and redraws so the change shows at once.
void SetOn(rg_KorvaneXuanZhongKuang9& box, bool on) {
    box.visualState = on ? StateNormal : StateDisabled;
    box.Redraw();
}

// Does nothing for a child whose window is not made yet.
void ShowControl(ControlFrame& control, bool shown) {
    if (control.WindowExists()) control.window().show(shown);
}

}  // namespace

// Index 16 or above gives the fixed no-engine text. A negative index falls back to entry 0, so
// SelectedEngine's -1 yields the first engine's request name.
WideText PictureEngineName(int32_t index) {
    if (index >= PictureEngineCount) return u"无配图引擎";
    if (index < 0) index = 0;
    return Engines[index].requestName;
}

// Runs before any window exists, so BuildControls later starts from the table's captions and
// states. Child i is cast according to ChildSpecs[i].kind, which relies on Children() keeping the
// table's order.
rg_PeiTuJieMianLei::rg_PeiTuJieMianLei() {
    const auto children = Children();
    for (int i = 0; i < ChildCount; ++i) {
        const ChildSpec& spec = ChildSpecs[i];
        if (spec.kind == ChildKind::Check || spec.kind == ChildKind::Radio) {
            auto& box = static_cast<rg_KorvaneXuanZhongKuang9&>(*children[i]);
            box.SetText(spec.caption);
            box.checked = spec.checked;
        } else if (spec.kind == ChildKind::Combo) {
            auto& combo = static_cast<rg_KorvaneZuGeKuang1&>(*children[i]);
            combo.SetCaption(spec.caption);
        } else {
            static_cast<rg_KorvaneBiaoQian3&>(*children[i]).SetText(spec.caption);
        }
    }
}

rg_PeiTuJieMianLei::rg_PeiTuJieMianLei(const rg_PeiTuJieMianLei& other) : Generated(other) {
    *this = other;
}

// Destroys this panel's windows first, then copies every member from the other panel.
rg_PeiTuJieMianLei& rg_PeiTuJieMianLei::operator=(const rg_PeiTuJieMianLei& other) {
    if (this == &other) return *this;
    Destroy();
    Generated::operator=(other);
    allMembers() = other.allMembers();
    // The copied members point at the other panel's groups; the groups are filled anew.
    const bool prepared = !other.RateRadioGroup.members.empty();
    for (auto* group : {&RateRadioGroup, &RatioRadioGroup, &PixelRadioGroup}) group->members.clear();
    // Every box's group pointer is reset so that none still points into the other panel.
    for (ControlFrame* child : Children())
        if (auto* box = dynamic_cast<rg_KorvaneXuanZhongKuang9*>(child)) box->radioGroup.group = nullptr;
    if (prepared) linkGroups();
    return *this;
}

rg_PeiTuJieMianLei::~rg_PeiTuJieMianLei() {
    events_.detach();
    Destroy();
}

// The list follows ChildSpecs order, not meaning, and the two must change together. For example,
// index 20 is PixelBox2, with id 121 and caption 512.
std::array<ControlFrame*, rg_PeiTuJieMianLei::ChildCount> rg_PeiTuJieMianLei::Children() {
    return {&Rate5Box,
            &EngineBox,
            &KeepPicturesCheck,
            &TongyiStyleBox,
            &ZhipuSizeBox,
            &XunfeiSizeBox,
            &Rate10Box,
            &Rate30Box,
            &Rate50Box,
            &Rate90Box,
            &Rate70Box,
            &Rate100Box,
            &RateLabel,
            &Ratio1To1Box,
            &Ratio9To16Box,
            &Ratio16To9Box,
            &Ratio3To4Box,
            &Ratio4To3Box,
            &RatioLabel,
            &PixelLabel,
            &PixelBox2,
            &PixelBox1,
            &WatermarkCheck,
            &CentreCheck,
            &OtherLabel,
            &Rate20Box,
            &SaveLocallyCheck,
            &PixelBox3,
            &PixelBox4,
            &PixelBox5,
            &DoubleResolutionCheck};
}

int rg_PeiTuJieMianLei::DefaultWidth() const {
    return plat::DesignToPixels(DesignWidth);
}
int rg_PeiTuJieMianLei::DefaultHeight() const {
    return plat::DesignToPixels(DesignHeight);
}

// Makes only the container, visible and white, with this object as its listener. BuildControls
// must follow to make the children. A negative width or height takes the scaled default size.
bool rg_PeiTuJieMianLei::Create(const plat::Window& parent, int x, int y, int width, int height, int id) {
    Destroy();
    if (width < 0) width = DefaultWidth();
    if (height < 0) height = DefaultHeight();
    window_ = plat::Window::createChild(plat::WindowKind::Container, parent, x, y, width, height, id,
                                        plat::style::Visible, this);
    if (!window_.exists()) return false;
    window_.setBackgroundColour(0xFFFFFF);
    return true;
}

// Only a left-button release on the panel itself, not on a child, fires Clicked with the position
// in the panel. Everything else returns false and is left unhandled.
bool rg_PeiTuJieMianLei::onMouse(const plat::Window& window, const plat::MouseEvent& event) {
    if (!(window == window_) || event.action != plat::MouseAction::LeftUp) return false;
    Clicked.fire(this, event.position.x, event.position.y);
    return true;
}

// Each child needs the Destroy of its own type. Lists are tried first and boxes second, and
// anything else is a label, the only other kind. Children without a window are skipped, so a
// repeated call does nothing more.
void rg_PeiTuJieMianLei::Destroy() {
    // Each child's own Destroy, which also drops its bindings: BindEvents follows the next build.
    for (ControlFrame* child : Children()) {
        if (!child->WindowExists()) continue;
        if (auto* combo = dynamic_cast<rg_KorvaneZuGeKuang1*>(child))
            combo->Destroy();
        else if (auto* box = dynamic_cast<rg_KorvaneXuanZhongKuang9*>(child))
            box->Destroy();
        else
            static_cast<rg_KorvaneBiaoQian3*>(child)->Destroy();
    }
    if (window_.exists()) window_.destroy();
    window_ = {};
}

// Does nothing until Create has made the container. Each child's rectangle is its design rectangle
// passed through DesignToPixels.
void rg_PeiTuJieMianLei::BuildControls() {
    if (!window_.exists()) return;
    const auto children = Children();
    for (int i = 0; i < ChildCount; ++i) {
        const ChildSpec& spec = ChildSpecs[i];
        const int x = plat::DesignToPixels(spec.x), y = plat::DesignToPixels(spec.y);
        const int w = plat::DesignToPixels(spec.width), h = plat::DesignToPixels(spec.height);
        const WideText tip = TipFor(spec.id);
        switch (spec.kind) {
            case ChildKind::Check:
            case ChildKind::Radio: {
                auto& box = static_cast<rg_KorvaneXuanZhongKuang9&>(*children[i]);
                box.SetText(spec.caption);
                box.backColours.setAll(0xFFFFFF);
                box.borderColours.setAll(0xFFFFFF);
                if (spec.kind == ChildKind::Radio) box.SetRadioStyle();
                // Applies the state already on the object (from the constructor or a copy) before
                // the box's window is made.
                box.SetChecked(box.checked);
                box.DisableTabStop();
                box.Create(window_, x, y, w, h, spec.id);
                box.SetTip(tip);
                break;
            }
            case ChildKind::Combo: {
                auto& combo = static_cast<rg_KorvaneZuGeKuang1&>(*children[i]);
                combo.SetMode(2);
                combo.SetItemsText(ListItemsText(spec.id));
                combo.SelectItem(0);
                combo.SetCaption(spec.caption);
                if (&combo == &EngineBox) {
                    // Slot k gets IconResources[k], matching the slot numbers that EngineItemsText
                    // writes after each label.
                    for (int slot = 0; slot < 5; ++slot) combo.SetItemIcon(IconResources[slot], slot);
                    combo.SetFont(EngineItemFont);
                }
                combo.DisableTabStop();
                combo.Create(window_, x, y, w, h, spec.id);
                // The window font needs the window, so it can only be set after Create.
                if (&combo == &EngineBox) combo.window().setFont(FontSpecFromDescription(EngineWindowFont));
                // The style list starts hidden, and EnableOptionsForEngine shows it only for
                // engine 8.
                if (&combo == &TongyiStyleBox) combo.window().show(false);
                break;
            }
            case ChildKind::Label: {
                auto& label = static_cast<rg_KorvaneBiaoQian3&>(*children[i]);
                label.SetBackColour(0xFFFFFF);
                label.HideLines();
                label.SetText(spec.caption);
                label.SetFont(LabelFont);
                label.Create(window_, x, y, w, h, spec.id);
                // The tab stop is turned off on the label's window after creation, whereas boxes
                // and lists turn it off beforehand.
                label.surface().window().setStyleBit(plat::style::TabStop, false);
                if (!tip.empty()) label.SetTip(tip);
                break;
            }
        }
    }
}

// Binds all four lists to one handler, which acts only on EngineBox. Destroy drops these bindings,
// so this must run again after each rebuild.
void rg_PeiTuJieMianLei::BindEvents() {
    EventReceiver* receiver = events_.get(this);
    for (auto* combo : {&EngineBox, &TongyiStyleBox, &ZhipuSizeBox, &XunfeiSizeBox})
        combo->BindSelectionChanged(&rg_PeiTuJieMianLei::OnEngineChanged, receiver);
}

int32_t rg_PeiTuJieMianLei::OnEngineChanged(ObjectBase* sender, int32_t) {
    if (sender != &EngineBox) return 0;
    EnableOptionsForEngine(SelectedEngine());
    return 0;
}

// Returns -1 when nothing is selected or the index is past the engine table;
// EnableOptionsForEngine then changes nothing.
int32_t rg_PeiTuJieMianLei::SelectedEngine() const {
    const int32_t index = EngineBox.GetSelectedIndex();
    return index >= 0 && index < PictureEngineCount ? index : -1;
}

// The rate group is filled by value, 5 up to 100, not in declaration order, and each box points
// back at its group. Clearing first means a repeated call gives the same members.
void rg_PeiTuJieMianLei::linkGroups() {
    const std::pair<rg_KorvaneXuanZhongKuangChanXuanLei1*, std::vector<rg_KorvaneXuanZhongKuang9*>> groups[] =
        {
            {&RateRadioGroup,
             {&Rate5Box, &Rate10Box, &Rate20Box, &Rate30Box, &Rate50Box, &Rate70Box, &Rate90Box,
              &Rate100Box}},
            {&RatioRadioGroup, {&Ratio1To1Box, &Ratio9To16Box, &Ratio16To9Box, &Ratio3To4Box, &Ratio4To3Box}},
            {&PixelRadioGroup, {&PixelBox1, &PixelBox2, &PixelBox3, &PixelBox4, &PixelBox5}},
        };
    for (const auto& [group, members] : groups) {
        group->members.clear();
        for (rg_KorvaneXuanZhongKuang9* member : members) {
            group->members.push_back(member);
            member->radioGroup.group = group;
        }
    }
}

// Both size lists move to XunfeiSizeBox's left edge and the pixel row's top, so ZhipuSizeBox goes
// from design 168, 167 to 109, 145. Whichever list is shown then covers the pixel boxes. The move
// is skipped unless both reference windows exist, but the groups are linked either way.
void rg_PeiTuJieMianLei::PrepareGroups() {
    if (XunfeiSizeBox.WindowExists() && PixelLabel.WindowExists()) {
        const int left = XunfeiSizeBox.window().posInParent().x;
        const int top = PixelLabel.window().posInParent().y;
        for (rg_KorvaneZuGeKuang1* box : {&ZhipuSizeBox, &XunfeiSizeBox}) {
            if (!box->WindowExists()) continue;
            box->window().moveSize(left, top, plat::KeepSize, plat::KeepSize);
            // Shown, a size list covers the pixel row it lies over.
            box->window().raiseNoActivate();
        }
    }
    linkGroups();
}

// Mode 0 links the groups first, so the radio syncs have members, and afterwards applies the
// options of the engine now selected; other modes only sync. Keys are each list's caption, each
// check box's text and a fixed name per radio group, so changing a caption in ChildSpecs changes
// its key.
void rg_PeiTuJieMianLei::SaveRestoreSettings(int32_t mode) {
    if (mode == 0) PrepareGroups();
    rg_KorvaneMFCZuJianPeiZhiLei& settings = GlobalSettings;
    settings.SaveMode = mode;
    settings.CurrentSection = u"配图界面";
    const auto combo = [&](rg_KorvaneZuGeKuang1& box) {
        WideText name = box.GetCaption();
        settings.SyncComboBox(box, name, 0);
    };
    const auto group = [&](rg_KorvaneXuanZhongKuangChanXuanLei1& g, const WideText& namePart) {
        WideText name = namePart;
        settings.SyncRadioGroup(g, name);
    };
    const auto check = [&](rg_KorvaneXuanZhongKuang9& box) {
        WideText name = box.GetText();
        settings.SyncCheckBox(box, name);
    };
    combo(EngineBox);
    group(RateRadioGroup, u"插图概率");
    group(RatioRadioGroup, u"宽高比例");
    group(PixelRadioGroup, u"最大像素");
    combo(XunfeiSizeBox);
    combo(ZhipuSizeBox);
    combo(TongyiStyleBox);
    check(DoubleResolutionCheck);
    check(CentreCheck);
    check(WatermarkCheck);
    check(SaveLocallyCheck);
    check(KeepPicturesCheck);
    if (mode == 0) EnableOptionsForEngine(SelectedEngine());
}

void rg_PeiTuJieMianLei::EnableOptionsForEngine(int32_t engineIndex) {
    if (engineIndex < 0) return;
    const EngineOptions o = OptionsFor(engineIndex);
    for (auto* box : {&Ratio1To1Box, &Ratio9To16Box, &Ratio16To9Box}) SetOn(*box, o.squareAndWide);
    for (auto* box : {&Ratio3To4Box, &Ratio4To3Box}) SetOn(*box, o.fourThree);
    for (auto* box : {&PixelBox1, &PixelBox2, &PixelBox3}) SetOn(*box, o.pixelsOn);
    ShowControl(PixelBox4, o.pixel4Shown);
    ShowControl(PixelBox5, o.pixel5Shown);
    SetOn(WatermarkCheck, o.watermarkOn);
    ShowControl(XunfeiSizeBox, o.xunfeiShown);
    ShowControl(ZhipuSizeBox, o.zhipuShown);
    ShowControl(DoubleResolutionCheck, o.doubleShown);
    ShowControl(TongyiStyleBox, o.tongyiShown);
    // The label reads 固定尺寸 for engines 0, 1, 3 and 9, and 最大像素 otherwise.
    PixelLabel.SetText(o.fixedSize ? u"固定尺寸" : u"最大像素");
    PixelLabel.Redraw();
    rg_KorvaneXuanZhongKuang9* pixelBoxes[] = {&PixelBox1, &PixelBox2, &PixelBox3, &PixelBox4, &PixelBox5};
    // Engines 5 and 6 relabel boxes 1 to 4 as 768 to 1440 and leave box 5 alone, since it is
    // hidden for them. All other engines get 256 to 1280, which restores the table's captions.
    if (engineIndex == 5 || engineIndex == 6) {
        const char16_t* captions[] = {u"768", u"1024", u"1280", u"1440"};
        for (int i = 0; i < 4; ++i) pixelBoxes[i]->SetText(captions[i]);
    } else {
        const char16_t* captions[] = {u"256", u"512", u"768", u"1024", u"1280"};
        for (int i = 0; i < 5; ++i) pixelBoxes[i]->SetText(captions[i]);
    }
}

// Indices are passed on as the lists and groups report them, and the engine index is -1 when out
// of range.
PicturePanelSnapshot rg_PeiTuJieMianLei::TakeSnapshot() const {
    PicturePanelSnapshot s;
    s.engineIndex = SelectedEngine();
    s.xunfeiSizeIndex = XunfeiSizeBox.GetSelectedIndex();
    s.zhipuSizeIndex = ZhipuSizeBox.GetSelectedIndex();
    s.tongyiStyleIndex = TongyiStyleBox.GetSelectedIndex();
    s.rateIndex = RateRadioGroup.GetSelectedIndex();
    s.ratioIndex = RatioRadioGroup.GetSelectedIndex();
    // The pixel choice is kept as the checked box's caption because one box reads different sizes
    // per engine: PixelBox1 shows 256 or 768. When no box is checked, pixelCaption keeps the
    // snapshot's default.
    for (rg_KorvaneAnNiu1* member : PixelRadioGroup.members)
        if (member->checked) {
            s.pixelCaption = member->GetText();
            break;
        }
    s.keepPictures = KeepPicturesCheck.checked != 0;
    s.centre = CentreCheck.checked != 0;
    s.watermark = WatermarkCheck.checked != 0;
    s.saveLocally = SaveLocallyCheck.checked != 0;
    s.doubleResolution = DoubleResolutionCheck.checked != 0;
    return s;
}
