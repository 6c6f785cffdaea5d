#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/timer.h"
#include "platform/window.h"
#include "util/containers.h"
#include "util/event_slot.h"
#include "util/object_base.h"
#include "util/wide_text.h"
#include "widgets/button.h"
#include "windows/banner_link.h"

// What the part of the banner right of its fixed items asks for, in pixels: the logo's road from
// roadLeft, then the used custom items from the right edge (item 1 first, rightmost).
struct BannerRowRequest {
    int clientWidth = 0;
    int roadLeft = 0;
    int logoWidth = 0;  // 0: no logo
    int leastLogoWidth = 0;
    // Between the road and the leftmost item, and right of the rightmost item.
    int gap = 0;
    int leastGap = 0;
    std::vector<int> widths;
    // The narrowest each item may be: its icon or its caption, whichever is wider, with a margin.
    std::vector<int> leastWidths;
};

struct BannerRowFit {
    std::vector<int> x;
    std::vector<int> widths;
    int roadGap = 0;
    int margin = 0;
    int logoWidth = 0;
    bool logoShown = true;
};

// The design layout while it fits. In a narrower banner the logo's spare road goes first, then
// the gaps down to the least gap, then the items' widths, each in proportion to what it can give,
// down to their least widths, then the logo's width down to its least; only then the logo leaves
// and the items take back what they can. Items never change order and never overlap each other
// or the road: when even their least widths do not fit, they get narrower still.
[[nodiscard]] BannerRowFit FitBannerRow(const BannerRowRequest& request);

// The brand banner across the top of the main window: picture buttons with links under them for
// the usage notes, the customer-service chat, the home page and the maker's news, a logo drifting
// to and fro, and up to four custom items (an icon button over a link) that the main window fills
// with its own commands. Optional branding values replace the maker's texts and addresses.
//
// Two phases: setters called before Create are kept and applied when the window is made.
class rg_KorvanePinPaiHengFuLei1 : public Generated<rg_KorvanePinPaiHengFuLei1>, public plat::WindowListener {
public:
    static constexpr int DesignWidth = 1086;
    static constexpr int DesignHeight = 91;
    static constexpr int32_t Background = 0xFFFFFF;
    // Child ids.
    static constexpr int HomeLinkId = 101;
    static constexpr int AboutLinkId = 102;
    static constexpr int ContactLinkId = 103;
    static constexpr int MarqueeTimerId = 104;
    static constexpr int LeftMarkerId = 105;
    static constexpr int LogoButtonId = 106;
    static constexpr int HomeButtonId = 107;
    static constexpr int ContactButtonId = 108;
    static constexpr int AboutButtonId = 109;
    static constexpr int SeparatorId = 110;
    static constexpr int NewsLinkId = 112;
    static constexpr int NewsButtonId = 113;
    static constexpr int NewsTimerId = 114;
    static constexpr int FirstCustomButtonId = 115;  // 115..118
    static constexpr int FirstCustomLinkId = 119;    // 119..122
    static constexpr int MarqueeIntervalMs = 20;
    static constexpr int NewsTimeoutMs = 60'000;
    // The news icon and text are a few hundred bytes; anything beyond this is no news file.
    static constexpr uint64_t NewsFileMaxBytes = 64 * 1024;

    int32_t NewsDelaySeconds = 2;
    // Custom widths in design pixels, 96 until WidenCustomButtons.
    IntArray CustomWidths = IntArray(4, 96);
    // 1 once the item has an icon; only used items are made.
    IntArray CustomItemUsed = IntArray(4, 0);
    // 1: the custom items follow the right edge when the banner is resized.
    int32_t CustomLayout = 0;
    WideText HomePageAddress;
    int32_t integerTag = 0;
    WideText textTag;
    QUORELLA_OBJECT(rg_KorvanePinPaiHengFuLei1, NewsDelaySeconds, CustomWidths, CustomItemUsed, CustomLayout,
                    HomePageAddress, integerTag, textTag)

    BannerLink HomeLink;
    BannerLink AboutLink;
    BannerLink ContactLink;
    BannerLink NewsLink;
    rg_KorvaneAnNiu1 LogoButton;
    rg_KorvaneAnNiu1 HomeButton;
    rg_KorvaneAnNiu1 ContactButton;
    rg_KorvaneAnNiu1 AboutButton;
    rg_KorvaneAnNiu1 NewsButton;

    // The right mouse button pressed on a link, or the contact button right-clicked; the argument
    // is the link or button.
    EventSlot<ObjectBase*> LinkRightClicked;
    // A custom button clicked or a custom link pressed: the item's index 0 to 3.
    EventSlot<int32_t> CustomItemClicked;
    // Before the usage notes show; the argument is the about link; a non-zero result suppresses them.
    EventSlot<ObjectBase*> AboutOpening;
    // The left mouse button pressed on the banner itself.
    EventSlot<ObjectBase*> BackgroundPressed;
    // First step of the creation.
    EventSlot<ObjectBase*> Created;

    rg_KorvanePinPaiHengFuLei1();
    rg_KorvanePinPaiHengFuLei1(const rg_KorvanePinPaiHengFuLei1& other);
    rg_KorvanePinPaiHengFuLei1& operator=(const rg_KorvanePinPaiHengFuLei1& other);
    ~rg_KorvanePinPaiHengFuLei1() override;

