/*
 * Tests the window helpers against the platform's test hooks: the DPI factor set through
 * plat::SetDpiScaleForTesting and the cached factor cleared by ResetScaleByDpiForTesting, a fake
 * outside world that supplies the cursor and records message boxes, and the shared globals
 * TitleNoteForm and SavedWindowTitle that SetTitleNote uses. Each test creates and destroys its
 * own forms.
 */
#include "widgets/window_helpers.h"

#include <gtest/gtest.h>

#include "platform/application.h"
#include "platform/fake/fake_outside_world.h"

TEST(WindowHelpers, ScaleByDpiTruncatesAndKeepsFirstFactor) {
    struct Case {
        double factor;
        double length;
        int32_t expected;
    };
    // Worked cases: 1.5 × 5 = 7.5 gives 7 and 1.25 × 3 = 3.75 gives 3 (truncated); −7.5 gives −7
    // (toward zero); with 0.8, 5 stays 5, so a factor below one shrinks nothing here.
    const Case cases[] = {{1.5, 5, 7}, {1.0, 5, 5}, {0.8, 5, 5}, {1.25, 3, 3}, {1.5, -5, -7}};
    for (const auto& c : cases) {
        plat::SetDpiScaleForTesting(c.factor);
        // Needed each time, since ScaleByDpi keeps the factor it first read.
        ResetScaleByDpiForTesting();
        EXPECT_EQ(ScaleByDpi(c.length), c.expected) << c.factor;
    }
    plat::SetDpiScaleForTesting(1.5);
    ResetScaleByDpiForTesting();
    EXPECT_EQ(ScaleByDpi(10), 15);
    // No reset follows, so the next call still uses 1.5.
    plat::SetDpiScaleForTesting(1.0);
    EXPECT_EQ(ScaleByDpi(10), 15);
    // Clears the cached 1.5 so later tests read the factor afresh.
    ResetScaleByDpiForTesting();
}

TEST(WindowHelpers, TitleVersionAndRectangles) {
    plat::Window form = plat::Window::createForm(200, 100, nullptr);
    form.setText(u"Quorella");
    SetWindowTitleVersion(form);
    EXPECT_EQ(GetWindowTextOf(form), WideText(u"Quorella"));
    form.setText(u"A [版本名称] B [版本名称]");
    SetWindowTitleVersion(form);
    EXPECT_EQ(GetWindowTextOf(form), WideText(u"A 1.16.0.0 B 1.16.0.0"));

    // The third argument makes no difference for the form in either mode.
    EXPECT_EQ(GetWindowRectangle(form, 1, 1), GetWindowRectangle(form, 1, 0));
    EXPECT_EQ(GetWindowRectangle(form, 0, 1), GetWindowRectangle(form, 0, 0));
    const plat::Window child = plat::Window::createChild(plat::WindowKind::Container, form, 15, 25, 40, 30, 9,
                                                         plat::style::Visible, nullptr);
    const plat::Rect r = GetWindowRectangle(child, 0, 1);
    // Position in the parent plus the given size: 15 + 40 = 55 and 25 + 30 = 55.
    EXPECT_EQ(r, (plat::Rect{15, 25, 55, 55}));
    EXPECT_EQ(GetBorderWidth(form), 0);
    EXPECT_EQ(GetCaptionHeight(form), 0);

    plat::FakeOutsideWorld world;
    const plat::Rect formRect = form.windowRect();
    // The cursor is 30 right of and 12 below the form's outer corner, and the helpers give exactly
    // those offsets.
    world.cursor = {formRect.left + 30, formRect.top + 12};
    EXPECT_EQ(GetCursorXInForm(form), 30);
    EXPECT_EQ(GetCursorYInForm(form), 12);
    form.destroy();
}

TEST(WindowHelpers, TitleNotes) {
    plat::FakeOutsideWorld world;
    // With no form set, SetTitleNote shows a message box instead of changing a title.
    TitleNoteForm = {};
    SavedWindowTitle.clear();
    SetTitleNote(u"note", u"3");
    ASSERT_EQ(world.messageBoxes.size(), 1u);
    EXPECT_EQ(world.messageBoxes[0].text, WideText(u"还没有设置主窗口指针，无法设置标题提示"));
    EXPECT_EQ(world.messageBoxes[0].caption, WideText(u"信息:"));

    plat::Window form = plat::Window::createForm(200, 100, nullptr);
    form.setText(u"Main");
    TitleNoteForm = form;
    // A nonzero wait puts the seconds into the note; "0" leaves only the note, and an empty note
    // restores the saved title.
    SetTitleNote(u"拖放中", u"2.5");
    EXPECT_EQ(form.text(), WideText(u"Main - 等待 2.5 秒后，拖放中"));
    SetTitleNote(u"完成", u"0");
    EXPECT_EQ(form.text(), WideText(u"Main - 完成"));
    SetTitleNote(u"", u"");
    EXPECT_EQ(form.text(), WideText(u"Main"));
    // Cleared so no later test sees the destroyed form.
    TitleNoteForm = {};
    SavedWindowTitle.clear();
    form.destroy();
}

// Hidden windows are left alone; a topmost window stays topmost.
TEST(WindowHelpers, BringWindowToFrontKeepsVisibilityAndTopmost) {
    plat::Window hidden = plat::Window::createForm(100, 50, nullptr);
    BringWindowToFront(hidden);
    EXPECT_FALSE(hidden.isVisible());
    plat::Window topmost = plat::Window::createForm(100, 50, nullptr, true);
    topmost.show(true);
    BringWindowToFront(topmost);
    EXPECT_TRUE(topmost.isVisible());
    EXPECT_TRUE(topmost.isTopmost());
    plat::Window normal = plat::Window::createForm(100, 50, nullptr);
    normal.show(true);
    BringWindowToFront(normal);
    EXPECT_FALSE(normal.isTopmost());
    // An empty window must be accepted without failing.
    BringWindowToFront(plat::Window());
    hidden.destroy();
    topmost.destroy();
    normal.destroy();
}
