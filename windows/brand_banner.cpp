/*
 * Builds and runs the brand banner. Construct gives the links and picture buttons their look as
 * plain fields, before any window exists. Create makes the container, a logo layer, the fixed
 * children and two timers, then OnCreated fires Created, applies the branding, places the used
 * custom items and starts the timers. FitBannerRow is a pure function: fitRow builds its request
 * from the live children, and layoutRow moves them to its answer. The marquee tick slides the logo
 * a pixel at a time between roadLeft and roadGap_, and every child click reaches the On… handlers
 * through the one receiver that Destroy detaches first.
 */
#include "windows/brand_banner.h"

#include <algorithm>
#include <numeric>

#include "platform/application.h"
#include "platform/font.h"
#include "platform/resources.h"
#include "platform/system_helpers.h"
#include "util/globals.h"
#include "util/system_hooks.h"
#include "widgets/font_description.h"
#include "widgets/window_helpers.h"
#include "windows/maker_web_host.h"

namespace {

// Turns design pixels into device pixels for the current display factor. The fixed layout's design
// numbers go through it.
int px(double design) {
    return plat::DesignToPixels(design);
}

// The visited colour of the fixed links is set equal to their normal colour in LookLikeLink, so a
// visited link keeps its look.
constexpr int32_t LinkFontColour = 0xFF8800;
constexpr int32_t LinkHoverColour = 0x8050FF;
constexpr int32_t AboutColour = 0x00A800;
constexpr int32_t AboutHoverColour = 0xFF2FA7;
constexpr int32_t CustomLinkColour = 0xFF0090;
constexpr const char16_t* LinkFont = u"微软雅黑, 12, 0, 0, 0, 0, 0";
// Each tip serves both a link and the picture button above it, so the two show the same text;
// LogoTip belongs to the logo alone.
constexpr const char16_t* HomeTip = u"进入软件主页可以查看最新版本";
constexpr const char16_t* AboutTip = u"显示有关软件的使用说明";
constexpr const char16_t* ContactTip = u"使用QQ联系客服";
constexpr const char16_t* LogoTip = u"点击进入官网首页";
constexpr const char16_t* NewsTip = u"最新推荐包括官方新出软件、升级记录等信息。";
// The news icon is an RCDATA SVG drawn at NewsIconSize design pixels. The custom icons use
// CustomIconSize instead.
constexpr int NewsIconResource = 549;
constexpr int NewsIconSize = 55;
constexpr int CustomIconSize = 52;
// Design pixels: right of the rightmost custom item and between the logo's road and the items.
constexpr int CustomGap = 10;
// Design pixels a crowded banner keeps: the gaps (the marquee turns one pixel past its limits),
// and beside a custom item's icon or caption.
constexpr int LeastGap = 2;
// Added on both sides of the wider of an item's icon and caption to give that item's least width
// in fitRow.
constexpr int LeastItemMargin = 4;
// The logo's place in design pixels; a crowded banner narrows it to no less than half.
constexpr int LogoTop = 8;
// fitRow asks for px(LogoWidth) and half of it as the least. layoutRow scales the height by the
// same ratio: at factor 1, a logo narrowed to 105 is 35 high and its top moves from 8 to 25,
// keeping its middle.
constexpr int LogoWidth = 210;
constexpr int LogoHeight = 70;
// The static edge's shadow line.
constexpr plat::ColourRef ShadowColour = 0xA0A0A0;

// Writes fields only and makes no window call, so it may run before Create. Normal and visited get
// the same colour.
void LookLikeLink(BannerLink& link, const WideText& text, const WideText& tip, int32_t normal,
                  int32_t hover) {
    link.text = text;
    link.tip = tip;
    link.font = LinkFont;
    link.backColour = 0xFFFFFF;
    link.normalColour = normal;
    link.visitedColour = normal;
    link.hoverColour = hover;
}

// Hand cursor, no padding, white in every state, a brighter picture under the pointer.
void LookLikePicture(rg_KorvaneAnNiu1& button, const WideText& tip) {
    button.tip = tip;
    button.leftPadding = 0;
    button.hoverBrightness = 30;
    button.backColours.setAll(0xFFFFFF);
    button.borderColours.setAll(0xFFFFFF);
}

// Loads the bitmap for the current display factor. With a first id of 550 at factor 1.5,
// BannerPictureResource gives 552. The hover bitmap is cleared, leaving only the normal picture.
void SetBitmapPicture(rg_KorvaneAnNiu1& button, int32_t firstResource) {
    button.stateBitmaps.normal = plat::Bitmap::decode(
        plat::ResourceBytes(u"BITMAP", BannerPictureResource(firstResource, plat::DpiScale())));
    button.stateBitmaps.hover = {};
}

// Takes design coordinates and scales them itself, whereas the links' Create calls get pixels.
// After the window exists it sets the hand cursor and reapplies the tip stored before. It returns
// false early if the button's window could not be made.
bool CreatePicture(rg_KorvaneAnNiu1& button, const plat::Window& parent, int x, int y, int w, int h, int id) {
    if (!button.Create(parent, px(x), px(y), px(w), px(h), id)) return false;
    button.surface().window().setCursorShape(plat::CursorShape::Hand);
    button.SetTip(button.tip);
    return true;
}

// Counts as shown only with an existing, visible window; roadLeft uses this for the news item.
bool IsShown(const rg_KorvaneAnNiu1& button) {
    return button.WindowExists() && button.window().isVisible();
}

// Takes up to `amount` off `values`, from each in proportion to what it has above its floor;
// returns what it took.
int TakeInProportion(std::vector<int>& values, const std::vector<int>& floors, int amount) {
    // The spare is summed in long long so that many large values cannot overflow an int. Example:
    // values {100, 60}, floors {40, 40}, amount 50: the spare is 80 and 50 is wanted. The cuts are
    // 37 and 12, leaving one pixel for the rounding loop, which ends at {62, 48} and returns 50.
    long long spare = 0;
    for (size_t i = 0; i < values.size(); ++i) spare += std::max(0, values[i] - floors[i]);
    // wanted never exceeds the spare, so the rounding loop below always finds a value above its
    // floor and ends. Empty values or no spare return 0 here, before the modulo could divide by
    // zero.
    const int wanted = static_cast<int>(std::min<long long>(amount, spare));
    if (wanted <= 0) return 0;
    int taken = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        const int cut =
            static_cast<int>(std::max(0, values[i] - floors[i]) * static_cast<long long>(wanted) / spare);
        values[i] -= cut;
        taken += cut;
    }
    // What the rounding left, a pixel at a time.
    for (size_t i = 0; taken < wanted; i = (i + 1) % values.size()) {
        if (values[i] <= floors[i]) continue;
        --values[i];
        ++taken;
    }
    // Equals what was taken, because the loop runs until taken reaches wanted.
    return wanted;
}

}  // namespace

