/*
 * Checks the picture panel rg_PeiTuJieMianLei built on a real form: its child controls and their
 * ids, layout and tips; how choosing an engine enables, hides and relabels the ratio, pixel,
 * watermark and size controls; and how its twelve keys in the "配图界面" section of GlobalSettings are
 * saved and restored. Each fixture run gets its own temporary folder and settings file, and the
 * panel must be created, built and bound before any test touches it. The engine list is driven
 * through its own SelectionChanged event or a real wheel event, so the panel's handlers run as
 * they would for a user.
 */
#include "pictures/picture_panel.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <filesystem>

#include "platform/application.h"
#include "platform/fake/fake_outside_world.h"
#include "support/platform_test_application.h"
#include "util/file_basics.h"
#include "util/text_codec.h"
#include "widgets/control_states.h"

namespace {

// The Qt widget behind a platform window, so Qt test events can be sent straight to it.
QWidget* widgetOf(const plat::Window& w) {
    return static_cast<QWidget*>(w.nativeWidget());
}

// What EnableOptionsForEngine decides, read back from the controls.
struct OptionLook {
    // One flag per linked group of controls. look() has already checked that every box of a group
    // agrees, so one value stands for the whole group; the label text is kept because it switches
    // between "固定尺寸" and "最大像素".
    bool squareAndWideOn, fourThreeOn, pixelsOn, pixel4Shown, pixel5Shown, watermarkOn, xunfeiShown,
        zhipuShown, doubleShown, tongyiShown;
    WideText pixelLabel;
    friend bool operator==(const OptionLook&, const OptionLook&) = default;
};

// Prints the ten flags as a run of 0/1 digits followed by the label, so a failed comparison shows
// which column differs.
std::ostream& operator<<(std::ostream& out, const OptionLook& o) {
    return out << o.squareAndWideOn << o.fourThreeOn << o.pixelsOn << o.pixel4Shown << o.pixel5Shown
               << o.watermarkOn << o.xunfeiShown << o.zhipuShown << o.doubleShown << o.tongyiShown << " "
               << ToUtf8(o.pixelLabel);
}

struct PanelFixture : ::testing::Test {
    plat::FakeOutsideWorld world;
    std::filesystem::path root;
    WideText settingsFile;
    plat::Window form;
    rg_PeiTuJieMianLei panel;

