#pragma once
#include <cstdint>

#include "platform/drawing_surface.h"
#include "platform/edit_box.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "util/containers.h"
#include "util/event_slot.h"
#include "util/object_base.h"
#include "util/wide_text.h"
#include "widgets/scroll_bar.h"

// A borderless top-level window in which the user picks a colour from a 30 x 30 grid of cells
// (hue down the rows, luminance across, the saturation from a slider) or types it as red, green
// and blue, as hue, saturation and luminance (0..240), as "#RRGGBB" or as a decimal 0xRRGGBB
// number, and copies or pastes each notation through the clipboard. Open shows it next to an
// anchor window and returns the chosen COLORREF, or -1 when the window closed without a choice
// (it lost the activation, or Esc closed it). One object serves one opening.
class rg_KorvaneYanSeXuanZeChuangKouLei : public Generated<rg_KorvaneYanSeXuanZeChuangKouLei>,
                                          public plat::WindowListener {
public:
    static constexpr int DesignWidth = 797;
    static constexpr int DesignHeight = 490;
    enum ChildId : int {
        RedFieldId = 101,
        GridBackId = 102,
        HexFieldId = 103,
        DecimalFieldId = 104,
        DecimalCaptionId = 105,
        RgbCaptionId = 106,
        BlueFieldId = 107,
        GreenFieldId = 108,
        GridId = 109,
        HueFieldId = 110,
        LuminanceFieldId = 111,
        SaturationFieldId = 112,
        CurrentColourId = 113,
        EslCaptionId = 114,
        HexCaptionId = 115,
        SliderId = 116,
        NoticeTimerId = 117,
        ThirdSurfaceId = 118,
    };
    // Which field group caused a ShowColour; that group is not written.
    enum Source : int32_t { SourceNone = 0, SourceRgb = 1, SourceDecimal = 2, SourceHex = 3, SourceHsl = 4 };
    static constexpr int32_t GridCells = 30;
    // ShowColour's colour argument: take the colour from the triple.
    static constexpr int32_t FromTriple = static_cast<int32_t>(0x80000000u);
    // ShowColour's colour argument for the system button face.
    static constexpr int32_t ButtonFace = static_cast<int32_t>(0xFF000000u);
    static constexpr int32_t FullSaturation = 240;
    static constexpr int32_t NoticeMs = 1000;
    static constexpr plat::ColourRef CellPen = 0x999999;
    static constexpr plat::ColourRef OutlinePen = 0xFF8800;
    static inline const WideText CopiedNotice = u"已复制";
    static inline const WideText BadRgbNotice = u"你粘贴的RGB不合规，格式为 RGB (128,128,128)";
    static inline const WideText BadEslNotice = u"你粘贴的ESL不合规，格式为 ESL (128,240,120)";
    static inline const WideText ConstantCopiedNotice = u"已复制为颜色值：";

    // The result of Open; -1 until the user chooses.
    int32_t chosenColour = -1;
    // Saturation = 241 - position.
    rg_KorvaneGunDongTiao1 saturationSlider;
    // The cell under the mouse at the last hit test, and the cell drawn enlarged; -1 for none.
    int32_t hoveredRow = -1;
    int32_t hoveredColumn = -1;
    int32_t highlightedRow = -1;
    int32_t highlightedColumn = -1;
    // Hue, saturation and luminance of the cell last taken over (or of the opening colour), and
    // of the hovered cell.
    IntArray shownTriple;
    IntArray hoveredTriple;
    // Pixels between cells, set by the layout.
    int32_t cellGap = 0;
    // Set while ShowColour writes the fields: their text-changed events do nothing then.
    int32_t updating = 0;
    // While set, hovering leaves the fields on the pinned values.
    int32_t pinned = 0;
    // Saturation of the grid's cells.
    int32_t saturation = FullSaturation;
    QUORELLA_OBJECT(rg_KorvaneYanSeXuanZeChuangKouLei, chosenColour, saturationSlider, hoveredRow,
                    hoveredColumn, highlightedRow, highlightedColumn, shownTriple, hoveredTriple, cellGap,
                    updating, pinned, saturation)

    rg_KorvaneYanSeXuanZeChuangKouLei();
    rg_KorvaneYanSeXuanZeChuangKouLei(const rg_KorvaneYanSeXuanZeChuangKouLei& other);
    rg_KorvaneYanSeXuanZeChuangKouLei& operator=(const rg_KorvaneYanSeXuanZeChuangKouLei& other);
    ~rg_KorvaneYanSeXuanZeChuangKouLei() override;

    // Shows the chooser next to the anchor with the colour (-1 is white) and pumps messages until
    // its window is gone: the chosen colour, or -1.
    int32_t Open(const plat::Window& anchor, int32_t colour);
    // Open without the wait: creates the window, places it by the free room around the anchor,
    // shows the colour and shows the window.
    void ShowNextTo(const plat::Window& anchor, int32_t colour);

    // x = -1: a full drawing; otherwise a hit test at (x, y) in the grid's pixels, redrawing the
    // two cells whose highlight changes. Nothing once a colour was chosen.
    void DrawGrid(int32_t x, int32_t y);
    // Puts a colour into every field group except `source`'s and onto the current-colour label.
    // colour FromTriple takes it from the triple, otherwise the triple is taken from the colour.
    void ShowColour(IntArray triple, int32_t colour, int32_t source);
    void OnFieldTextChanged(const plat::Window& field);
    void UpdateStatusText();
    // Shows a text in the current-colour label for NoticeMs, then the label's text again.
    void ShowNotice(const WideText& text);
    void CopyToClipboard(const plat::Window& caption);
    void PasteFromClipboard(const plat::Window& caption);
    // The colour of the decimal or hexadecimal field as a COLORREF number ("%d" or "0x" digits).
    void CopyColourConstant(const plat::Window& field);
    // Detaches the events and destroys the window.
    void Destroy();

    // Hue, saturation and luminance of a grid cell at a saturation.
    [[nodiscard]] static IntArray CellTriple(int32_t row, int32_t column, int32_t saturation);
    // A cell's rectangle on the grid surfaces (not enlarged).
    [[nodiscard]] plat::Rect CellRect(int32_t row, int32_t column) const;

    [[nodiscard]] plat::Window& form() { return form_; }
    [[nodiscard]] plat::EditBox* field(int id);
    [[nodiscard]] plat::Window label(int id) const;
    [[nodiscard]] rg_painter& gridSurface() { return grid_; }
    [[nodiscard]] rg_painter& gridBackSurface() { return gridBack_; }
    [[nodiscard]] rg_painter& thirdSurface() { return third_; }
    [[nodiscard]] plat::Timer& noticeTimer() { return noticeTimer_; }

protected:
    void onResized(const plat::Window& window, int width, int height) override;
    void onDeactivated(const plat::Window& window) override;
    // Esc or the desktop closing it: no choice, as a deactivation.
    bool onClosing(const plat::Window& window) override;
    void onDestroyed(const plat::Window& window) override;
    bool onMouse(const plat::Window& window, const plat::MouseEvent& event) override;
    bool onKey(const plat::Window& window, const plat::KeyEvent& event) override;
    bool onChar(const plat::Window& window, char16_t unit, uint32_t keyFlags) override;
    void onTextChanged(const plat::Window& window) override;
    void onTimer(const plat::Window& window, int timerId) override;

private:
    void createWindow();
    void buildChildren();
    void destroyWindow();
    void layout(int width, int height);
    void drawCell(int32_t row, int32_t column, bool covering);
    void gridMouse(const plat::MouseEvent& event);
    void pinAt(plat::Point position);
    void choose(int32_t colour);
    // The COLORREF the decimal field stands for (its 0xRRGGBB bytes exchanged).
    [[nodiscard]] int32_t decimalFieldColour() const;
    [[nodiscard]] int32_t gridKey() const;
    int32_t onSliderPosition(ObjectBase* sender, int32_t extra, int32_t position);

    plat::Window form_;
    plat::EditBox red_;
    rg_painter gridBack_;
    plat::EditBox hex_;
    plat::EditBox decimal_;
    plat::Window decimalCaption_;
    plat::Window rgbCaption_;
    plat::EditBox blue_;
    plat::EditBox green_;
    rg_painter grid_;
    plat::EditBox hue_;
    plat::EditBox luminance_;
    plat::EditBox saturationField_;
    plat::Window current_;
    plat::Window eslCaption_;
    plat::Window hexCaption_;
    plat::Timer noticeTimer_;
    rg_painter third_;
    // The current-colour label's text while a notice shows.
    WideText keptText_;
    // The form's size at the last layout: the cache key of its grid.
    plat::Size windowSize_;
    OwnEventReceiver events_;
};

// One opening of a chooser made for it: shown next to `anchor` with `colour`; the chosen colour or
// -1. The chooser is destroyed before this returns.
[[nodiscard]] int32_t OpenColourChooser(const plat::Window& anchor, int32_t colour);