// Tries first with the logo, then without it, and then squeezes the items below their least
// widths. x is filled right to left from the remaining margin.
BannerRowFit FitBannerRow(const BannerRowRequest& request) {
    const size_t count = request.widths.size();
    BannerRowFit fit;
    // What is still missing once the gaps, the items and the logo gave what they can.
    const auto attempt = [&](int logoWidth, int leastLogoWidth) {
        // Each attempt restarts from the requested widths, so the logo-less try is not hurt by the
        // first try's cuts.
        fit.widths = request.widths;
        // The road's gap, and the margin right of the items when there are any.
        std::vector<int> gaps(count > 0 ? 2 : 1, request.gap);
        // The least gap is capped at the gap itself, so a gap smaller than leastGap is never
        // widened.
        const std::vector<int> leastGaps(gaps.size(), std::min(request.leastGap, request.gap));
        std::vector<int> logo{logoWidth};
        // Items plus gaps plus logo, minus the room from roadLeft to the right edge; the road's
        // spare is what goes first. Example: a room of 300, two items of 96 with least 64, gaps of
        // 10 with least 2, logo 210: 122 is missing. The gaps give 16, the items give 64, and the
        // logo gives 42, ending at 168.
        int missing = std::accumulate(fit.widths.begin(), fit.widths.end(), 0) +
                      std::accumulate(gaps.begin(), gaps.end(), 0) + logoWidth -
                      (request.clientWidth - request.roadLeft);
        if (missing > 0) missing -= TakeInProportion(gaps, leastGaps, missing);
        if (missing > 0) missing -= TakeInProportion(fit.widths, request.leastWidths, missing);
        // The least logo width is capped at the logo's own width.
        if (missing > 0) missing -= TakeInProportion(logo, {std::min(leastLogoWidth, logoWidth)}, missing);
        fit.roadGap = gaps[0];
        fit.margin = count > 0 ? gaps[1] : 0;
        fit.logoWidth = logo[0];
        return missing;
    };
    // No logo was requested when logoWidth is 0, so the second attempt is skipped.
    fit.logoShown = request.logoWidth > 0;
    int missing = attempt(request.logoWidth, request.leastLogoWidth);
    if (missing > 0 && fit.logoShown) {
        // Without a road for the logo the items may still stay whole.
        fit.logoShown = false;
        missing = attempt(0, 0);
    }
    // The last resort keeps the items apart and in order, if narrower than their captions.
    if (missing > 0) TakeInProportion(fit.widths, std::vector<int>(count, 1), missing);
    fit.x.resize(count);
    // Item 0 is rightmost. With client width 1000, margin 10 and widths {96, 96}, x becomes {894,
    // 798}.
    int right = request.clientWidth - fit.margin;
    for (size_t i = 0; i < count; ++i) {
        right -= fit.widths[i];
        fit.x[i] = right;
    }
    return fit;
}

