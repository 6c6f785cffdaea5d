#pragma once
#include <array>
#include <cstdint>

#include "platform/window.h"
#include "util/event_slot.h"
#include "util/object_base.h"
#include "util/wide_text.h"
#include "widgets/check_box.h"
#include "widgets/combo_box.h"
#include "widgets/heading_label.h"

// The sixteen picture engines, by the index the whole program uses.
constexpr int32_t PictureEngineCount = 16;

// The engine's name in a picture request: "无配图引擎" from 16 on, "智谱CogView4" below 0.
[[nodiscard]] WideText PictureEngineName(int32_t index);

// Everything picture matching reads from the panel, taken on the UI thread so that workers never
// touch the controls. Indexes are -1 when a list has no valid selection; the radio groups read 0
// when no member is checked.
struct PicturePanelSnapshot {
    int32_t engineIndex = -1;
    int32_t xunfeiSizeIndex = -1;
    int32_t zhipuSizeIndex = -1;
    int32_t tongyiStyleIndex = -1;
    int32_t rateIndex = 0;
    int32_t ratioIndex = 0;
    WideText pixelCaption;
    bool keepPictures = false;
    bool centre = false;
    bool watermark = false;
    bool saveLocally = false;
    bool doubleResolution = false;
    friend bool operator==(const PicturePanelSnapshot&, const PicturePanelSnapshot&) = default;
};

// The picture settings panel: the engine and the options of picture matching, kept consistent
// with the chosen engine and saved in the settings section "配图界面". Two phases as every
// control: the members exist from construction; Create makes the panel's window, BuildControls
// the children's, BindEvents ties the engine list to the options.
class rg_PeiTuJieMianLei : public Generated<rg_PeiTuJieMianLei>, public plat::WindowListener {
public:
    static constexpr int DesignWidth = 616;
    static constexpr int DesignHeight = 223;
    static constexpr int ChildCount = 31;

    // The children in declaration order (the order of their ids 101 to 131).
    rg_KorvaneXuanZhongKuang9 Rate5Box;
    rg_KorvaneZuGeKuang1 EngineBox;
    rg_KorvaneXuanZhongKuang9 KeepPicturesCheck;
    rg_KorvaneZuGeKuang1 TongyiStyleBox;
    rg_KorvaneZuGeKuang1 ZhipuSizeBox;
    rg_KorvaneZuGeKuang1 XunfeiSizeBox;
    rg_KorvaneXuanZhongKuang9 Rate10Box;
    rg_KorvaneXuanZhongKuang9 Rate30Box;
    rg_KorvaneXuanZhongKuang9 Rate50Box;
    rg_KorvaneXuanZhongKuang9 Rate90Box;
    rg_KorvaneXuanZhongKuang9 Rate70Box;
    rg_KorvaneXuanZhongKuang9 Rate100Box;
    rg_KorvaneBiaoQian3 RateLabel;
    rg_KorvaneXuanZhongKuang9 Ratio1To1Box;
    rg_KorvaneXuanZhongKuang9 Ratio9To16Box;
    rg_KorvaneXuanZhongKuang9 Ratio16To9Box;
    rg_KorvaneXuanZhongKuang9 Ratio3To4Box;
    rg_KorvaneXuanZhongKuang9 Ratio4To3Box;
    rg_KorvaneBiaoQian3 RatioLabel;
    rg_KorvaneBiaoQian3 PixelLabel;
    rg_KorvaneXuanZhongKuang9 PixelBox2;
    rg_KorvaneXuanZhongKuang9 PixelBox1;
    rg_KorvaneXuanZhongKuang9 WatermarkCheck;
    rg_KorvaneXuanZhongKuang9 CentreCheck;
    rg_KorvaneBiaoQian3 OtherLabel;
    rg_KorvaneXuanZhongKuang9 Rate20Box;
    rg_KorvaneXuanZhongKuang9 SaveLocallyCheck;
    rg_KorvaneXuanZhongKuang9 PixelBox3;
    rg_KorvaneXuanZhongKuang9 PixelBox4;
    rg_KorvaneXuanZhongKuang9 PixelBox5;
    rg_KorvaneXuanZhongKuang9 DoubleResolutionCheck;
    rg_KorvaneXuanZhongKuangChanXuanLei1 RateRadioGroup;
    rg_KorvaneXuanZhongKuangChanXuanLei1 RatioRadioGroup;
    rg_KorvaneXuanZhongKuangChanXuanLei1 PixelRadioGroup;
    QUORELLA_OBJECT(rg_PeiTuJieMianLei, Rate5Box, EngineBox, KeepPicturesCheck, TongyiStyleBox, ZhipuSizeBox,
                    XunfeiSizeBox, Rate10Box, Rate30Box, Rate50Box, Rate90Box, Rate70Box, Rate100Box,
                    RateLabel, Ratio1To1Box, Ratio9To16Box, Ratio16To9Box, Ratio3To4Box, Ratio4To3Box,
                    RatioLabel, PixelLabel, PixelBox2, PixelBox1, WatermarkCheck, CentreCheck, OtherLabel,
                    Rate20Box, SaveLocallyCheck, PixelBox3, PixelBox4, PixelBox5, DoubleResolutionCheck,
                    RateRadioGroup, RatioRadioGroup, PixelRadioGroup)

    rg_PeiTuJieMianLei();
    // A copy takes the values; its groups, once prepared, hold its own members.
    rg_PeiTuJieMianLei(const rg_PeiTuJieMianLei& other);
    rg_PeiTuJieMianLei& operator=(const rg_PeiTuJieMianLei& other);
    ~rg_PeiTuJieMianLei() override;

    // The panel's own window (white), a child of `parent`; a width or height below 0 takes the
    // default size 616 x 223 design pixels.
    bool Create(const plat::Window& parent, int x, int y, int width, int height, int id);
    // Destroys the children's windows (and their bindings) and the panel's; the values stay.
    void Destroy();
    [[nodiscard]] bool WindowExists() const { return window_.exists(); }
    [[nodiscard]] const plat::Window& window() const { return window_; }
    [[nodiscard]] int DefaultWidth() const;
    [[nodiscard]] int DefaultHeight() const;

    // Creates the children in declaration order with their captions, looks, states and tips.
    void BuildControls();
    // The selection event of the four lists goes to OnEngineChanged.
    void BindEvents();
    // Mode 1 saves the section "配图界面" into the settings (its owner writes the file); 0 restores
    // it (preparing the groups first) and sets the options for the restored engine.
    void SaveRestoreSettings(int32_t mode);
    // Lays the two size lists over the pixel row and fills the three radio groups.
    void PrepareGroups();
    // Enables, shows and relabels the options for an engine; below 0 changes nothing.
    void EnableOptionsForEngine(int32_t engineIndex);
    int32_t OnEngineChanged(ObjectBase* sender, int32_t extra);

    // Left button up on the panel's own background (not on a child): x, y in its client area.
    EventSlot<int32_t, int32_t> Clicked;

    [[nodiscard]] PicturePanelSnapshot TakeSnapshot() const;
    // The selected engine, -1 when none or out of range.
    [[nodiscard]] int32_t SelectedEngine() const;
    // The children in declaration order.
    [[nodiscard]] std::array<ControlFrame*, ChildCount> Children();

protected:
    bool onMouse(const plat::Window& window, const plat::MouseEvent& event) override;

private:
    void linkGroups();
    plat::Window window_;
    OwnEventReceiver events_;
};
