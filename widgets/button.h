#pragma once
#include <cstdint>

#include "platform/bitmap.h"
#include "util/byte_buffer.h"
#include "util/event_slot.h"
#include "util/object_base.h"
#include "util/wide_text.h"
#include "widgets/control_frame.h"

class rg_KorvaneAnNiu1;
class rg_KorvaneXuanZhongKuangChanXuanLei1;

// The SVG texts of the four state icons: normal, hover, pressed, disabled.
class StateSvgSources : public Generated<StateSvgSources> {
public:
    ByteBuffer normal;
    ByteBuffer hover;
    ByteBuffer pressed;
    ByteBuffer disabled;
    QUORELLA_OBJECT(StateSvgSources, normal, hover, pressed, disabled)

    [[nodiscard]] ByteBuffer& at(int state);
};

// The four state icons as bitmaps; streamed as PNG bytes each (none for an empty bitmap).
class StateBitmaps : public ObjectBase {
public:
    plat::Bitmap normal;
    plat::Bitmap hover;
    plat::Bitmap pressed;
    plat::Bitmap disabled;

    [[nodiscard]] plat::Bitmap& at(int state);
    friend bool operator==(const StateBitmaps& a, const StateBitmaps& b) { return a.equals(b); }
    QUORELLA_HAND_WRITTEN_OBJECT(StateBitmaps)
};

// The radio group a button belongs to. A reference means nothing in a stream: it is written as 0,
// and loading keeps the group the button has, so a loaded button never points at a stale group.
class RadioGroupLink : public ObjectBase {
public:
    rg_KorvaneXuanZhongKuangChanXuanLei1* group = nullptr;

    friend bool operator==(const RadioGroupLink& a, const RadioGroupLink& b) { return a.group == b.group; }
    QUORELLA_HAND_WRITTEN_OBJECT(RadioGroupLink)
};

// The owner-drawn button: text, an icon per visual state or a check mark, an optional progress
// fill and multi-line text, colours per state, a tooltip, and eight events. Owners set the plain
// members directly and then call Redraw; everything else goes through the operations.
class rg_KorvaneAnNiu1 : public Generated<rg_KorvaneAnNiu1, ControlFrame> {
public:
    int32_t notFocusable = 0;
    int32_t checkMode = 0;  // 1: the checked flag shows
    int32_t progressColour = 0xFFFFFF;
    // visualState (ControlFrame)
    WideText tip;
    int32_t centred = 1;
    WideText font;  // empty: DefaultFontDescription
    int32_t multiLine = 0;
    int32_t radioStyle = 0;
    int32_t checkStyle = 0;  // in check mode: 0 icons, 1 a mark as tall as the face, 2 as tall as the text
    int32_t checked = 0;
    int32_t reserved = 0;
    int32_t hoverDerivation = 0;  // 1..3 rotate by 90/180/270, 4 median, 5 mean
    int32_t hoverBrightness = 0;  // not 0: the derived hover icon is this much brighter
    int32_t redrawEnabled = 1;
    int32_t progress = 0;  // percent
    int32_t checkedPicksIcon = 0;
    int32_t iconDrawWidth = 0;
    int32_t iconDrawHeight = 0;
    int32_t shown = 0;
    int32_t pressed = 0;
    RadioGroupLink radioGroup;
    int32_t focused = 0;
    int64_t pressTime = 0;
    int32_t originX = 0;  // client position of the move that started the leave poll
    int32_t originY = 0;
    int32_t originScreenX = 0;  // the cursor's screen position at that move
    int32_t originScreenY = 0;
    int32_t hoverDelay = 0;   // ms; below 1 Hovered fires on entering
    int64_t hoverTimer = -1;  // start of the rest measurement; 0 armed, -1 fired or idle
    int32_t lastMousePosition = 0;
    int32_t mouseInside = 0;
    int32_t pictureMode = 0;
    int32_t iconGap = 5;      // design pixels
    int32_t leftPadding = 5;  // design pixels
    int32_t centreLines = 1;
    int32_t transparentKey = 0;
    // parentColour (ControlFrame)
    int32_t iconHeight = 0;
    int32_t iconWidth = 0;
    int32_t iconBackground = 0;
    int32_t lineHeight = 0;
    StateSvgSources svgSources;
    StateBitmaps stateBitmaps;
    StateColours textColours{0, 0x0000FF, ColourDefault, 0xC0C0C0};
    StateColours backColours{0xECECEC, 0xFBF1E5, 0xFBF1E5, ColourDefault};
    StateColours borderColours{0xC0C0C0, 0xDB8417, ColourDefault, ColourDefault};
    QUORELLA_OBJECT(rg_KorvaneAnNiu1, notFocusable, checkMode, progressColour, visualState, tip, centred,
                    font, multiLine, radioStyle, checkStyle, checked, reserved, hoverDerivation,
                    hoverBrightness, redrawEnabled, progress, checkedPicksIcon, iconDrawWidth, iconDrawHeight,
                    shown, pressed, radioGroup, focused, pressTime, originX, originY, originScreenX,
                    originScreenY, hoverDelay, hoverTimer, lastMousePosition, mouseInside, pictureMode,
                    iconGap, leftPadding, centreLines, transparentKey, parentColour, iconHeight, iconWidth,
                    iconBackground, lineHeight, svgSources, stateBitmaps, textColours, backColours,
                    borderColours)