// Five resources per picture, one per factor step. A factor of 1.3 takes first + 2, and 2.0 takes
// first + 4.
int32_t BannerPictureResource(int32_t first, double factor) {
    if (factor <= 1.0) return first;
    if (factor <= 1.25) return first + 1;
    if (factor <= 1.5) return first + 2;
    if (factor <= 1.75) return first + 3;
    return first + 4;
}

void SetBannerLabelText(BannerLink& link, const WideText& text) {
    link.SetText(text);
    // The visited colour matches the normal one, so a visited custom link keeps its look. The
    // hover colour is left as it was.
    link.normalColour = CustomLinkColour;
    link.visitedColour = CustomLinkColour;
    link.SetBackColour(0xFFFFFF);
    link.SetFont(LinkFont);
}

// Gives the button the same white, unpadded look as LookLikePicture, keeping its tip. It then
// renders the SVG into the normal bitmap and redraws.
void SetBannerButtonIcon(rg_KorvaneAnNiu1& button, int32_t resourceId) {
    button.iconWidth = CustomIconSize;
    button.iconHeight = CustomIconSize;
    button.svgSources.normal = plat::ResourceBytes(u"RCDATA", resourceId);
    button.stateBitmaps.hover = {};
    button.leftPadding = 0;
    button.hoverBrightness = 30;
    button.backColours.setAll(0xFFFFFF);
    button.borderColours.setAll(0xFFFFFF);
    button.RenderSvgIcon(button.svgSources.normal, button.stateBitmaps.normal, 1);
    button.Redraw();
}

rg_KorvanePinPaiHengFuLei1::rg_KorvanePinPaiHengFuLei1() {
    Construct();
}

rg_KorvanePinPaiHengFuLei1::rg_KorvanePinPaiHengFuLei1(const rg_KorvanePinPaiHengFuLei1& other)
    : Generated(other),
      plat::WindowListener(),
      HomeLink(other.HomeLink),
      AboutLink(other.AboutLink),
      ContactLink(other.ContactLink),
      NewsLink(other.NewsLink),
      LogoButton(other.LogoButton),
      HomeButton(other.HomeButton),
      ContactButton(other.ContactButton),
      AboutButton(other.AboutButton),
      NewsButton(other.NewsButton),
      customButtons_(other.customButtons_),
      customLinks_(other.customLinks_),
      customIcons_(other.customIcons_) {
    // Members outside the initializer list, such as the windows, timers, alive_ and layout state,
    // start from their defaults, so a copy has no window.
    allMembers() = other.allMembers();
}

rg_KorvanePinPaiHengFuLei1& rg_KorvanePinPaiHengFuLei1::operator=(const rg_KorvanePinPaiHengFuLei1& other) {
    // Guards self-assignment.
    if (this == &other) return *this;
    allMembers() = other.allMembers();
    HomeLink = other.HomeLink;
    AboutLink = other.AboutLink;
    ContactLink = other.ContactLink;
    NewsLink = other.NewsLink;
    // The buttons go through CopyFrom and the links through assignment. This object's own windows
    // and timers stay as they were.
    LogoButton.CopyFrom(other.LogoButton);
    HomeButton.CopyFrom(other.HomeButton);
    ContactButton.CopyFrom(other.ContactButton);
    AboutButton.CopyFrom(other.AboutButton);
    NewsButton.CopyFrom(other.NewsButton);
    for (int i = 0; i < 4; ++i) {
        customButtons_[i].CopyFrom(other.customButtons_[i]);
        customLinks_[i] = other.customLinks_[i];
    }
    customIcons_ = other.customIcons_;
    return *this;
}

