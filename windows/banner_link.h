#pragma once
#include <cstdint>

#include "platform/font.h"
#include "platform/window.h"
#include "util/event_slot.h"
#include "util/object_base.h"
#include "util/wide_text.h"

// The framework's text link as the banner uses it: a caption in a normal, visited and hover colour
// on a background colour, the hand cursor and a plain-text tooltip. A left click opens its address
// (when it has one) and marks it visited; presses of either button are reported to the owner.
// Two phases: values set before Create are applied when the window is made; a copy carries the
// values and no window.
class BannerLink : public Generated<BannerLink>, public plat::WindowListener {
public:
    // The system highlight colour, the framework's hover colour.
    static constexpr int32_t DefaultHoverColour = 0xD77800;

    WideText text;
    WideText address;
    WideText tip;
    WideText font = u"微软雅黑, 12, 0, 0, 0, 0, 0";
    int32_t normalColour = 0xFF0000;
    int32_t visitedColour = 0x800080;
    int32_t hoverColour = DefaultHoverColour;
    int32_t backColour = 0xFFFFFF;
    int32_t visited = 0;
    int32_t visible = 1;
    int32_t integerTag = 0;
    WideText textTag;
    QUORELLA_OBJECT(BannerLink, text, address, tip, font, normalColour, visitedColour, hoverColour,
                    backColour, visited, visible, integerTag, textTag)

    BannerLink() = default;
    BannerLink(const BannerLink& other);
    BannerLink& operator=(const BannerLink& other);
    ~BannerLink() override;

    bool Create(const plat::Window& parent, int x, int y, int width, int height, int id);
    void Destroy();
    [[nodiscard]] bool WindowExists() const { return window_.exists(); }
    [[nodiscard]] const plat::Window& window() const { return window_; }

    void SetText(const WideText& caption);
    [[nodiscard]] const WideText& GetText() const { return text; }
    void SetAddress(const WideText& target) { address = target; }
    [[nodiscard]] const WideText& GetAddress() const { return address; }
    void SetTip(const WideText& tipText);
    [[nodiscard]] const WideText& GetTip() const { return tip; }
    void SetFont(const WideText& description);
    void SetColours(int32_t normal, int32_t visitedLook, int32_t hover);
    void SetBackColour(int32_t colour);
    // The colour the caption has now, apart from the hover look.
    [[nodiscard]] plat::ColourRef GetTextColour() const {
        return static_cast<plat::ColourRef>(visited ? visitedColour : normalColour);
    }
    void Show(bool show);
    [[nodiscard]] bool IsVisible() const { return visible != 0; }
    // KeepPosition / KeepSize keep a value.
    void Move(int x, int y, int width, int height);

    EventSlot<> LeftPressed;
    EventSlot<> RightPressed;

protected:
    bool onMouse(const plat::Window& window, const plat::MouseEvent& event) override;

private:
    void applyLook();

    plat::Window window_;
    bool pressedInside_ = false;
};
