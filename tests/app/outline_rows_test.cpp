/*
 * Tests the outline rows in the main window: the Chinese-numeral level labels, and how
 * SetOutlineRow and BuildOutlineRows create, place, indent and size each row's value box, add
 * button and delete button inside OutlineContainer. A fixture builds the window at a chosen
 * display factor, shows the scroll box and reaches row widgets by index. TearDown destroys the
 * window and restores the DPI override and MakerWebHostAddress, so each test starts from the same
 * state. Geometry checks compare parent-relative rectangles against the measured row height h.
 */
#include "app/outline_rows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "app/main_window.h"
#include "platform/application.h"
#include "platform/deferred_paint.h"
#include "platform/fake/fake_outside_world.h"
#include "util/globals.h"
#include "widgets/window_helpers.h"

namespace {

// The table covers place-value rules: one zero between nonzero places (101 → 一百零一), no zero for
// trailing zero places (110), ten read with a leading one (10 → 一十), and a 负 prefix for negatives.
TEST(OutlineLevelLabel, ChineseNumeralsFromTheHighestPlace) {
    const struct {
        int32_t level;
        const char16_t* label;
    } cases[] = {
        {1, u"一级"},
        {9, u"九级"},
        {10, u"一十级"},
        {11, u"一十一级"},
        {20, u"二十级"},
        {101, u"一百零一级"},
        {110, u"一百一十级"},
        {1001, u"一千零一级"},
        {10000, u"一万级"},
        {10001, u"一万零一级"},
        {100100, u"一十万零一百级"},
        {0, u"零级"},
        {-3, u"负三级"},
    };
    for (const auto& c : cases) EXPECT_EQ(OutlineLevelLabel(u"", c.level), WideText(c.label)) << c.level;
    // A "-" text tag turns any level into the description label instead of a numeral.
    EXPECT_EQ(OutlineLevelLabel(u"-", 4), WideText(u"描述"));
    // Both int32 extremes are checked; the minimum is written as a long long literal because
    // 2147483648 does not fit in an int32.
    EXPECT_EQ(ChineseNumeral(2147483647), WideText(u"二十一亿四千七百四十八万三千六百四十七"));
    EXPECT_EQ(ChineseNumeral(-2147483648LL), WideText(u"负二十一亿四千七百四十八万三千六百四十八"));
}

// Combines the parent-relative origin with the window's own size, so layout checks do not depend
// on where the top-level window sits on screen.
plat::Rect inParent(const plat::Window& window) {
    const plat::Point at = window.posInParent();
    const plat::Rect r = window.windowRect();
    return {at.x, at.y, at.x + r.width(), at.y + r.height()};
}

class OutlineRows : public ::testing::Test {
protected:
    // The window is destroyed before the DPI override is cleared with 0 and the cached scale is
    // reset; the host string captured at fixture construction is then put back.
    void TearDown() override {
        if (window) window->Destroy();
        window.reset();
        plat::SetDpiScaleForTesting(0);
        ResetScaleByDpiForTesting();
        MakerWebHostAddress = savedHost;
    }
    // The DPI override is set and the scale cache reset before construction, so CreateForm lays
    // out at the requested factor; showing the scroll box lets the later visibility checks on its
    // children hold.
    rg_ZhuChuangKouLei& build(double factor) {
        plat::SetDpiScaleForTesting(factor);
        ResetScaleByDpiForTesting();
        window = std::make_unique<rg_ZhuChuangKouLei>();
        EXPECT_TRUE(window->CreateForm());
        window->OutlineScrollBox.window().show(true);
        return *window;
    }
    // Row height h is read from ModelBox, and every row box is expected to match it.
    int rowHeight() const { return window->ModelBox.window().windowRect().height(); }
    rg_KorvaneZuGeKuang1& box(int i) { return *window->OutlineValueBoxes.get(i); }
    rg_KorvaneAnNiu1& add(int i) { return *window->OutlineAddButtons.get(i); }
    rg_KorvaneAnNiu1& remove(int i) { return *window->OutlineDeleteButtons.get(i); }

