#include "widgets/control_states.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/application.h"
#include "util/text_codec.h"
#include "widgets/check_box.h"
#include "widgets/combo_box.h"

namespace {

class ClickCounter : public Generated<ClickCounter> {
public:
    QUORELLA_OBJECT(ClickCounter)
    int clicks = 0;
    OwnEventReceiver events;
    int32_t onClicked(ObjectBase*, int32_t) { return ++clicks; }
};

bool samePixels(const plat::Bitmap& a, const plat::Bitmap& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return false;
    return true;
}

struct ControlStatesTest : ::testing::Test {
    std::filesystem::path root;
    WideText file;
    rg_KorvaneMFCZuJianPeiZhiLei settings;

    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorella_states_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        file = FromUtf8((root / "软件配置.ini").string());
        settings.Load(file);
        settings.CurrentSection = u"配图界面";
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    // The value as a fresh load of the file reads it.
    WideText stored(const WideText& key) const {
        rg_KorvaneNeiCunPeiZhiJiLei reread;
        reread.Load(file);
        return reread.GetValue(u"配图界面", key, u"<missing>");
    }
};

}  // namespace

// Check boxes are stored under their text (or the given name) as "真"/"假"; the name is replaced
// by the key, and an unnamed box keeps its first key when its text changes.
TEST_F(ControlStatesTest, CheckBoxesSaveUnderTheirKeys) {
    rg_KorvaneXuanZhongKuang9 first, second;
    first.SetText(u"自动配图");
    first.checked = 1;
    second.SetText(u"其它");
    settings.SaveMode = 1;
    WideText name;
    settings.SyncCheckBox(first, name);
    EXPECT_EQ(name, u"Korvane选中框自动配图");
    WideText named = u"保存原图";
    settings.SyncCheckBox(second, named);
    EXPECT_EQ(named, u"Korvane选中框保存原图");
    first.SetText(u"改名了");
    first.checked = 0;
    WideText again;
    settings.SyncCheckBox(first, again);
    EXPECT_EQ(again, u"Korvane选中框自动配图");
    ASSERT_TRUE(settings.Save());
    EXPECT_EQ(stored(u"Korvane选中框自动配图"), u"假");
    EXPECT_EQ(stored(u"Korvane选中框保存原图"), u"假");
    EXPECT_EQ(stored(u"Korvane选中框改名了"), u"<missing>");
}

// Restoring "假" over a checked box unchecks and redraws it without Clicked; a missing key
// leaves the box as it is.
TEST_F(ControlStatesTest, CheckBoxRestore) {
    plat::Window form = plat::Window::createForm(300, 100, nullptr);
    form.show(true);
    rg_KorvaneXuanZhongKuang9 box;
    box.SetText(u"自动配图");
    ASSERT_TRUE(box.Create(form, 10, 10, 150, 30, 201));
    box.SetChecked(1);
    ClickCounter counter;
    box.BindClicked(&ClickCounter::onClicked, counter.events.get(&counter));
    const plat::Bitmap checkedLook = box.window().capture();

    settings.SetBool(u"Korvane选中框自动配图", false);
    settings.SaveMode = 0;
    WideText name;
    settings.SyncCheckBox(box, name);
    EXPECT_EQ(box.checked, 0);
    EXPECT_EQ(counter.clicks, 0);
    const plat::Bitmap uncheckedLook = box.window().capture();
    EXPECT_FALSE(samePixels(checkedLook, uncheckedLook));

    box.SetChecked(1);
    WideText other = u"没有这个键";
    settings.SyncCheckBox(box, other);
    EXPECT_EQ(box.checked, 1);
    EXPECT_EQ(counter.clicks, 0);
    form.destroy();
}