rg_KorvanePinPaiHengFuLei1::~rg_KorvanePinPaiHengFuLei1() {
    *alive_ = false;
    Destroy();
}

void rg_KorvanePinPaiHengFuLei1::Construct() {
    LookLikeLink(HomeLink, u"软件主页", HomeTip, LinkFontColour, LinkHoverColour);
    LookLikeLink(AboutLink, u"疑点说明", AboutTip, AboutColour, AboutHoverColour);
    // The contact link starts without a caption; applyContact sets it from the number.
    LookLikeLink(ContactLink, {}, ContactTip, LinkFontColour, LinkHoverColour);
    LookLikeLink(NewsLink, u"最新推荐", NewsTip, LinkFontColour, LinkHoverColour);
    for (BannerLink& link : customLinks_)
        LookLikeLink(link, {}, {}, CustomLinkColour, BannerLink::DefaultHoverColour);

    LookLikePicture(LogoButton, LogoTip);
    LookLikePicture(HomeButton, HomeTip);
    LookLikePicture(ContactButton, ContactTip);
    LookLikePicture(AboutButton, AboutTip);
    LookLikePicture(NewsButton, NewsTip);
    // Each id is the first of five display-factor variants chosen through BannerPictureResource.
    SetBitmapPicture(LogoButton, 550);
    SetBitmapPicture(AboutButton, 555);
    SetBitmapPicture(HomeButton, 560);
    SetBitmapPicture(ContactButton, 565);
    NewsButton.iconWidth = NewsIconSize;
    NewsButton.iconHeight = NewsIconSize;
    NewsButton.svgSources.normal = plat::ResourceBytes(u"RCDATA", NewsIconResource);
}

void rg_KorvanePinPaiHengFuLei1::Destroy() {
    // Detaching first keeps child events out of the handlers during the teardown. created_ false
    // stops onResized from laying out.
    events_.detach();
    created_ = false;
    // The timers are stopped by a zero interval; Create makes new ones.
    if (marqueeTimer_) marqueeTimer_->setInterval(0);
    if (newsTimer_) newsTimer_->setInterval(0);
    for (BannerLink* link : {&HomeLink, &AboutLink, &ContactLink, &NewsLink}) link->Destroy();
    for (rg_KorvaneAnNiu1* button : {&LogoButton, &HomeButton, &ContactButton, &AboutButton, &NewsButton})
        button->Destroy();
    for (int i = 0; i < 4; ++i) {
        customLinks_[i].Destroy();
        customButtons_[i].Destroy();
    }
    if (window_.exists()) {
        // The listener is cleared before destroy so that the going window no longer calls this
        // banner.
        window_.setListener(nullptr);
        window_.destroy();
    }
    // An empty handle makes WindowExists false, so Create can run again.
    window_ = {};
}

