#pragma once
#include <cstdint>

#include "util/event_slot.h"
#include "util/wide_text.h"
#include "widgets/control_frame.h"

// The heading label: a title with a coloured marker bar at its left, an optional line under or
// over it and an optional guide line down from the bar. Drawn on the hidden face (101) and shown
// on the visible surface (102), which takes the mouse and the tooltip; no timer child.
// The plain members are public: owners set them and call Redraw.
class rg_KorvaneBiaoQian3 : public Generated<rg_KorvaneBiaoQian3, ControlFrame> {
public:
    static constexpr int VisibleId = 102;
    enum LineMode : int32_t { LineUnder = 0, LineOver = 1, LineBoth = 2, LineNone = -1 };

    // Kept and copied; nothing here reads it.
    int32_t tag = 0;
    // LineMode; any value but 0, 1 and 2 draws no line.
    int32_t lineMode = LineUnder;
    WideText tooltipText;
    int32_t themeColour = 0xBC1D41;
    // ColourDefault follows the theme colour.
    int32_t textColour = ColourDefault;
    WideText text = u"Korvane标签";
    // Above 0: the marker bar's width in pixels; -1: no bar; otherwise 0.2 x the text height.
    int32_t barWidth = 0;
    // Empty keeps the face's font.
    WideText fontDescription;
    // 1 from the first show on; nothing is drawn before.
    int32_t ready = 0;
    // -2 takes the theme colour.
    int32_t guideColour = 0xC0C0C0;
    // Height of TextMeasureSample in the label's font.
    int32_t textHeight = 0;
    // Below 0 none; 0 dotted under the bar's middle; above 0 solid along the right edge.
    int32_t guideMode = -1;
    // Not 0: the over line ends after the text.
    int32_t overLineToText = 0;
    QUORELLA_OBJECT_DERIVED(rg_KorvaneBiaoQian3, ControlFrame, tag, lineMode, tooltipText, themeColour,
                            textColour, text, barWidth, fontDescription, ready, guideColour, textHeight,
                            guideMode, overLineToText)

    rg_KorvaneBiaoQian3();
    ~rg_KorvaneBiaoQian3() override;

    // handler(receiver, label, extra, x, y): the left button went down on the label.
    EventSlot<int32_t, int32_t> Clicked;
    // handler(receiver, label, extra, x, y, key flags): the mouse moved over the visible surface.
    EventSlot<int32_t, int32_t, uint32_t> MouseMoved;

    // With a window only the first line that has content is kept, stripped of tags.
    void SetText(const WideText& newText);
    [[nodiscard]] WideText GetText() const { return text; }
    void SetFont(const WideText& description);
    void SetThemeColour(int32_t colour);
    void SetBackColour(int32_t colour);
    void SetTip(const WideText& tip);
    void HideLines();
    void ShowGuideLine();
    void Redraw();
    template <class Handler>
    void BindClicked(Handler handler, EventReceiver* receiver) {
        Clicked.bind(handler, receiver);
    }
    void CopyFrom(const rg_KorvaneBiaoQian3& other) { assignFrom(other); }
    // Silences the events and destroys the windows; the object keeps its values.
    void Destroy();

protected:
    void Paint(rg_painter& face) override;
    void OnCreated() override;
    void OnShown(bool first) override;
    bool OnSurfaceMouse(const plat::MouseEvent& event) override;
    void onChildPlaced(const plat::Window& window, const plat::Window& child) override;

private:
    void measureTextHeight();
    // Where the text's room ends: the face's right edge, or the left edge of the nearest control
    // placed on the label over the text's row.
    int32_t textRoomRight(int32_t textLeft, int32_t rowHeight);
};
