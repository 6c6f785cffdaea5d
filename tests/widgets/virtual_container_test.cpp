#include "widgets/virtual_container.h"

#include <gtest/gtest.h>

#include "platform/application.h"
#include "widgets/font_description.h"

namespace {

class LayoutCounter : public Generated<LayoutCounter> {
public:
    QUORELLA_OBJECT(LayoutCounter)
    int laidOut = 0;
    OwnEventReceiver events;
    int32_t onLaidOut(ObjectBase*, int32_t) { return ++laidOut; }
};

plat::Rect placeOf(const plat::Window& w) {
    const plat::Point at = w.posInParent();
    const plat::Rect r = w.windowRect();
    return plat::Rect{at.x, at.y, at.x + r.width(), at.y + r.height()};
}

constexpr int32_t Unset = static_cast<int32_t>(0x80000000u);

struct ContainerTest : ::testing::Test {
    plat::Window form = plat::Window::createForm(600, 400, nullptr);
    plat::Window first = child(10, 20, 100, 30, 201);
    plat::Window second = child(200, 60, 50, 40, 202);
    rg_KorvaneXuNiRongQiLei container;
    LayoutCounter counter;

    plat::Window child(int x, int y, int w, int h, int id) {
        return plat::Window::createChild(plat::WindowKind::Label, form, x, y, w, h, id, plat::style::Visible,
                                         nullptr);
    }
    void SetUp() override {
        container.LaidOut.bind(&LayoutCounter::onLaidOut, counter.events.get(&counter));
        container.AddChild(first, u"微软雅黑, 12, 1, 0, 0, 0, 0");
        container.AddChild(second, u"");
        container.Proportional = 1;
        container.ResetLayout();
    }
    void TearDown() override { form.destroy(); }
};

}  // namespace

TEST(VirtualContainer, StartsEmptyAndUnset) {
    rg_KorvaneXuNiRongQiLei container;
    EXPECT_EQ(container.bounds, rg_KorvaneZuJianWeiZhiLei(Unset, Unset, Unset, Unset));
    EXPECT_EQ(container.referenceBounds, container.bounds);
    EXPECT_EQ(container.rightEdge, Unset);
    EXPECT_EQ(container.bottomEdge, Unset);
    // Scrolling before anything is recorded only keeps the top; a relayout moves nothing but fires.
    LayoutCounter counter;
    container.LaidOut.bind(&LayoutCounter::onLaidOut, counter.events.get(&counter));
    container.ScrollTo(0, 30, -1);
    EXPECT_EQ(container.bounds.y, 30);
    EXPECT_EQ(container.bounds.x, Unset);
    container.Proportional = 1;
    container.Relayout(300);
    EXPECT_EQ(counter.laidOut, 1);
}

// Two controls give the bounds and edges; the fonts are kept as given or read from the window.
TEST_F(ContainerTest, RecordsBoundsEdgesAndFonts) {
    EXPECT_EQ(container.bounds, rg_KorvaneZuJianWeiZhiLei(10, 20, 240, 80));
    EXPECT_EQ(container.rightEdge, 250);
    EXPECT_EQ(container.bottomEdge, 100);
    ASSERT_EQ(container.childRecords.size(), 2u);
    EXPECT_EQ(container.childRecords[1], rg_KorvaneZuJianWeiZhiLei(200, 60, 50, 40));
    EXPECT_EQ(container.fontTexts.get(0), u"微软雅黑, 12, 1, 0, 0, 0, 0");
    EXPECT_EQ(container.fontTexts.get(1), DescribeFont(second.font()));
    second.setFont(FontSpecFromDescription(u"微软雅黑, 11, 1, 0, 0, 0, 0"));
    container.Rescan();
    EXPECT_EQ(container.fontTexts.get(1), u"微软雅黑, 11, 1, 0, 0, 0, 0");
    EXPECT_EQ(container.children.size(), 2u);
}