bool rg_KorvanePinPaiHengFuLei1::Create(const plat::Window& parent, int x, int y, int width, int height,
                                        int id) {
    // Refuses to make a second window while one exists.
    if (window_.exists()) return false;
    if (width < 0) width = px(DesignWidth);
    if (height < 0) height = px(DesignHeight);
    window_ = plat::Window::createChild(plat::WindowKind::Container, parent, x, y, width, height, id,
                                        plat::style::Visible, this);
    if (!window_.exists()) return false;
    window_.setBackgroundColour(Background);
    // The logo drifts on a layer of its own under the other children, so that a step of the
    // marquee redraws a parent that holds the logo alone, however many items the banner has.
    const plat::Rect client = window_.clientRect();
    logoLayer_ = plat::Window::createChild(plat::WindowKind::Container, window_, 0, 0, client.width(),
                                           client.height(), 0, plat::style::Visible, this);
    logoLayer_.setBackgroundColour(Background);

    // Links are placed in pixels, buttons in design units via CreatePicture. Each link sits at y
    // 66 under its 64-high button: about at 9, contact at 112, home at 212, news at 314.
    HomeLink.Create(window_, px(212), px(66), px(96), px(22), HomeLinkId);
    AboutLink.Create(window_, px(9), px(66), px(96), px(22), AboutLinkId);
    ContactLink.Create(window_, px(112), px(66), px(96), px(22), ContactLinkId);
    marqueeTimer_ = std::make_unique<plat::Timer>();
    marqueeTimer_->create(window_, MarqueeTimerId, this);
    // Made without the Visible style. Its x marks where the logo's road begins, and applyHomePage
    // moves it.
    leftMarker_ = plat::Window::createChild(plat::WindowKind::Label, window_, px(413), 0, px(13), px(96),
                                            LeftMarkerId, 0, nullptr);
    // The logo's parent is logoLayer_, not window_, and it starts at design x 467.
    CreatePicture(LogoButton, logoLayer_, 467, LogoTop, LogoWidth, LogoHeight, LogoButtonId);
    CreatePicture(HomeButton, window_, 212, 1, 96, 64, HomeButtonId);
    CreatePicture(ContactButton, window_, 112, 1, 96, 64, ContactButtonId);
    CreatePicture(AboutButton, window_, 9, 1, 96, 64, AboutButtonId);
    // A sunken line: the shadow row over a white one.
    separator_ = plat::Window::createChild(plat::WindowKind::Label, window_, 0, px(90), px(1677), px(2),
                                           SeparatorId, plat::style::Visible, nullptr);
    separator_.setBackgroundColour(0xFFFFFF);
    separatorShade_ = plat::Window::createChild(plat::WindowKind::Label, separator_, 0, 0, px(1677), 1, 0,
                                                plat::style::Visible, nullptr);
    separatorShade_.setBackgroundColour(ShadowColour);
    // Set before Create so the link is made with its address.
    NewsLink.address = MakerNewsPageAddress();
    NewsLink.Create(window_, px(314), px(66), px(96), px(22), NewsLinkId);
    CreatePicture(NewsButton, window_, 314, 1, 96, 64, NewsButtonId);
    newsTimer_ = std::make_unique<plat::Timer>();
    newsTimer_->create(window_, NewsTimerId, this);

    // Setters called before the window existed.
    if (!HomePageAddress.isEmpty()) applyHomePage(HomePageAddress);
    // Binds only the fixed children; the custom items are bound in OnCreated when they are made.
    bindChildren();
    OnCreated();
    return window_.exists();
}

void rg_KorvanePinPaiHengFuLei1::bindChildren() {
    // The same receiver that Destroy detaches, shared by every child.
    EventReceiver* receiver = events_.get(this);
    for (rg_KorvaneAnNiu1* button : {&LogoButton, &HomeButton, &ContactButton, &AboutButton, &NewsButton}) {
        button->BindClicked(&rg_KorvanePinPaiHengFuLei1::OnButtonClicked, receiver);
        button->BindRightClicked(&rg_KorvanePinPaiHengFuLei1::OnButtonRightClicked, receiver);
    }
    for (BannerLink* link : {&HomeLink, &AboutLink, &ContactLink, &NewsLink}) {
        link->LeftPressed.bind(&rg_KorvanePinPaiHengFuLei1::OnLinkPressed, receiver);
        link->RightPressed.bind(&rg_KorvanePinPaiHengFuLei1::OnLinkRightPressed, receiver);
    }
}