    void SetUp() override {
        // mkdtemp gives each run a fresh empty folder; the settings file inside it does not exist
        // yet, so Load starts with no sections and the first restore falls back to the built
        // choices.
        std::string pattern = (std::filesystem::temp_directory_path() / "quorella_panel_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        settingsFile = FromUtf8((root / "软件配置.ini").string());
        GlobalSettings.controlNames.clear();
        GlobalSettings.Load(settingsFile);
        form = plat::Window::createForm(640, 240, nullptr);
        form.show(true);
        // Controls are built before events are bound so the handlers find them; processEvents then
        // lets pending events from the show and the build run before the test starts.
        ASSERT_TRUE(panel.Create(form, 0, 0, -1, -1, 1));
        panel.BuildControls();
        panel.BindEvents();
        QApplication::processEvents();
    }
    void TearDown() override {
        // The panel goes before its parent form, and loading an empty name clears the shared
        // settings so the next test does not see this one's keys.
        panel.Destroy();
        form.destroy();
        GlobalSettings.Load({});
        std::filesystem::remove_all(root);
    }

    // A choice in a list as the user makes it: the list selects the row, then tells its owner.
    static void choose(rg_KorvaneZuGeKuang1& box, int index) {
        // The event is fired by hand after selecting, so the panel's handler runs just as on a
        // user's pick.
        box.SelectItem(index);
        box.SelectionChanged.fire(&box);
    }
    // "on" means enabled (StateNormal), not checked; a disabled box has StateDisabled.
    static bool on(const rg_KorvaneXuanZhongKuang9& box) { return box.visualState == StateNormal; }
    static bool shown(const ControlFrame& control) { return control.window().isVisible(); }
    OptionLook look() {
        // Each linked group is cross-checked here, so a single flag per group in OptionLook cannot
        // hide a box that went its own way.
        const bool sq = on(panel.Ratio1To1Box);
        EXPECT_EQ(on(panel.Ratio9To16Box), sq);
        EXPECT_EQ(on(panel.Ratio16To9Box), sq);
        const bool ft = on(panel.Ratio3To4Box);
        EXPECT_EQ(on(panel.Ratio4To3Box), ft);
        const bool px = on(panel.PixelBox1);
        EXPECT_EQ(on(panel.PixelBox2), px);
        EXPECT_EQ(on(panel.PixelBox3), px);
        EXPECT_TRUE(on(panel.PixelBox4) && on(panel.PixelBox5)) << "boxes 4 and 5 are only shown or hidden";
        return {sq,
                ft,
                px,
                shown(panel.PixelBox4),
                shown(panel.PixelBox5),
                on(panel.WatermarkCheck),
                shown(panel.XunfeiSizeBox),
                shown(panel.ZhipuSizeBox),
                shown(panel.DoubleResolutionCheck),
                shown(panel.TongyiStyleBox),
                panel.PixelLabel.GetText()};
    }
    std::vector<WideText> pixelCaptions() {
        return {panel.PixelBox1.GetText(), panel.PixelBox2.GetText(), panel.PixelBox3.GetText(),
                panel.PixelBox4.GetText(), panel.PixelBox5.GetText()};
    }
    // Reads the file afresh into its own settings object, so it sees only what reached disk;
    // "<missing>" marks an absent key apart from any stored value.
    WideText stored(const WideText& key) const {
        rg_KorvaneNeiCunPeiZhiJiLei reread;
        reread.Load(settingsFile);
        return reread.GetValue(u"配图界面", key, u"<missing>");
    }
};

}  // namespace

TEST(PictureEngineNameTest, NamesByIndex) {
    const struct {
        int32_t index;
        const char16_t* name;
    } cases[] = {
        {0, u"智谱CogView4"}, {1, u"智谱CogView4_250304"}, {5, u"通义2.1plus"},   {9, u"讯飞"},
        {10, u"即梦21"},      {11, u"即梦20Pro"},          {14, u"即梦131动漫"},  {15, u"GPTdallE3"},
        {16, u"无配图引擎"},  {1000, u"无配图引擎"},       {-1, u"智谱CogView4"}, {-99, u"智谱CogView4"}};
    // Indexes above the last engine give "无配图引擎" and negative ones give engine 0's name: 1000
    // yields "无配图引擎", -99 yields "智谱CogView4".
    for (const auto& c : cases) EXPECT_EQ(PictureEngineName(c.index), WideText(c.name)) << c.index;
}

// The children come in declaration order with ids 101 to 131 at their rectangles, the lists with
// their items and icons, and every tooltip in place.
TEST_F(PanelFixture, BuildsTheChildrenAsDeclared) {
    const auto children = panel.Children();
    // Child i must carry id 101 + i, so a child declared out of order fails here with its index.
    for (int i = 0; i < rg_PeiTuJieMianLei::ChildCount; ++i) {
        ASSERT_TRUE(children[i]->WindowExists()) << i;
        EXPECT_EQ(children[i]->window().id(), 101 + i);
        EXPECT_TRUE(children[i]->window().parent() == panel.window());
    }
    EXPECT_EQ(panel.window().clientRect().width(), 616);
    EXPECT_EQ(panel.window().clientRect().height(), 223);
    EXPECT_EQ(panel.Rate100Box.window().posInParent(), (plat::Point{550, 62}));
    EXPECT_EQ(panel.Rate100Box.window().clientRect().width(), 63);
    EXPECT_EQ(panel.EngineBox.items.count(), 16);
    // The list's caption at 10 is "即梦2.1" while PictureEngineName(10) is "即梦21", so the shown text
    // and the stored name come from separate tables.
    EXPECT_EQ(panel.EngineBox.GetItemText(10), WideText(u"即梦2.1"));
    EXPECT_EQ(panel.EngineBox.items.at(15)->IconIndex, 4);
    EXPECT_EQ(panel.EngineBox.items.at(9)->IconIndex, 1);
    EXPECT_EQ(panel.EngineBox.items.at(0)->IconIndex, 0);
    EXPECT_EQ(panel.EngineBox.GetSelectedIndex(), 0);
    EXPECT_EQ(panel.TongyiStyleBox.items.count(), 10);
    EXPECT_EQ(panel.ZhipuSizeBox.items.count(), 7);
    EXPECT_EQ(panel.XunfeiSizeBox.GetItemText(9), WideText(u"1024x1024"));
    EXPECT_FALSE(shown(panel.TongyiStyleBox));
    EXPECT_EQ(panel.EngineBox.Mode, 2);
    EXPECT_EQ(panel.EngineBox.NoTabStop, 1);
    EXPECT_EQ(panel.KeepPicturesCheck.backColours.hover, 0xFFFFFF);
    EXPECT_EQ(panel.KeepPicturesCheck.borderColours.disabled, 0xFFFFFF);
    EXPECT_EQ(panel.Rate20Box.radioStyle, 1);
    EXPECT_EQ(panel.KeepPicturesCheck.radioStyle, 0);
    EXPECT_FALSE(panel.Rate5Box.surface().window().styleBits() & plat::style::TabStop);

    // The tips carry worked numbers: 10 lines at 70% gives 7 pictures, 20 lines at 5% gives 1.
    EXPECT_EQ(panel.Rate70Box.GetTip(),
              WideText(u"段落插入图片的概率，比如10行，概率70%就是插入7张图。只有字数大于50的行才会配图"));
    EXPECT_EQ(panel.Rate100Box.GetTip(),
              WideText(u"段落插入图片的概率，比如10行，概率100%就是插入10张图。只有字数大于50的行才会配图"));
    EXPECT_EQ(panel.Rate5Box.GetTip(),
              WideText(u"段落插入图片的概率，比如20行，概率5%就是插入1张图。只有字数大于50的行才会配图"));
    EXPECT_EQ(panel.RateLabel.tooltipText, panel.Rate30Box.GetTip());
    EXPECT_EQ(panel.PixelBox5.GetTip(), panel.PixelLabel.tooltipText);
    EXPECT_EQ(panel.Ratio4To3Box.GetTip(), panel.Ratio3To4Box.GetTip());
    EXPECT_TRUE(panel.OtherLabel.tooltipText.empty());
}

// The first start without the section shows the built choices with the options of "智谱CogView4".
TEST_F(PanelFixture, FirstRestoreWithoutSection) {
    // 0 restores and 1 saves; with no section yet, the panel shows its built choices.
    panel.SaveRestoreSettings(0);
    const PicturePanelSnapshot s = panel.TakeSnapshot();
    EXPECT_EQ(PictureEngineName(s.engineIndex), WideText(u"智谱CogView4"));
    EXPECT_EQ(panel.EngineBox.GetText(), WideText(u"智谱CogView4"));
    EXPECT_EQ(s.rateIndex, 2);
    EXPECT_EQ(s.ratioIndex, 2);
    EXPECT_EQ(s.pixelCaption, WideText(u"768"));
    EXPECT_TRUE(s.centre);
    EXPECT_TRUE(s.doubleResolution);
    EXPECT_FALSE(s.keepPictures || s.watermark || s.saveLocally);
    EXPECT_EQ(s.zhipuSizeIndex, 0);
    for (auto* box :
         {&panel.Ratio1To1Box, &panel.Ratio9To16Box, &panel.Ratio16To9Box, &panel.Ratio3To4Box,
          &panel.Ratio4To3Box, &panel.PixelBox1, &panel.PixelBox2, &panel.PixelBox3, &panel.WatermarkCheck})
        EXPECT_EQ(box->visualState, StateDisabled) << ToUtf8(box->GetText());
    EXPECT_TRUE(shown(panel.ZhipuSizeBox));
    // Both size lists sit at the same spot, and only the one for the current engine is shown.
    EXPECT_EQ(panel.ZhipuSizeBox.window().posInParent(), (plat::Point{109, 145}));
    EXPECT_EQ(panel.XunfeiSizeBox.window().posInParent(), (plat::Point{109, 145}));
    EXPECT_EQ(panel.ZhipuSizeBox.window().clientRect().width(), 495);
    EXPECT_FALSE(shown(panel.XunfeiSizeBox));
    EXPECT_EQ(panel.PixelLabel.GetText(), WideText(u"固定尺寸"));

    // The size list lies over the pixel row: its face shows where pixel box 1 stands.
    const plat::Bitmap shot = panel.window().capture();
    const plat::Bitmap list = panel.ZhipuSizeBox.window().capture();
    // Panel point (139, 159) matches the list's own point (30, 14), so the list is painted over
    // pixel box 1 rather than under it.
    EXPECT_EQ(shot.pixel(109 + 30, 145 + 14), list.pixel(30, 14));
    EXPECT_EQ(shot.pixel(109 + 300, 145 + 14), list.pixel(300, 14));
}

// Every engine gives its column of the options table, through the engine list's own event.
TEST_F(PanelFixture, OptionsFollowEachEngine) {
    panel.SaveRestoreSettings(0);
    const OptionLook zhipuFixed{false, false, false, false, false,      false,
                                false, true,  false, false, u"固定尺寸"};
    const OptionLook zhipuFree{false, false, false, false, false,      false,
                               false, false, false, false, u"最大像素"};
    const OptionLook tongyi21{true, true, true, true, false, true, false, false, false, false, u"最大像素"};
    const OptionLook jimeng{true, true, true, false, false, true, false, false, true, false, u"最大像素"};
    // Indexed by engine: entry n is what look() must read after engine n is chosen.
    const OptionLook expected[PictureEngineCount] = {
        zhipuFixed,
        zhipuFixed,
        zhipuFree,
        zhipuFixed,
        zhipuFree,
        tongyi21,
        tongyi21,
        {true, false, false, false, false, true, false, false, false, false, u"最大像素"},
        {true, false, false, false, false, true, false, false, false, true, u"最大像素"},
        {false, false, false, false, false, false, true, false, false, false, u"固定尺寸"},
        jimeng,
        jimeng,
        jimeng,
        jimeng,
        {true, true, true, true, true, true, false, false, false, false, u"最大像素"},
        zhipuFree,
    };
    // Forward and back again, so that every column is reached from different neighbours.
    for (int pass = 0; pass < 2; ++pass) {
        for (int n = 0; n < PictureEngineCount; ++n) {
            // The second pass runs from the last engine down, so each engine is also reached from
            // its other neighbour.
            const int engine = pass == 0 ? n : PictureEngineCount - 1 - n;
            choose(panel.EngineBox, engine);
            EXPECT_EQ(look(), expected[engine]) << "engine " << engine;
        }
    }
}

// The pixel captions follow the engine; a hidden checked box stays the group's choice; the other
// lists change no option.
TEST_F(PanelFixture, PixelCaptionsAndSelectionsSurviveEngineChanges) {
    panel.SaveRestoreSettings(0);
    choose(panel.EngineBox, 5);
    // Engine 5 gives captions 768, 1024, 1280, 1440 and 1280 and shows box 4; engine 14 starts
    // lower at 256.
    EXPECT_EQ(pixelCaptions(), (std::vector<WideText>{u"768", u"1024", u"1280", u"1440", u"1280"}));
    EXPECT_TRUE(shown(panel.PixelBox4));
    choose(panel.EngineBox, 14);
    EXPECT_EQ(pixelCaptions(), (std::vector<WideText>{u"256", u"512", u"768", u"1024", u"1280"}));
    EXPECT_TRUE(shown(panel.PixelBox4) && shown(panel.PixelBox5));

    panel.PixelRadioGroup.SetSelectedIndex(4);
    // Choosing index 4 and then engine 0 hides box 5, but the group keeps index 4, and the
    // snapshot still reads box 5's caption "1280".
    choose(panel.EngineBox, 0);
    EXPECT_FALSE(shown(panel.PixelBox5));
    EXPECT_EQ(panel.PixelRadioGroup.GetSelectedIndex(), 4);
    EXPECT_EQ(panel.TakeSnapshot().pixelCaption, WideText(u"1280"));
    panel.CentreCheck.SetChecked(1);
    choose(panel.EngineBox, 15);
    EXPECT_EQ(panel.CentreCheck.checked, 1) << "ticks are kept";

    choose(panel.EngineBox, 8);
    const OptionLook before = look();
    const PicturePanelSnapshot snapshot = panel.TakeSnapshot();
    // Each of the three lists changes only its own index: the options stay as they were, and
    // zeroing the three indexes makes the snapshot equal the one taken before.
    for (auto* list : {&panel.TongyiStyleBox, &panel.ZhipuSizeBox, &panel.XunfeiSizeBox}) choose(*list, 3);
    EXPECT_EQ(look(), before);
    PicturePanelSnapshot after = panel.TakeSnapshot();
    EXPECT_EQ(after.tongyiStyleIndex, 3);
    after.tongyiStyleIndex = after.zhipuSizeIndex = after.xunfeiSizeIndex = 0;
    EXPECT_EQ(after, snapshot);

    // A choice with nothing valid selected changes nothing.
    panel.EngineBox.SelectItem(-1);
    panel.EngineBox.SelectionChanged.fire(&panel.EngineBox);
    EXPECT_EQ(look(), before);
    EXPECT_EQ(panel.TakeSnapshot().engineIndex, -1);
}

// A turn of the wheel over the engine list chooses the next engine and sets its options.
TEST_F(PanelFixture, WheelOverTheEngineListSetsTheOptions) {
    panel.SaveRestoreSettings(0);
    panel.EngineBox.SelectItem(4);
    QWidget* face = widgetOf(panel.EngineBox.visibleSurface().window());
    const QPoint at(200, 20);
    // The fake world's cursor is put at the same screen point as the events, so any cursor query
    // agrees with where the wheel turns.
    world.cursor = panel.EngineBox.visibleSurface().window().toScreen({at.x(), at.y()});
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(face->mapToGlobal(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(face, &move);
    // One notch of -120 down moves the selection from 4 to 5, and the handler sets engine 5's
    // options.
    QWheelEvent wheel(QPointF(at), QPointF(face->mapToGlobal(at)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(face, &wheel);
    ASSERT_EQ(panel.EngineBox.GetSelectedIndex(), 5);
    EXPECT_TRUE(shown(panel.PixelBox4));
    EXPECT_EQ(panel.PixelBox1.GetText(), WideText(u"768"));
    EXPECT_EQ(panel.Ratio3To4Box.visualState, StateNormal);
}

// Saving writes the twelve keys into the settings, whose owner writes the file; an unchanged second
// save leaves the file alone; a stored engine and pixel index come back with the engine's captions.
TEST_F(PanelFixture, SavesAndRestoresTheTwelveKeys) {
    panel.SaveRestoreSettings(0);
    choose(panel.EngineBox, 5);
    panel.RateRadioGroup.SetSelectedIndex(7);
    panel.PixelRadioGroup.SetSelectedIndex(2);
    panel.XunfeiSizeBox.SelectItem(6);
    panel.WatermarkCheck.SetChecked(1);
    panel.CentreCheck.SetChecked(0);
    // Saving only fills GlobalSettings; the file appears once GlobalSettings.Save runs.
    panel.SaveRestoreSettings(1);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(ToUtf8(settingsFile))))
        << "the panel leaves the file to its owner";
    ASSERT_TRUE(GlobalSettings.Save({}));
    const struct {
        const char16_t* key;
        const char16_t* value;
    } keys[] = {
        {u"组合框配图引擎", u"5"},
        {u"Korvane选中框单选类插图概率", u"7"},
        {u"Korvane选中框单选类宽高比例", u"2"},
        {u"Korvane选中框单选类最大像素", u"2"},
        {u"组合框讯飞尺寸", u"6"},
        {u"组合框智谱尺寸", u"0"},
        {u"组合框通义风格", u"0"},
        {u"Korvane选中框超倍分辨率", u"真"},
        {u"Korvane选中框居中显示", u"假"},
        {u"Korvane选中框添加水印", u"真"},
        {u"Korvane选中框本机保存图片", u"假"},
        {u"Korvane选中框保留原图", u"假"},
    };
    for (const auto& k : keys) EXPECT_EQ(stored(k.key), WideText(k.value)) << ToUtf8(k.key);
    rg_KorvaneNeiCunPeiZhiJiLei reread;
    reread.Load(settingsFile);
    EXPECT_EQ(reread.Sections.size(), 1u);
    EXPECT_EQ(reread.Sections[0].size(), 12u);

    const std::filesystem::path path = std::filesystem::path(ToUtf8(settingsFile));
    const ByteBuffer bytes = ReadFileBytes(settingsFile);
    // The time is set back an hour, so a rewrite with the same bytes would still show as a changed
    // time.
    const auto oldTime = std::filesystem::last_write_time(path) - std::chrono::hours(1);
    std::filesystem::last_write_time(path, oldTime);
    panel.SaveRestoreSettings(1);
    ASSERT_TRUE(GlobalSettings.Save({}));
    EXPECT_EQ(ReadFileBytes(settingsFile), bytes);
    EXPECT_EQ(std::filesystem::last_write_time(path), oldTime) << "an unchanged save writes nothing";

    // A fresh panel restores the section: engine 5 with the third pixel box reads "1280".
    panel.Destroy();
    rg_PeiTuJieMianLei fresh;
    ASSERT_TRUE(fresh.Create(form, 0, 0, -1, -1, 2));
    fresh.BuildControls();
    fresh.BindEvents();
    // The settings are reloaded from the file before the restore, so the values come from disk,
    // not from memory.
    GlobalSettings.Load(settingsFile);
    fresh.SaveRestoreSettings(0);
    const PicturePanelSnapshot s = fresh.TakeSnapshot();
    EXPECT_EQ(s.engineIndex, 5);
    // Engine 5 with pixel index 2 reads its third caption, "1280" from 768, 1024, 1280.
    EXPECT_EQ(s.pixelCaption, WideText(u"1280"));
    EXPECT_EQ(s.rateIndex, 7);
    EXPECT_EQ(s.xunfeiSizeIndex, 6);
    EXPECT_TRUE(s.watermark);
    EXPECT_FALSE(s.centre);
    EXPECT_TRUE(fresh.PixelBox4.window().isVisible());
}

// Stored indexes outside the lists and groups select nothing; nothing breaks.
TEST_F(PanelFixture, OutOfRangeIndexesSelectNothing) {
    // One value too high and one negative, written to the engine, rate, pixel and Zhipu size keys.
    for (const WideText value : {u"99", u"-5"}) {
        GlobalSettings.SetValue(u"配图界面", u"组合框配图引擎", value);
        GlobalSettings.SetValue(u"配图界面", u"Korvane选中框单选类插图概率", value);
        GlobalSettings.SetValue(u"配图界面", u"Korvane选中框单选类最大像素", value);
        GlobalSettings.SetValue(u"配图界面", u"组合框智谱尺寸", value);
        panel.SaveRestoreSettings(0);
        const PicturePanelSnapshot s = panel.TakeSnapshot();
        EXPECT_EQ(s.engineIndex, -1);
        EXPECT_EQ(panel.EngineBox.GetSelectedIndex(), -1);
        // rateIndex reads 0 even though Rate5Box is unchecked, so 0 here cannot tell "first box"
        // from "none"; ratioIndex stays 2 because its key is not written.
        EXPECT_EQ(s.rateIndex, 0);
        EXPECT_EQ(panel.Rate5Box.checked, 0) << "no member is checked";
        EXPECT_TRUE(s.pixelCaption.empty());
        EXPECT_EQ(s.zhipuSizeIndex, -1);
        EXPECT_EQ(s.ratioIndex, 2);
    }
}

// A copy of the panel has its own groups over its own members.
TEST(PicturePanelCopyTest, CopyKeepsItsOwnGroups) {
    rg_PeiTuJieMianLei original;
    // Only the groups are prepared, with no windows, so the copy is tested without building the
    // panel.
    original.PrepareGroups();
    original.RateRadioGroup.SetSelectedIndex(5);
    rg_PeiTuJieMianLei copy(original);
    ASSERT_EQ(copy.RateRadioGroup.members.size(), 8u);
    // The copy's group points at the copy's own boxes, and each box points back at that group, so
    // the original's selection stays 5 when the copy's changes.
    EXPECT_EQ(copy.RateRadioGroup.members[5], &copy.Rate70Box);
    EXPECT_EQ(copy.Rate70Box.radioGroup.group, &copy.RateRadioGroup);
    EXPECT_EQ(copy.RateRadioGroup.GetSelectedIndex(), 5);
    copy.RateRadioGroup.SetSelectedIndex(1);
    EXPECT_EQ(original.RateRadioGroup.GetSelectedIndex(), 5);
}