// A relayout rescales from the recorded rectangles, so widening and narrowing come back exactly;
// without Proportional only the bounds and the host change. Every relayout fires LaidOut unless
// the skip flag is set.
TEST_F(ContainerTest, ProportionalRelayout) {
    container.Relayout(480);
    EXPECT_EQ(placeOf(second), (plat::Rect{390, 60, 490, 100}));
    EXPECT_EQ(placeOf(first), (plat::Rect{10, 20, 210, 50}));
    container.Relayout(333);
    container.Relayout(240);
    EXPECT_EQ(placeOf(second), (plat::Rect{200, 60, 250, 100}));
    EXPECT_EQ(placeOf(first), (plat::Rect{10, 20, 110, 50}));
    EXPECT_EQ(counter.laidOut, 3);

    container.Proportional = 0;
    plat::Window host = child(0, 0, 10, 10, 300);
    container.Host = host;
    container.hostOffsetX = 5;
    container.hostOffsetY = 4;
    container.hostExtraWidth = 7;
    container.hostExtraHeight = 3;
    container.skipNextLaidOut = 1;
    container.Relayout(400);
    EXPECT_EQ(container.bounds.width, 398);  // 400 + 5 - 7
    EXPECT_EQ(placeOf(second), (plat::Rect{200, 60, 250, 100}));
    EXPECT_EQ(placeOf(host), (plat::Rect{15, 24, 15 + 400, 24 + 79}));
    EXPECT_EQ(counter.laidOut, 3);
    EXPECT_EQ(container.skipNextLaidOut, 0);
    container.Relayout(-1);
    EXPECT_EQ(counter.laidOut, 4);
}

// Scrolling moves every control by the change of the top and keeps the left edges; the same
// scroll again moves nothing; an unset top without a width does nothing at all.
TEST_F(ContainerTest, ScrollMovesByTheChange) {
    container.ScrollTo(0, 0, -1);
    EXPECT_EQ(placeOf(first), (plat::Rect{10, 0, 110, 30}));
    EXPECT_EQ(placeOf(second), (plat::Rect{200, 40, 250, 80}));
    EXPECT_EQ(container.bounds.y, 0);
    EXPECT_EQ(container.referenceBounds.y, 0);
    EXPECT_EQ(container.childRecords[1].y, 40);
    container.ScrollTo(0, 0, -1);
    EXPECT_EQ(placeOf(second), (plat::Rect{200, 40, 250, 80}));
    container.ScrollTo(0, Unset, -1);
    EXPECT_EQ(placeOf(second), (plat::Rect{200, 40, 250, 80}));
    EXPECT_EQ(counter.laidOut, 0);

    // A scroll with a width relayouts at the new top: the records keep the tops current.
    container.ScrollTo(0, -15, 480);
    EXPECT_EQ(placeOf(second), (plat::Rect{390, 25, 490, 65}));
    EXPECT_EQ(counter.laidOut, 1);
    container.ScrollTo(0, Unset, 240);
    EXPECT_EQ(placeOf(second), (plat::Rect{200, 25, 250, 65}));
    EXPECT_EQ(counter.laidOut, 2);
}

// A copy carries the records and the window references; a control without a window counts as
// 0 x 0 at its position.
TEST_F(ContainerTest, CopyAndMissingWindows) {
    rg_KorvaneXuNiRongQiLei copy;
    ASSERT_TRUE(copy.assignFrom(container));
    EXPECT_TRUE(copy.equals(container));
    EXPECT_EQ(copy.children.size(), 2u);
    copy.AddChild(plat::Window(), u"");
    EXPECT_FALSE(copy.equals(container));
    EXPECT_EQ(copy.childRecords[2], rg_KorvaneZuJianWeiZhiLei(0, 0, 0, 0));
    EXPECT_EQ(copy.bounds, rg_KorvaneZuJianWeiZhiLei(0, 0, 250, 100));
    EXPECT_EQ(copy.fontTexts.get(2), u"");
}