// Radio groups keep the selected index under the given name; a missing key leaves a group with
// none checked on its first member; a stored index outside the members unchecks all.
TEST_F(ControlStatesTest, RadioGroups) {
    rg_KorvaneXuanZhongKuang9 a, b, c;
    rg_KorvaneXuanZhongKuangChanXuanLei1 group;
    for (rg_KorvaneXuanZhongKuang9* member : {&a, &b, &c}) {
        member->SetRadioStyle();
        group.members.add(member);
    }
    group.SetSelectedIndex(2);
    settings.SaveMode = 1;
    WideText name = u"图片来源";
    settings.SyncRadioGroup(group, name);
    EXPECT_EQ(name, u"Korvane选中框单选类图片来源");
    ASSERT_TRUE(settings.Save());
    EXPECT_EQ(stored(u"Korvane选中框单选类图片来源"), u"2");

    settings.SaveMode = 0;
    group.SetSelectedIndex(0);
    WideText restore = u"图片来源";
    settings.SyncRadioGroup(group, restore);
    EXPECT_EQ(c.checked, 1);
    EXPECT_EQ(a.checked, 0);

    group.SetSelectedIndex(-1);
    WideText missing = u"没有";
    settings.SyncRadioGroup(group, missing);
    EXPECT_EQ(a.checked, 1);

    settings.SetInt(u"Korvane选中框单选类越界", 7);
    WideText outside = u"越界";
    settings.SyncRadioGroup(group, outside);
    EXPECT_EQ(a.checked + b.checked + c.checked, 0);

    // Unnamed: the first member's window id, remembered for the group.
    WideText unnamed;
    settings.SyncRadioGroup(group, unnamed);
    EXPECT_EQ(unnamed, u"Korvane选中框单选类0");
    EXPECT_EQ(settings.controlNames.size(), 1u);
}

// Combo boxes: the selected index under "组合框" + caption (or name), the colour of a colour list
// under ".颜色", the text under ".内容"; kind 2 only fixes the key. A missing key leaves a box
// without selection unselected and empty.
TEST_F(ControlStatesTest, ComboBoxes) {
    rg_KorvaneZuGeKuang1 size, colour, text;
    size.SetCaption(u"尺寸");
    size.SetItemsText(u"小\r\n中\r\n大");
    size.SelectItem(2);
    colour.SetCaption(u"颜色");
    colour.ColourList = 1;
    colour.SetItemsText(u"自定义\r\n红\r\n绿");
    colour.SetColour(0x123456);
    text.SetMode(1);
    text.SetItemsText(u"甲\r\n乙");
    text.SelectItemByText(u"丙");

    settings.SaveMode = 1;
    WideText sizeName, colourName = u"主色", textName = u"输入";
    settings.SyncComboBox(size, sizeName, 0);
    settings.SyncComboBox(colour, colourName, 0);
    settings.SyncComboBox(text, textName, 1);
    EXPECT_EQ(sizeName, u"组合框尺寸");
    EXPECT_EQ(colourName, u"组合框主色");
    ASSERT_TRUE(settings.Save());
    EXPECT_EQ(stored(u"组合框尺寸"), u"2");
    EXPECT_EQ(stored(u"组合框主色.颜色"), WideText::number(0x123456));
    EXPECT_EQ(stored(u"组合框输入.内容"), u"丙");

    settings.SaveMode = 0;
    size.SelectItem(0);
    text.SelectItemByText(u"甲");
    WideText again, textAgain = u"输入";
    settings.SyncComboBox(size, again, 0);
    settings.SyncComboBox(text, textAgain, 1);
    EXPECT_EQ(size.GetSelectedIndex(), 2);
    EXPECT_EQ(text.GetText(), u"丙");
    colour.SetColour(0x00FF00);
    WideText colourAgain = u"主色";
    settings.SyncComboBox(colour, colourAgain, 0);
    EXPECT_EQ(colour.GetColour(), 0x123456);

    // Kind 2 fixes the key: a later caption change keeps it.
    rg_KorvaneZuGeKuang1 other;
    other.SetCaption(u"旧");
    other.SetItemsText(u"一\r\n二");
    WideText fixed;
    settings.SyncComboBox(other, fixed, 2);
    EXPECT_EQ(fixed, u"组合框旧");
    EXPECT_EQ(settings.GetValue(u"配图界面", u"组合框旧", u"<none>"), u"<none>");
    other.SetCaption(u"新");
    other.SelectItem(1);
    settings.SaveMode = 1;
    WideText later;
    settings.SyncComboBox(other, later, 0);
    EXPECT_EQ(later, u"组合框旧");

    // Nothing stored and nothing selected: SelectItem(-1) empties the text.
    settings.SaveMode = 0;
    rg_KorvaneZuGeKuang1 empty;
    empty.SetMode(1);
    empty.SetItemsText(u"一");
    empty.SelectItemByText(u"手写");
    WideText emptyName = u"没有";
    settings.SyncComboBox(empty, emptyName, 0);
    EXPECT_EQ(empty.GetSelectedIndex(), -1);
    EXPECT_EQ(empty.GetText(), u"");
}

TEST(GlobalSettingsObject, StartsEmptyInRestoreMode) {
    EXPECT_EQ(GlobalSettings.SaveMode, 0);
    EXPECT_TRUE(GlobalSettings.controlNames.empty());
}