void rg_KorvanePinPaiHengFuLei1::OnCreated() {
    // Fires before the branding and the layout, so handlers see the children as Create left them.
    Created.fire(this, this);
    SetWindowTitleVersion(window_.parent());
    separator_.moveSize(plat::KeepPosition, ScaleByDpi(91), plat::KeepSize, plat::KeepSize);
    ApplyBranding();

    EventReceiver* receiver = events_.get(this);
    // Only used items take a slot of the fit, and used advances once per used item. With items 0
    // and 2 used, item 0 gets x[0] (rightmost) and item 2 gets x[1].
    const BannerRowFit fit = fitRow(window_.clientRect().width());
    roadGap_ = fit.roadGap;
    for (int i = 0, used = 0; i < 4; ++i) {
        if (!CustomItemUsed[i]) continue;
        const int x = fit.x[used];
        const int width = fit.widths[used++];
        rg_KorvaneAnNiu1& button = customButtons_[i];
        button.Create(window_, x, 1, width, ScaleByDpi(64), FirstCustomButtonId + i);
        button.surface().window().setCursorShape(plat::CursorShape::Hand);
        button.SetTip(button.tip);
        button.BindClicked(&rg_KorvanePinPaiHengFuLei1::OnButtonClicked, receiver);
        button.BindRightClicked(&rg_KorvanePinPaiHengFuLei1::OnButtonRightClicked, receiver);
        BannerLink& link = customLinks_[i];
        // Aligned to AboutLink's y so that the custom links sit in the same row as the fixed ones.
        link.Create(window_, x, AboutLink.window().posInParent().y, width, ScaleByDpi(22),
                    FirstCustomLinkId + i);
        link.LeftPressed.bind(&rg_KorvanePinPaiHengFuLei1::OnLinkPressed, receiver);
        link.RightPressed.bind(&rg_KorvanePinPaiHengFuLei1::OnLinkRightPressed, receiver);
        // Ends as the highest used index, which is the leftmost item because the order runs right
        // to left.
        leftmostCustom_ = i;
    }
    // Set before the onResized call below, whose guard would otherwise skip the separator, the
    // height and the layout.
    created_ = true;
    // The size rules hold from the start.
    const plat::Rect client = window_.clientRect();
    onResized(window_, client.width(), client.height());
    marqueeTimer_->setInterval(MarqueeIntervalMs);
    // NewsDelaySeconds is converted to milliseconds.
    newsTimer_->setInterval(NewsDelaySeconds * 1000);
}

int rg_KorvanePinPaiHengFuLei1::roadLeft() const {
    // Without a marker the road starts at 0.
    int left = leftMarker_.exists() ? leftMarker_.posInParent().x : 0;
    // The news item stands between the marker and the logo's road unless it is hidden.
    if (IsShown(NewsButton)) {
        const int newsRight = NewsButton.window().posInParent().x + NewsButton.window().clientRect().width();
        // Three scaled pixels past the news button's right edge.
        left = std::max(left, newsRight + ScaleByDpi(3));
    }
    return left;
}

BannerRowFit rg_KorvanePinPaiHengFuLei1::fitRow(int clientWidth) const {
    BannerRowRequest request;
    request.clientWidth = clientWidth;
    request.roadLeft = roadLeft();
    // Without a wanted, existing logo the request keeps logoWidth 0, which FitBannerRow treats as
    // no logo.
    if (logoWanted_ && LogoButton.WindowExists()) {
        request.logoWidth = px(LogoWidth);
        request.leastLogoWidth = px(LogoWidth) / 2;
    }
    request.gap = ScaleByDpi(CustomGap);
    request.leastGap = ScaleByDpi(LeastGap);
    for (int i = 0; i < 4; ++i) {
        if (!CustomItemUsed[i]) continue;
        const BannerLink& link = customLinks_[i];
        const int caption = plat::TextExtent(FontSpecFromDescription(link.font), link.text).width;
        const int width = ScaleByDpi(CustomWidths[i]);
        request.widths.push_back(width);
        // The wider of caption and icon plus both margins, never above the design width. At factor
        // 1: a caption of 70 gives 78, and a caption of 120 gives 128, capped at 96.
        request.leastWidths.push_back(
            std::min(width, std::max(caption, ScaleByDpi(CustomIconSize)) + 2 * ScaleByDpi(LeastItemMargin)));
    }
    return FitBannerRow(request);
}