    plat::FakeOutsideWorld world;
    WideText savedHost = MakerWebHostAddress;
    std::unique_ptr<rg_ZhuChuangKouLei> window;
};

// The first row as the add-row button makes it: "一级", empty, no item, indent 0, button hidden.
TEST_F(OutlineRows, FirstRowHidesTheAddRowButton) {
    rg_ZhuChuangKouLei& w = build(1.0);
    // With no rows the add-row button stays visible, even after an explicit layout, and the
    // container has zero height.
    EXPECT_TRUE(w.AddOutlineRowButton.window().isVisible());
    w.LayoutOutlineRows();
    EXPECT_TRUE(w.AddOutlineRowButton.window().isVisible());
    EXPECT_EQ(w.OutlineContainer.window().windowRect().height(), 0);

    // Index 0 on an empty list appends the first row.
    w.SetOutlineRow(0, u"", 1, -1);
    ASSERT_EQ(w.OutlineValueBoxes.count(), 1);
    ASSERT_EQ(w.OutlineAddButtons.count(), 1);
    ASSERT_EQ(w.OutlineDeleteButtons.count(), 1);
    EXPECT_FALSE(w.AddOutlineRowButton.window().isVisible());
    EXPECT_EQ(box(0).GetCaption(), WideText(u"一级"));
    EXPECT_EQ(box(0).GetText(), WideText());
    EXPECT_EQ(box(0).items.count(), 0);
    EXPECT_EQ(box(0).integerTag, 1);
    EXPECT_EQ(box(0).textTag, WideText());
    EXPECT_EQ(box(0).window().parent(), w.OutlineContainer.window());
    EXPECT_EQ(box(0).window().id(), 65535);
    EXPECT_EQ(add(0).window().id(), 65535);
    EXPECT_EQ(add(0).GetTip(), WideText(u"添加。右击添加子级。"));
    EXPECT_EQ(remove(0).GetTip(), WideText(u"删除。右击删除所有。"));
    const int h = rowHeight();
    ASSERT_GT(h, 0);
    const plat::Rect r = inParent(box(0).window());
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.height(), h);
    const int W = w.OutlineScrollBox.window().clientRect().width();
    // Each row box fills the client width less two button widths of h.
    EXPECT_EQ(r.width(), W - 2 * h);
    // The add button starts one pixel left of the box's right edge, and the delete button overlaps
    // the add button by one more pixel, so the container ends at right + 2h − 2.
    EXPECT_EQ(inParent(add(0).window()), (plat::Rect{r.right - 1, 0, r.right - 1 + h, h}));
    EXPECT_EQ(inParent(remove(0).window()), (plat::Rect{r.right + h - 2, 0, r.right + 2 * h - 2, h}));
    EXPECT_EQ(w.OutlineContainer.window().windowRect().width(), r.right + 2 * h - 2);
    EXPECT_EQ(w.OutlineContainer.window().windowRect().height(), h);
}

// Insertion in the middle moves later rows down; a description row reads "描述" and is indented by
// its level; gap and indent step follow the display factor.
TEST_F(OutlineRows, InsertionIndentAndScaledSteps) {
    const struct {
        double factor;
        int gap;
        int indentStep;
    } cases[] = {{1.0, 5, 30}, {1.25, 6, 37}, {1.5, 7, 45}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        // Each case starts from a fresh window; the previous one is destroyed before build
        // replaces the pointer.
        if (window) window->Destroy();
        rg_ZhuChuangKouLei& w = build(c.factor);
        w.SetOutlineRow(0, u"", 1, -1);
        w.SetOutlineRow(1, u"", 3, 0);
        // Inserting at index 1 pushes the level-3 row to index 2; the level-4 description row
        // indents by 3 steps (level − 1) and the level-3 row by 2.
        w.SetOutlineRow(1, u"-", 4, -1);
        ASSERT_EQ(w.OutlineValueBoxes.count(), 3);
        EXPECT_EQ(box(1).GetCaption(), WideText(u"描述"));
        EXPECT_EQ(box(1).textTag, WideText(u"-"));
        EXPECT_EQ(box(2).GetCaption(), WideText(u"三级"));
        const int h = rowHeight();
        const int step = h + c.gap;
        EXPECT_EQ(inParent(box(1).window()).left, 3 * c.indentStep);
        EXPECT_EQ(inParent(box(1).window()).top, step);
        EXPECT_EQ(inParent(box(2).window()).left, 2 * c.indentStep);
        EXPECT_EQ(inParent(box(2).window()).top, 2 * step);
        // Container height is rows × step minus one trailing gap, for example 3 × (h + 5) − 5 at
        // factor 1.0.
        EXPECT_EQ(w.OutlineContainer.window().windowRect().height(), 3 * step - c.gap);
        for (int i = 0; i < 3; ++i) {
            const plat::Rect r = inParent(box(i).window());
            EXPECT_EQ(inParent(add(i).window()).left, r.right - 1);
            EXPECT_EQ(inParent(remove(i).window()).left, r.right + h - 2);
            EXPECT_EQ(inParent(remove(i).window()).top, r.top);
        }
    }
}