    // White background and the pictures for the display factor.
    void Construct();
    // Detaches the own receiver, then destroys the children and the window.
    void Destroy();

    // Makes the window and its children as a child of `parent`; a width or height below 0 takes the
    // default size.
    bool Create(const plat::Window& parent, int x, int y, int width, int height, int id);
    bool CreateBanner(const plat::Window& parent, int x, int y, int width, int height, int id) {
        return Create(parent, x, y, width, height, id);
    }
    [[nodiscard]] bool WindowExists() const { return window_.exists(); }
    [[nodiscard]] const plat::Window& window() const { return window_; }

    // "-1" hides the home link and button; ignored while BrandEditionName is set.
    void SetHomePageAddress(const WideText& address);
    [[nodiscard]] WideText GetHomePageAddress() const { return HomeLink.GetAddress(); }
    // Ignored while BrandEditionName is set.
    void SetContactNumber(const WideText& number);
    void WidenCustomButtons() { CustomWidths.assign(4, 150); }
    void SetCustomButton1Text(const WideText& text) { SetCustomButtonText(0, text); }
    void SetCustomButton2Text(const WideText& text) { SetCustomButtonText(1, text); }
    void SetCustomButton3Text(const WideText& text) { SetCustomButtonText(2, text); }
    void SetCustomButton4Text(const WideText& text) { SetCustomButtonText(3, text); }
    void SetCustomButtonText(int index, const WideText& text);
    void SetCustomButton1Icon() { setItemIcon(0, 520); }
    void SetCustomButton2Icon(int32_t resourceId) { setItemIcon(1, resourceId); }
    void SetCustomButton3Icon(int32_t resourceId) { setItemIcon(2, resourceId); }
    void SetCustomButton4Icon() { setItemIcon(3, 523); }

    // Items 0 to 3 (custom item 1 is index 0).
    [[nodiscard]] rg_KorvaneAnNiu1& CustomButton(int index) { return customButtons_[index & 3]; }
    [[nodiscard]] BannerLink& CustomLink(int index) { return customLinks_[index & 3]; }
    [[nodiscard]] const plat::Window& LeftMarker() const { return leftMarker_; }
    [[nodiscard]] const plat::Window& Separator() const { return separator_; }
    // The marquee and news timers (for tests and the window tree).
    [[nodiscard]] plat::Timer* MarqueeTimer() { return marqueeTimer_.get(); }
    [[nodiscard]] plat::Timer* NewsTimer() { return newsTimer_.get(); }

    // Replaces the maker's texts and addresses by the branding values; nothing while
    // BrandEditionName is empty. Part of the creation.
    void ApplyBranding();

    // The process-wide direction of the marquee.
    static inline bool MarqueeRightwards = true;

protected:
    void onResized(const plat::Window& window, int width, int height) override;
    bool onMouse(const plat::Window& window, const plat::MouseEvent& event) override;
    void onTimer(const plat::Window& window, int timerId) override;

private:
    void OnCreated();
    void OnMarqueeTick();
    void OnNewsTick();
    int32_t OnButtonClicked(ObjectBase* sender, int32_t extra);
    int32_t OnButtonRightClicked(ObjectBase* sender, int32_t extra);
    int32_t OnLinkPressed(ObjectBase* sender, int32_t extra);
    int32_t OnLinkRightPressed(ObjectBase* sender, int32_t extra);
    void openAbout();

    void setItemIcon(int index, int32_t resourceId);
    void applyHomePage(const WideText& address);
    void applyContact(const WideText& number);
    // The first pixel the logo may take: right of the left marker and of the news item.
    [[nodiscard]] int roadLeft() const;
    // Where the used custom items and the logo's road go in a banner this wide.
    [[nodiscard]] BannerRowFit fitRow(int clientWidth) const;
    // Moves the used custom items to their places, the logo into its road.
    void layoutRow(int clientWidth);
    void bindChildren();

    plat::Window window_;
    // Covers the banner under its other children; the logo's parent.
    plat::Window logoLayer_;
    plat::Window leftMarker_;
    plat::Window separator_;
    plat::Window separatorShade_;
    std::unique_ptr<plat::Timer> marqueeTimer_;
    std::unique_ptr<plat::Timer> newsTimer_;
    std::array<rg_KorvaneAnNiu1, 4> customButtons_;
    std::array<BannerLink, 4> customLinks_;
    std::array<int32_t, 4> customIcons_{0, 0, 0, 0};
    int leftmostCustom_ = -1;
    // The logo's right limit lies this far left of the leftmost custom item (or the right edge).
    int roadGap_ = 0;
    // False once the branding hid the logo; the layout hides it only while there is no road.
    bool logoWanted_ = true;
    bool created_ = false;
    // Turns false when the object goes, for a handler that outlives it in a wait.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    OwnEventReceiver events_;
};

// The link's caption becomes the text, in the custom links' look.
void SetBannerLabelText(BannerLink& link, const WideText& text);
// The button shows the SVG resource at 52 x 52 design pixels, white in every state.
void SetBannerButtonIcon(rg_KorvaneAnNiu1& button, int32_t resourceId);
// The resource of a picture button for a display factor: first, first + 1 ... first + 4 for factors
// up to 1, 1.25, 1.5, 1.75 and above.
[[nodiscard]] int32_t BannerPictureResource(int32_t first, double factor);