    EventSlot<int32_t, int32_t, int32_t> MouseMoved;  // x, y, key flags
    EventSlot<> Clicked;
    EventSlot<> DoubleClicked;
    EventSlot<> RightClicked;
    EventSlot<> Clicking;  // a handler result of 1 cancels the press
    EventSlot<> Hovered;
    EventSlot<> MouseLeft;
    EventSlot<int32_t, int32_t> KeyDown;  // key code, key flags

    rg_KorvaneAnNiu1();
    rg_KorvaneAnNiu1(const rg_KorvaneAnNiu1& other) = default;
    rg_KorvaneAnNiu1& operator=(const rg_KorvaneAnNiu1& other) = default;
    ~rg_KorvaneAnNiu1() override;

    // Copies the values, the text and the tags; the other's windows and bindings stay its own.
    bool assignFrom(const ObjectBase& other) override;
    void CopyFrom(const rg_KorvaneAnNiu1& other);
    // Unbinds the events, drops icons and SVG texts and destroys the windows.
    void Destroy();
    void DestroyButtonMember() { Destroy(); }

    template <class Handler>
    void BindClicked(Handler handler, EventReceiver* receiver) {
        Clicked.bind(handler, receiver);
    }
    template <class Handler>
    void BindRightClicked(Handler handler, EventReceiver* receiver) {
        RightClicked.bind(handler, receiver);
    }
    template <class Handler>
    void BindMouseMoved(Handler handler, EventReceiver* receiver) {
        MouseMoved.bind(handler, receiver);
    }
    template <class Handler>
    void BindHovered(Handler handler, EventReceiver* receiver) {
        Hovered.bind(handler, receiver);
    }
    template <class Handler>
    void BindMouseLeft(Handler handler, EventReceiver* receiver) {
        MouseLeft.bind(handler, receiver);
    }

    // The text lives on the face; a line feed in it sets multiLine.
    void SetText(const WideText& text);
    [[nodiscard]] const WideText& GetText() const { return text_; }
    void SetFont(const WideText& description);
    void SetTip(const WideText& text);
    [[nodiscard]] const WideText& GetTip() const { return tip; }
    void SetChecked(int32_t flag);
    void SetRadioStyle();
    void DisableTabStop();
    void ClearIconGap();
    void SetLeftPadding(int32_t designPixels);

    void SetTextColour(int32_t colour);
    void SetBackColour(int32_t colour);
    void SetHoverBackColour(int32_t colour);
    void SetPressedBackColour(int32_t colour);
    void SetDisabledBackColour(int32_t colour);
    void SetBorderColour(int32_t colour);
    void SetHoverBorderColour(int32_t colour);
    void SetPressedBorderColour(int32_t colour);
    void SetDisabledBorderColour(int32_t colour);
    // A light colour of -1 is derived from the base at luminance 229 of 240.
    void ApplyThemeColours(int32_t base, int32_t light);
    void ApplyTheme(int32_t base);
    void ApplyDefaultTheme();

    void SetIconSize(int32_t pixels);
    void SetIconResource(int32_t resourceId);
    void SetImageResource(int32_t resourceId);
    // Renders at iconWidth x iconHeight (design pixels) when both are set, else as a square of the
    // line height; without a window nothing is rendered.
    void RenderSvgIcon(const ByteBuffer& svg, plat::Bitmap& stateBitmap, int32_t noRedraw);
    void RenderIcons(int32_t noRedraw);

    // Draws the face and shows it; nothing before the first show, while redrawEnabled is 0 or
    // without a window.
    void Redraw();
    void DrawCheckMark(int32_t x, int32_t y, int32_t side, int32_t checkedFlag, int32_t hoverFlag);

    // Whether the button was pressed since the pointer last came onto it (see Hovered).
    [[nodiscard]] bool PressedThisVisit() const { return pressedThisVisit_; }

protected:
    void Paint(rg_painter& face) override;
    void OnCreated() override;
    void OnShown(bool first) override;
    bool OnSurfaceMouse(const plat::MouseEvent& event) override;
    bool OnSurfaceKey(const plat::KeyEvent& event) override;
    void OnSurfaceFocus(bool gained) override;
    void OnTimerTick() override;

private:
    [[nodiscard]] WideText fontKey() const;
    void applyFont(const WideText& description);
    // The hover icon, derived from the normal one the first time it is needed.
    const plat::Bitmap& hoverIcon();
    void setAndRedraw(int32_t& member, int32_t value);
    // A press starts: its time, the flag and the pressed look (a disabled button keeps its look).
    void markPressed();
    // The press ends: the flag cleared, the hover look and a redraw.
    void markReleased();
    void acceptPress();
    void onMouseMove(const plat::MouseEvent& event);

    WideText text_;
    // A press ends the hover of the pointer's visit: Hovered waits until the pointer has left and
    // come onto the button again. A button enabled, shown or redrawn again under a pointer that has
    // not moved since its click (the platform's resting-pointer moves) starts no hover. Not stored.
    bool pressedThisVisit_ = false;
    int32_t pressScreenX_ = 0;
    int32_t pressScreenY_ = 0;
};

// The hover icon made from a normal icon: brightness shift, rotation, 3x3 median or 3x3 mean.
[[nodiscard]] plat::Bitmap DeriveHoverIcon(const plat::Bitmap& normal, int32_t brightness,
                                           int32_t derivation);