// The scroll-bar allowance appears only once the rows are taller than the box.
TEST_F(OutlineRows, ScrollBarAllowanceOnlyWhenRowsOverflow) {
    rg_ZhuChuangKouLei& w = build(1.0);
    const int W = w.OutlineScrollBox.window().clientRect().width();
    const int H = w.OutlineScrollBox.window().clientRect().height();
    w.SetOutlineRow(0, u"", 1, -1);
    const int h = rowHeight();
    const int step = h + 5;
    // Adds rows while one more still fits: n rows need n × step − 5 pixels, so the loop stops at
    // the largest count that fits in H.
    while ((w.OutlineValueBoxes.count() + 1) * step - 5 <= H)
        w.SetOutlineRow(w.OutlineValueBoxes.count(), u"", 1, -1);
    EXPECT_EQ(inParent(box(0).window()).width(), W - 2 * h);
    // This row makes the content taller than H, so every row narrows by the vertical bar's width
    // plus a 5-pixel gap.
    w.SetOutlineRow(w.OutlineValueBoxes.count(), u"", 1, -1);
    const int bar = w.OutlineScrollBox.verticalBar.window().windowRect().width();
    ASSERT_GT(bar, 0);
    for (int i = 0; i < w.OutlineValueBoxes.count(); ++i)
        EXPECT_EQ(inParent(box(i).window()).width(), W - 2 * h - bar - 5) << i;
}

// Deep levels in a narrow box: widths stop at 0 instead of meaning "keep".
TEST_F(OutlineRows, DeepLevelInNarrowBoxGivesZeroWidth) {
    rg_ZhuChuangKouLei& w = build(1.0);
    // A 10-pixel width leaves far less room than the indent alone needs.
    w.OutlineScrollBox.window().moveSize(plat::KeepPosition, plat::KeepPosition, 10, plat::KeepSize);
    w.SetOutlineRow(0, u"", 100, -1);
    EXPECT_EQ(box(0).GetCaption(), WideText(u"一百级"));
    // 99 × 30 = 2970 pixels of indent exceed the 10-pixel box, so the computed width would be
    // negative and comes back as 0.
    EXPECT_EQ(inParent(box(0).window()).width(), 0);
    EXPECT_EQ(inParent(box(0).window()).left, 99 * 30);
    // With a zero-width box the add button sits one pixel left of the box's own left edge.
    EXPECT_EQ(inParent(add(0).window()).left, 99 * 30 - 1);
}

// Building a long outline pumps messages between rows, so the window keeps answering; a click on a
// row button meanwhile does nothing (the arrays stay as the loop builds them), the same click
// afterwards acts. Rows far below the view are not painted and hold no drawing buffers.
TEST_F(OutlineRows, ClicksDuringTheBuildLeaveTheRowsAlone) {
    rg_ZhuChuangKouLei& w = build(1.0);
    // Each line carries the {#1#} prefix, and the later text checks expect only the part after it
    // in the box.
    const auto marked = [](int count) {
        TextArray lines;
        for (int i = 0; i < count; ++i) lines.push_back(u"{#1#}标题" + WideText::number(i));
        return lines;
    };
    // The button acts on the press, which may delete it: the release goes only to a live widget.
    const auto click = [this](int row) {
        // QPointer becomes null when its widget is deleted, so the release is skipped if the press
        // removed the row.
        QPointer<QWidget> target = static_cast<QWidget*>(remove(row).surface().window().nativeWidget());
        QTest::mousePress(target, Qt::LeftButton, {}, QPoint(3, 3));
        if (target) QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(3, 3));
    };
    w.BuildOutlineRows(marked(3));
    ASSERT_EQ(w.OutlineValueBoxes.count(), 3);
    bool clickedDuringBuild = false;
    // The zero-delay timer fires only when events are processed, which here happens inside the
    // 300-row build; clickedDuringBuild confirms it ran there.
    QTimer::singleShot(0, [&] {
        click(0);
        clickedDuringBuild = true;
    });
    w.BuildOutlineRows(marked(300));
    EXPECT_TRUE(clickedDuringBuild);
    ASSERT_EQ(w.OutlineValueBoxes.count(), 300);
    ASSERT_EQ(w.OutlineAddButtons.count(), 300);
    ASSERT_EQ(w.OutlineDeleteButtons.count(), 300);
    // All 300 texts in order and all visible delete buttons show that the click during the build
    // changed nothing.
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(box(i).GetText(), u"标题" + WideText::number(i));
        ASSERT_TRUE(remove(i).window().isVisible());
    }
    // Row 299 lies far below the visible area, so none of its parts has been painted into a
    // buffer.
    EXPECT_FALSE(plat::HasBuffer(box(299).face()));
    EXPECT_FALSE(plat::HasBuffer(box(299).surface()));
    EXPECT_FALSE(plat::HasBuffer(add(299).surface()));

    // The same click after the build deletes row 0, so row 1's text moves to index 0.
    click(0);
    ASSERT_EQ(w.OutlineValueBoxes.count(), 299);
    EXPECT_EQ(box(0).GetText(), WideText(u"标题1"));
}

}  // namespace
