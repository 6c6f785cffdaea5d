#include "windows/brand_banner.h"

#include "platform/application.h"
#include "widgets/icon_pack.h"
#include "widgets/window_helpers.h"

namespace {

constexpr plat::ColourRef White = 0xFFFFFF;
constexpr plat::ColourRef CustomLinkColour = 0xFF0090;

plat::FontSpec linkFont() {
    plat::FontSpec font;
    font.pixelHeight = static_cast<int>(12 * 96 * plat::DpiScale() / 72 + 0.5);
    font.underline = true;
    return font;
}

}  // namespace

void SetBannerLabelText(TextLabel& link, const WideText& text) {
    link.SetText(text);
    link.SetTextColour(CustomLinkColour);
    link.SetBackColour(White);
    link.SetFont(linkFont());
}

void SetBannerButtonIcon(PictureBox& button, int32_t resourceId) {
    ByteBuffer source;
    button.SetPicture(
        plat::Bitmap::decode(RenderIconImage(source, resourceId, 52, 52, IconFormatPng, White, 0)));
    button.SetBackColour(White);
}

rg_KorvanePinPaiHengFuLei1::rg_KorvanePinPaiHengFuLei1() {
    SetBackColour(White);
    for (TextLabel& link : links_) SetBannerLabelText(link, {});
}

rg_KorvanePinPaiHengFuLei1::rg_KorvanePinPaiHengFuLei1(const rg_KorvanePinPaiHengFuLei1& other)
    : Generated(other), iconIds_(other.iconIds_), buttons_(other.buttons_), links_(other.links_) {}

rg_KorvanePinPaiHengFuLei1& rg_KorvanePinPaiHengFuLei1::operator=(const rg_KorvanePinPaiHengFuLei1& other) {
    if (this == &other) return *this;
    rg_ZuJianBuJuQi::operator=(other);
    allMembers() = other.allMembers();
    iconIds_ = other.iconIds_;
    buttons_ = other.buttons_;
    links_ = other.links_;
    return *this;
}

rg_KorvanePinPaiHengFuLei1::~rg_KorvanePinPaiHengFuLei1() {
    ownEvents_.detach();
    detachEvents();
}

void rg_KorvanePinPaiHengFuLei1::SetCustomButtonText(int index, const WideText& text) {
    SetBannerLabelText(links_[index & 3], text);
}

void rg_KorvanePinPaiHengFuLei1::setItemIcon(int index, int32_t resourceId) {
    iconIds_[index] = resourceId;
    CustomItemUsed[index] = 1;
    SetBannerButtonIcon(buttons_[index], resourceId);
}

bool rg_KorvanePinPaiHengFuLei1::CreateBanner(const plat::Window& parent, int x, int y, int width, int height,
                                              int id) {
    if (width < 0) width = plat::DesignToPixels(DesignWidth);
    if (height < 0) height = plat::DesignToPixels(DesignHeight);
    if (!Create(parent, x, y, width, height, id)) return false;
    SetWindowTitleVersion(parent);
    bindItems();
    const plat::Rect client = window().clientRect();
    layoutItems(client.width());
    // The creation counts as the first size notice.
    onResized(window(), client.width(), client.height());
    return true;
}

void rg_KorvanePinPaiHengFuLei1::bindItems() {
    EventReceiver* receiver = ownEvents_.get(this);
    for (int i = 0; i < 4; ++i) {
        buttons_[i].Clicked.bind(&rg_KorvanePinPaiHengFuLei1::OnItemClicked, receiver);
        links_[i].Clicked.bind(&rg_KorvanePinPaiHengFuLei1::OnItemClicked, receiver);
    }
}

int32_t rg_KorvanePinPaiHengFuLei1::OnItemClicked(ObjectBase* sender, int32_t, int32_t, int32_t) {
    for (int i = 0; i < 4; ++i)
        if (sender == &buttons_[i] || sender == &links_[i]) return CustomItemClicked.fire(this, i);
    return 0;
}

void rg_KorvanePinPaiHengFuLei1::layoutItems(int width) {
    const auto scaled = [](double v) { return ScaleByDpi(v); };
    int sum = 0;
    for (int i = 0; i < 4; ++i) {
        if (!CustomItemUsed[i]) continue;
        const int itemWidth = scaled(CustomWidths[i]);
        sum += itemWidth;
        const int x = width - scaled(10) - sum;
        if (!buttons_[i].WindowExists()) {
            buttons_[i].Create(window(), x, 1, itemWidth, scaled(64), 201 + i);
            links_[i].Create(window(), x, scaled(66), itemWidth, scaled(22), 211 + i);
        } else {
            buttons_[i].Move(x, 1, plat::KeepSize, plat::KeepSize);
            links_[i].Move(x, scaled(66), plat::KeepSize, plat::KeepSize);
        }
    }
}

void rg_KorvanePinPaiHengFuLei1::onResized(const plat::Window& window, int width, int) {
    if (!(window == this->window())) return;
    if (CustomLayout) layoutItems(width);
    // The banner keeps its own height, whatever its owner gives it.
    ownWindow().moveSize(plat::KeepPosition, plat::KeepPosition, plat::KeepSize, ScaleByDpi(91) + 2);
}
