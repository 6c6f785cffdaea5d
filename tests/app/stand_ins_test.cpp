#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "app/main_window.h"
#include "app/program_texts.h"
#include "platform/application.h"
#include "platform/fake/fake_outside_world.h"
#include "widgets/window_helpers.h"
#include "windows/brand_banner.h"

namespace {

// A status from the connection the holder owns sets custom link 4's text and the tip of link 4 and
// button 4 (the button keeps its copy); another connection's status changes nothing.
TEST(MainWindowObject, RelayStatusFromTheHeldConnectionOnly) {
    rg_ZhuChuangKouLei window;
    RelayConnection other;
    other.StatusChanged.bind(&rg_ZhuChuangKouLei::OnRelayStatus,
                             window.RelayHolder.Connection.StatusChanged.receiver());
    other.RaiseStatus(u"别的", u"别的提示");
    EXPECT_EQ(window.BrandBanner.CustomLink(3).GetText(), u"");
    EXPECT_EQ(window.BrandBanner.CustomButton(3).GetTip(), u"");

    window.RelayHolder.Connection.RaiseStatus(u"已连接", u"连接到 127.0.0.1");
    EXPECT_EQ(window.BrandBanner.CustomLink(3).GetText(), u"已连接");
    EXPECT_EQ(window.BrandBanner.CustomLink(3).GetTip(), u"连接到 127.0.0.1");
    EXPECT_EQ(window.BrandBanner.CustomButton(3).GetTip(), u"连接到 127.0.0.1");
}

// The tip box of a result stays open while the mouse moves from one result button to another and
// closes once it is over none of them.
TEST(MainWindowObject, ResultTipStaysWhileOverAResultButton) {
    plat::FakeOutsideWorld world;
    plat::Window form = plat::Window::createForm(400, 100, nullptr);
    form.show(true);
    rg_ZhuChuangKouLei window;
    ASSERT_TRUE(window.ResultInsertButton.Create(form, 10, 10, 60, 30, 301));
    ASSERT_TRUE(window.ResultCopyButton.Create(form, 80, 10, 60, 30, 302));
    const plat::Point origin = form.toScreen({0, 0});
    const auto askAt = [&](int x, int y) {
        world.cursor = plat::Point{origin.x + x, origin.y + y};
        return window.TipBox.StayOpenQuery.fire(&window.TipBox);
    };
    EXPECT_EQ(askAt(20, 20), 1);
    EXPECT_EQ(askAt(100, 20), 1);
    EXPECT_EQ(askAt(75, 20), 0);
    EXPECT_EQ(askAt(300, 80), 0);
    window.ResultInsertButton.Destroy();
    window.ResultCopyButton.Destroy();
    form.destroy();
}

// The mouse leaving the picture controls clears the hover state and (re)starts the 200 ms timer.
TEST(MainWindowObject, PictureHoverLeftRestartsTheTimer) {
    rg_ZhuChuangKouLei window;
    window.PictureBoxState = 1;
    window.PictureHover.MouseLeft.fire(&window.PictureHover, plat::Window{}, plat::Window{}, 0);
    EXPECT_EQ(window.PictureBoxState, 0);
    EXPECT_EQ(window.PictureButtonTimer.GetInterval(), 200);
}

// The member defaults, in the order the object sets them.
TEST(MainWindowObject, MemberDefaults) {
    const rg_ZhuChuangKouLei window;
    EXPECT_EQ(window.LeftPaneHidden, 1);
    EXPECT_EQ(window.OutlineAddIcon, 509);
    EXPECT_EQ(window.OutlineDeleteIcon, 507);
    EXPECT_EQ(window.RelayHolderWidth, 523);
    EXPECT_EQ(window.RelayHolderHeight, 236);
    EXPECT_EQ(window.PictureBoxState, 0);
    EXPECT_EQ(window.GetTitle(), u"Korvane·Quorella v[版本名称] 支持 DeepSeek");
    EXPECT_FALSE(window.GetCloseOnEsc());
    EXPECT_EQ(window.ToolbarLayout.Proportional, 1);
    EXPECT_EQ(window.TopicLayout.Proportional, 1);
    EXPECT_EQ(window.CreationLayout.Proportional, 1);
    EXPECT_TRUE(window.GetFormOptions().maximiseBox && window.GetFormOptions().minimiseBox &&
                window.GetFormOptions().systemMenu && window.GetFormOptions().resizable);
    EXPECT_EQ(window.DisclaimerText.substr(0, 7), u"免责声明：\r\n");
    EXPECT_NE(window.DisclaimerText.find(u"Korvane·Quorella"), WideText::npos);
    EXPECT_FALSE(window.ReferenceDocument.empty());
    EXPECT_FALSE(window.WindowExists());
    // Load and save carry the members in declaration order: a saved object loads into an equal one.
    rg_ZhuChuangKouLei changed;
    changed.ToolName = u"翻译";
    changed.TitleHistory.push_back(u"标题一");
    rg_KorvaneAnNiu1 row;
    row.tip = u"2";
    changed.OutlineAddButtons.add(row);
    changed.OutlineValueBoxes.add(rg_KorvaneZuGeKuang1{});
    changed.ViewRawAnswerButton.tip = u"原文";
    EXPECT_FALSE(changed.equals(window));
    rg_ZhuChuangKouLei copy;
    ASSERT_TRUE(copy.assignFrom(changed));
    EXPECT_TRUE(copy.equals(changed));
    ASSERT_EQ(copy.OutlineAddButtons.count(), 1);
    EXPECT_EQ(copy.OutlineAddButtons.get(0)->tip, u"2");
    EXPECT_EQ(copy.ViewRawAnswerButton.tip, u"原文");
    EXPECT_EQ(copy.TitleHistory, changed.TitleHistory);
    EXPECT_EQ(copy.OutlineValueBoxes.count(), 1);
}

// The disclaimer: a heading and seven paragraphs, each after an empty line, the product named once.
TEST(ProgramTexts, DisclaimerShape) {
    const rg_ZhuChuangKouLei window;
    const WideText& text = window.DisclaimerText;
    size_t paragraphs = 0;
    for (size_t at = text.find(u"\r\n\r\n"); at != WideText::npos; at = text.find(u"\r\n\r\n", at + 4))
        ++paragraphs;
    EXPECT_EQ(paragraphs, 7u);
    EXPECT_EQ(text.find(u"Korvane·Quorella"), text.rfind(u"Korvane·Quorella"));
}

// The about text carries the tutorial address on a line of its own and the whole disclaimer.
TEST(ProgramTexts, AboutText) {
    const WideText about = BuildAboutText(u"http://host:1/");
    EXPECT_NE(about.find(u"\r\nhttp://host:1/softhelp.htm?Quorella\r\n"), WideText::npos);
    EXPECT_NE(about.find(DisclaimerText), WideText::npos);
    EXPECT_NE(about.find(u"请检索最新信息"), WideText::npos);
}

}  // namespace