void rg_KorvanePinPaiHengFuLei1::layoutRow(int clientWidth) {
    const BannerRowFit fit = fitRow(clientWidth);
    roadGap_ = fit.roadGap;
    for (int i = 0, used = 0; i < 4; ++i) {
        if (!CustomItemUsed[i]) continue;
        const int x = fit.x[used];
        const int width = fit.widths[used++];
        // A custom button is moved only while its window exists.
        if (customButtons_[i].WindowExists())
            customButtons_[i].window().moveSize(x, plat::KeepPosition, width, plat::KeepSize);
        customLinks_[i].Move(x, plat::KeepPosition, width, plat::KeepSize);
    }
    // Without a logo only the items move.
    if (!logoWanted_ || !LogoButton.WindowExists()) return;
    plat::Window logo = LogoButton.window();
    logo.show(fit.logoShown);
    if (!fit.logoShown) return;
    // A narrowed logo keeps its proportions and its middle.
    const int width = fit.logoWidth;
    const int height = px(LogoHeight) * width / px(LogoWidth);
    const plat::Bitmap& picture = LogoButton.stateBitmaps.normal;
    const bool narrowed = width < px(LogoWidth);
    // Zero draw sizes mean the full picture. A 210 × 70 picture at width 105 draws 105 × 35, and
    // the button is redrawn only when these change.
    const int drawWidth = narrowed ? picture.width() * width / px(LogoWidth) : 0;
    const int drawHeight = narrowed ? picture.height() * width / px(LogoWidth) : 0;
    if (drawWidth != LogoButton.iconDrawWidth || drawHeight != LogoButton.iconDrawHeight) {
        LogoButton.iconDrawWidth = drawWidth;
        LogoButton.iconDrawHeight = drawHeight;
        LogoButton.Redraw();
    }
    // The marquee goes on from inside its road.
    const int left = roadLeft();
    // The right limit is the leftmost item's x, or the client width, less the road gap. Example:
    // left 440, right 800, width 168, logo at 700: x becomes 632.
    const int right = (fit.x.empty() ? clientWidth : fit.x.back()) - fit.roadGap;
    const int x = std::max(left, std::min(logo.posInParent().x, right - width));
    logo.moveSize(x, px(LogoTop) + (px(LogoHeight) - height) / 2, width, height);
}

void rg_KorvanePinPaiHengFuLei1::onResized(const plat::Window& window, int width, int height) {
    // Only the banner's own window counts. The logo layer follows the size even before creation
    // ends.
    if (window != window_) return;
    logoLayer_.moveSize(0, 0, width, height);
    if (!created_) return;
    separator_.moveSize(plat::KeepPosition, plat::KeepPosition, width, plat::KeepSize);
    separatorShade_.moveSize(plat::KeepPosition, plat::KeepPosition, width, plat::KeepSize);
    // The banner's height is held to the separator's row at ScaleByDpi(91) plus its 2 pixels.
    const int wanted = ScaleByDpi(91) + 2;
    if (height != wanted) window_.moveSize(plat::KeepPosition, plat::KeepPosition, plat::KeepSize, wanted);
    // With CustomLayout 0 the items keep their creation places.
    if (CustomLayout) layoutRow(width);
}

bool rg_KorvanePinPaiHengFuLei1::onMouse(const plat::Window& window, const plat::MouseEvent& event) {
    // The layer under the logo is the banner's background.
    if ((window != window_ && window != logoLayer_) || event.action != plat::MouseAction::LeftDown)
        return false;
    // Fired only for a left press on the banner or the logo layer; other windows and actions
    // return false.
    BackgroundPressed.fire(this, this);
    return true;
}

void rg_KorvanePinPaiHengFuLei1::onTimer(const plat::Window& window, int) {
    // One listener serves both timers, told apart by each timer's window.
    if (marqueeTimer_ && window == marqueeTimer_->window())
        OnMarqueeTick();
    else if (newsTimer_ && window == newsTimer_->window())
        OnNewsTick();
}

void rg_KorvanePinPaiHengFuLei1::OnMarqueeTick() {
    // A local copy of the flag, because the pending messages may destroy the banner; the copy
    // stays readable after that.
    const std::shared_ptr<bool> alive = alive_;
    ProcessPendingMessages();
    if (!*alive || !window_.exists() || !LogoButton.WindowExists()) return;
    plat::Window& logo = LogoButton.window();
    // The logo moves one pixel in the current direction, and only then is the limit checked, so it
    // may stand a pixel past a limit before turning.
    const int x = logo.posInParent().x + (MarqueeRightwards ? 1 : -1);
    logo.slide(x, logo.posInParent().y);
    // Only the limit ahead: the tick is the one thing that runs at rest.
    if (MarqueeRightwards) {
        // roadGap_ left of the leftmost custom button, or of the right edge when there is none.
        int rightLimit = window_.clientRect().width() - roadGap_;
        if (leftmostCustom_ >= 0 && customButtons_[leftmostCustom_].WindowExists())
            rightLimit = customButtons_[leftmostCustom_].window().posInParent().x - roadGap_;
        if (rightLimit < x + logo.clientRect().width()) MarqueeRightwards = false;
    } else if (x < roadLeft()) {
        MarqueeRightwards = true;
    }
}

