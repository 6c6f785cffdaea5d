#pragma once
#include <array>
#include <cstdint>

#include "widgets/plain_controls.h"

// The brand banner across the top of the main window, in its first form: a white strip with the
// four custom items (an icon button with a caption link under it) that the main window fills
// with its commands and uses for the relay status. The maker's links, news and marquee come later.
class rg_KorvanePinPaiHengFuLei1 : public Generated<rg_KorvanePinPaiHengFuLei1, rg_ZuJianBuJuQi> {
public:
    static constexpr int DesignWidth = 1086;
    static constexpr int DesignHeight = 91;

    // Custom widths in design pixels, 96 until WidenCustomButtons.
    IntArray CustomWidths = IntArray(4, 96);
    // 1 once the item has an icon; only used items are made.
    IntArray CustomItemUsed = IntArray(4, 0);
    // 1: the custom items follow the right edge when the banner is resized.
    int32_t CustomLayout = 0;
    WideText HomePageAddress;
    WideText ContactNumber;
    QUORELLA_OBJECT_DERIVED(rg_KorvanePinPaiHengFuLei1, rg_ZuJianBuJuQi, CustomWidths, CustomItemUsed,
                            CustomLayout, HomePageAddress, ContactNumber)

    rg_KorvanePinPaiHengFuLei1();
    rg_KorvanePinPaiHengFuLei1(const rg_KorvanePinPaiHengFuLei1& other);
    rg_KorvanePinPaiHengFuLei1& operator=(const rg_KorvanePinPaiHengFuLei1& other);
    ~rg_KorvanePinPaiHengFuLei1() override;

    // A width or height below 0 takes the default size.
    bool CreateBanner(const plat::Window& parent, int x, int y, int width, int height, int id);

    void SetHomePageAddress(const WideText& address) { HomePageAddress = address; }
    [[nodiscard]] const WideText& GetHomePageAddress() const { return HomePageAddress; }
    void SetContactNumber(const WideText& number) { ContactNumber = number; }
    void WidenCustomButtons() { CustomWidths.assign(4, 150); }
    void SetCustomButton1Icon() { setItemIcon(0, 520); }
    void SetCustomButton2Icon(int32_t resourceId, int32_t = 0) { setItemIcon(1, resourceId); }
    void SetCustomButton3Icon(int32_t resourceId, int32_t = 0) { setItemIcon(2, resourceId); }
    void SetCustomButton4Icon() { setItemIcon(3, 523); }
    void SetCustomButtonText(int index, const WideText& text);

    // Items 0 to 3 (custom item 1 is index 0).
    [[nodiscard]] PictureBox& CustomButton(int index) { return buttons_[index & 3]; }
    [[nodiscard]] TextLabel& CustomLink(int index) { return links_[index & 3]; }

    // The custom item's index 0 to 3.
    EventSlot<int32_t> CustomItemClicked;

protected:
    void onResized(const plat::Window& window, int width, int height) override;

private:
    void setItemIcon(int index, int32_t resourceId);
    void layoutItems(int width);
    int32_t OnItemClicked(ObjectBase* sender, int32_t extra, int32_t x, int32_t y);
    void bindItems();

    std::array<int32_t, 4> iconIds_{0, 0, 0, 0};
    std::array<PictureBox, 4> buttons_;
    std::array<TextLabel, 4> links_;
    OwnEventReceiver ownEvents_;
};

// The link's caption becomes the text, in the custom links' look.
void SetBannerLabelText(TextLabel& link, const WideText& text);
// The SVG icon resource at 52 x 52 design pixels on white.
void SetBannerButtonIcon(PictureBox& button, int32_t resourceId);
