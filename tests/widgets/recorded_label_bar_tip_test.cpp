#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/fake/fake_outside_world.h"
#include "platform/timer.h"
#include "platform/window_tree.h"
#include "widgets/heading_label.h"
#include "widgets/scroll_bar.h"
#include "widgets/tip_box.h"

namespace {

// The records that start with the prefix.
std::vector<std::string> startingWith(const std::vector<std::string>& records, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& r : records)
        if (r.rfind(prefix, 0) == 0) out.push_back(r);
    return out;
}

bool has(const std::vector<std::string>& records, const std::string& prefix) {
    return !startingWith(records, prefix).empty();
}

class Repeater : public Generated<Repeater> {
public:
    QUORELLA_OBJECT(Repeater)
    ~Repeater() override { events.detach(); }
    // At position 3 the handler asks for the same refresh three times and for a hot first box.
    int32_t positionChanged(ObjectBase* sender, int32_t, int32_t position) {
        auto* bar = static_cast<rg_KorvaneGunDongTiao1*>(sender);
        if (position == 3) {
            for (int i = 0; i < 3; ++i) bar->Refresh(0, 0, 0);
            bar->Refresh(1, 0, 0);
        }
        return 0;
    }
    OwnEventReceiver events;
};

}  // namespace

// Text height 20: the bar is the rectangle (0, 0, 4, 24) in the theme colour, the under line
// runs from (0, 24) to the face's width and the text starts at (8, 2); with bar width 5 and guide
// mode 0 a dotted line runs at x 2 from y 31 down.
TEST(RecordedHeadingLabel, DrawsInTenSteps) {
    plat::Window form = plat::Window::createForm(400, 200, nullptr);
    form.show(true);
    rg_KorvaneBiaoQian3 label;
    label.text = u"标题";
    ASSERT_TRUE(label.Create(form, 0, 0, 300, 100, 5));
    QApplication::processEvents();
    label.textHeight = 20;
    label.face().setRecording(true);
    label.Redraw();
    const std::vector<std::string> drawn = label.face().recording();
    ASSERT_EQ(drawn.size(), 4u) << ::testing::PrintToString(drawn);
    EXPECT_EQ(drawn[0].rfind("clear", 0), 0u);
    EXPECT_EQ(drawn[1], "rectangle 0,0,4,24 pen=BC1D41 brush=BC1D41 text=BC1D41")
        << ::testing::PrintToString(drawn);
    EXPECT_EQ(drawn[2].rfind("line 0,24,300,24 pen=BC1D41", 0), 0u);
    EXPECT_EQ(drawn[3].rfind("textOut 8,2 \"标题\"", 0), 0u);
    EXPECT_NE(drawn[3].find("text=BC1D41"), std::string::npos);

    label.barWidth = 5;
    label.ShowGuideLine();
    EXPECT_TRUE(has(label.face().recording(), "line 2,31,2,100 pen=C0C0C0:dotted"))
        << ::testing::PrintToString(label.face().recording());
    // Before the first show, and without a window, nothing is drawn.
    rg_KorvaneBiaoQian3 unshown;
    unshown.face().setRecording(true);
    unshown.Redraw();
    EXPECT_TRUE(unshown.face().recording().empty());
    form.destroy();
}

// Equal refresh requests queued while one is drawn are drawn once; a long thumb has five grip
// lines, a thumb of 10 pixels or less two.
TEST(RecordedScrollBar, DrawsEqualQueuedRequestsOnce) {
    plat::VirtualClock time;
    plat::FakeOutsideWorld world;
    plat::Window form = plat::Window::createForm(400, 200, nullptr);
    form.show(true);
    Repeater repeater;
    rg_KorvaneGunDongTiao1 bar;
    bar.PositionChanged.bind(&Repeater::positionChanged, repeater.events.get(&repeater));
    bar.Total = 20;
    bar.Maximum = 11;
    ASSERT_TRUE(bar.Create(form, 0, 0, 340, 18, 5));
    bar.face().setRecording(true);
    bar.SetPosition(3);
    const auto& drawn = bar.face().recording();
    EXPECT_EQ(startingWith(drawn, "clear").size(), 3u) << ::testing::PrintToString(drawn);
    EXPECT_TRUE(has(drawn, "rectangle 0,0,18,18 pen=8050FF"));
    EXPECT_EQ(bar.Position, 3);

    struct Case {
        int total, maximum;
        size_t gripLines;
    };
    for (const Case c : {Case{20, 11, 5}, Case{0, 100, 2}}) {
        bar.Destroy();
        bar.Total = c.total;
        bar.Maximum = c.maximum;
        ASSERT_TRUE(bar.Create(form, 0, 0, 200, 9, 5));
        bar.face().setRecording(true);
        bar.Refresh(0, 0, 1);
        EXPECT_EQ(startingWith(bar.face().recording(), "line").size(), c.gripLines) << c.maximum;
    }
    form.destroy();
}

// The window trees: the label holds its face (101) and visible surface (102); the tip box is child
// 65535 of its form holding the title (101), the text (102) and the timers (103, 104).
TEST(ControlTrees, LabelAndTipBox) {
    plat::VirtualClock time;
    plat::FakeOutsideWorld world;
    plat::Window form = plat::Window::createForm(600, 400, nullptr);
    form.show(true);
    rg_KorvaneBiaoQian3 label;
    ASSERT_TRUE(label.Create(form, 0, 0, 200, 40, 5));
    const std::string labelTree = plat::WindowTreeText(label.window());
    EXPECT_EQ(labelTree.find("container 5 "), 0u) << labelTree;
    EXPECT_NE(labelTree.find("\n  surface 101 (0,0,200,40) hidden"), std::string::npos) << labelTree;
    EXPECT_NE(labelTree.find("\n  surface 102 (0,0,200,40) visible"), std::string::npos) << labelTree;

    rg_KorvaneDiShiKuang box;
    box.ShowAt(form, u"提示", u"", 10, 10);
    const std::string tree = plat::WindowTreeText(form);
    for (const char* line : {"\n  container 65535 (10,10,", "\n    container 101 ", "\n    surface 102 ",
                             "\n    timer 103 ", "\n    timer 104 "}) {
        EXPECT_NE(tree.find(line), std::string::npos) << line << "\n" << tree;
    }
    form.destroy();
}