int32_t rg_KorvanePinPaiHengFuLei1::OnButtonClicked(ObjectBase* sender, int32_t) {
    if (sender == &LogoButton) {
        if (!BrandEditionName.isEmpty() && !BrandWebsite.isEmpty()) {
            OpenWithShell(BrandWebsite.contains(u"://") ? BrandWebsite : u"http://" + BrandWebsite + u"/");
        } else {
            OpenWithShell(MakerWebsiteAddress());
        }
    } else if (sender == &NewsButton) {
        OpenWithShell(NewsLink.GetAddress());
    } else if (sender == &ContactButton) {
        OpenWithShell(ContactLink.GetAddress());
    } else if (sender == &HomeButton) {
        OpenWithShell(HomeLink.GetAddress());
    } else if (sender == &AboutButton) {
        openAbout();
    } else {
        // Every matching index fires, with that index as the argument.
        for (int i = 0; i < 4; ++i)
            if (sender == &customButtons_[i]) CustomItemClicked.fire(this, i);
    }
    return 0;
}

int32_t rg_KorvanePinPaiHengFuLei1::OnButtonRightClicked(ObjectBase* sender, int32_t) {
    if (sender == &ContactButton) {
        LinkRightClicked.fire(this, sender);
    } else if (sender == &LogoButton && marqueeTimer_) {
        // Right-clicking the logo toggles the marquee: it stops it when running and restarts it at
        // MarqueeIntervalMs.
        marqueeTimer_->setInterval(marqueeTimer_->interval() > 0 ? 0 : MarqueeIntervalMs);
    }
    return 0;
}

int32_t rg_KorvanePinPaiHengFuLei1::OnLinkPressed(ObjectBase* sender, int32_t) {
    // Only the about link and the custom links act here; the other fixed links open their own
    // address on a left click.
    if (sender == &AboutLink) {
        openAbout();
        return 0;
    }
    for (int i = 0; i < 4; ++i)
        if (sender == &customLinks_[i]) CustomItemClicked.fire(this, i);
    return 0;
}

int32_t rg_KorvanePinPaiHengFuLei1::OnLinkRightPressed(ObjectBase* sender, int32_t) {
    LinkRightClicked.fire(this, sender);
    return 0;
}

void rg_KorvanePinPaiHengFuLei1::SetCustomButtonText(int index, const WideText& text) {
    // The index is masked to 0 to 3. A crowded banner re-fits to the new caption's width.
    SetBannerLabelText(customLinks_[index & 3], text);
    // A crowded banner sizes its items by their captions.
    if (created_ && CustomLayout) layoutRow(window_.clientRect().width());
}

void rg_KorvanePinPaiHengFuLei1::setItemIcon(int index, int32_t resourceId) {
    // Marking the item used makes OnCreated create it and fitRow count it.
    customIcons_[index] = resourceId;
    SetBannerButtonIcon(customButtons_[index], resourceId);
    CustomItemUsed[index] = 1;
}

void rg_KorvanePinPaiHengFuLei1::SetHomePageAddress(const WideText& address) {
    // A branded edition keeps its own home page.
    if (!BrandEditionName.isEmpty()) return;
    applyHomePage(address);
}

void rg_KorvanePinPaiHengFuLei1::applyHomePage(const WideText& address) {
    // "-1" hides the link and button, yet the value is still stored.
    const bool shown = address != u"-1";
    HomeLink.Show(shown);
    if (HomeButton.WindowExists()) HomeButton.window().show(shown);
    HomeLink.SetAddress(address);
    HomePageAddress = address;
    if (!leftMarker_.exists()) return;
    // The marker goes 20 pixels right of the home button, or of the contact button when home is
    // hidden; the row is then re-fitted.
    const rg_KorvaneAnNiu1& anchor = shown ? HomeButton : ContactButton;
    if (!anchor.WindowExists()) return;
    const int right = anchor.window().posInParent().x + anchor.window().clientRect().width();
    leftMarker_.moveSize(right + 20, plat::KeepPosition, plat::KeepSize, plat::KeepSize);
    if (created_ && CustomLayout) layoutRow(window_.clientRect().width());
}

void rg_KorvanePinPaiHengFuLei1::SetContactNumber(const WideText& number) {
    if (!BrandEditionName.isEmpty()) return;
    applyContact(number);
}

void rg_KorvanePinPaiHengFuLei1::applyContact(const WideText& number) {
    // The caption is the number itself; the address comes from ChatAddressFor.
    ContactLink.SetText(number);
    ContactLink.SetAddress(ChatAddressFor(number));
}
