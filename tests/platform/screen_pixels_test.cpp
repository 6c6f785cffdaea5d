// What windows leave on the screen itself (the pixels the display holds, read back from it), not
// a fresh rendering of the window tree: a move, a show or an update must never leave stale pixels
// there, because at rest nothing draws them again.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <map>

#include "platform/window.h"
#include "support/native_input.h"
#include "support/wait_for.h"

using plat::ColourRef;
using plat::Window;
using test_support::widgetOf;

namespace {

constexpr ColourRef WhiteColour = 0xFFFFFF;
constexpr ColourRef BlueColour = 0xFF0000;
constexpr ColourRef RedColour = 0x0000FF;
constexpr ColourRef GreyColour = 0x808080;

// The colour the screen shows at a point of the form's client area, as a COLORREF.
ColourRef screenColourAt(const Window& form, int x, int y) {
    QWidget* top = widgetOf(form);
    const QImage shown = top->screen()->grabWindow(top->winId(), x, y, 1, 1).toImage();
    const QRgb pixel = shown.pixel(0, 0);
    return static_cast<ColourRef>(qRed(pixel) | (qGreen(pixel) << 8) | (qBlue(pixel) << 16));
}

// Counts the paint events each widget gets while it lives.
class PaintCounter : public QObject {
public:
    PaintCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~PaintCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    [[nodiscard]] int of(const Window& window) const {
        const auto found = paints_.find(widgetOf(window));
        return found == paints_.end() ? 0 : found->second;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints_[watched];
        return false;
    }

private:
    std::map<QObject*, int> paints_;
};

// How long a change takes at most to reach the screen on a quiet machine.
constexpr int ShownWithinMs = 5000;

// Pumps until `window` has drawn since `paints` began counting: the pass that drew it has also sent
// its pixels to the screen by then. A check that a change left some pixels alone waits for this.
bool drawn(const PaintCounter& paints, const Window& window) {
    return PumpUntil([&] { return paints.of(window) > 0; }, ShownWithinMs);
}

// The colour the screen shows at a point of the form once it shows `expected`, or what it shows
// when the time is up.
ColourRef colourOnceShown(const Window& form, int x, int y, ColourRef expected) {
    ColourRef shown = 0;
    (void)PumpUntil([&] { return (shown = screenColourAt(form, x, y)) == expected; }, ShownWithinMs);
    return shown;
}

Window shownForm(int width, int height) {
    Window form = Window::createForm(width, height, nullptr);
    form.setBackgroundColour(WhiteColour);
    return form;
}

// A container in `parent`, filled with `colour`, shown or not.
Window colouredChild(const Window& parent, int x, int y, int width, int height, int id, ColourRef colour,
                     bool shown = true) {
    Window child = Window::createChild(plat::WindowKind::Container, parent, x, y, width, height, id,
                                       shown ? plat::style::Visible : 0u, nullptr);
    child.setBackgroundColour(colour);
    return child;
}

// Whether the form came to the screen; it draws what it shows as it is exposed.
bool onScreen(const Window& form) {
    return QTest::qWaitForWindowExposed(widgetOf(form), test_support::ScaledMs(10000));
}

}  // namespace

// A child moved as its window opens (laid out before anything was drawn), by a move or a slide,
// later covered by a sibling shown above it and then redrawn: the sibling stays on top on the
// screen, as it always was in the window tree.
TEST(ScreenPixels, AChildMovedAsItsWindowOpensStaysUnderTheSiblingShownAboveIt) {
    for (const bool slide : {false, true}) {
        SCOPED_TRACE(slide ? "slid" : "moved");
        Window form = shownForm(300, 200);
        Window panel = colouredChild(form, 0, 0, 200, 150, 1, BlueColour);
        Window card = colouredChild(form, 60, 60, 100, 60, 2, RedColour, false);
        form.show(true);
        // The layout of an opening window: nothing is drawn yet.
        if (slide)
            panel.slide(10, 10);
        else
            panel.moveSize(10, 10, 200, 150);
        ASSERT_TRUE(onScreen(form));
        ASSERT_EQ(colourOnceShown(form, 100, 90, BlueColour), BlueColour);

        card.show(true);
        ASSERT_EQ(colourOnceShown(form, 100, 90, RedColour), RedColour);
        {
            const PaintCounter paints;
            panel.invalidate();
            ASSERT_TRUE(drawn(paints, panel));
        }
        EXPECT_EQ(screenColourAt(form, 100, 90), RedColour) << "the panel was drawn over the card above it";
        EXPECT_EQ(colourOnceShown(form, 20, 20, BlueColour), BlueColour);
        EXPECT_EQ(colourOnceShown(form, 5, 5, WhiteColour), WhiteColour);
        form.destroy();
    }
}

// A child slid in the same pass as its parent grows (the layout of a window being resized), later
// covered by a sibling of the parent shown above them, and then the child or the parent redrawn:
// the sibling stays on top.
TEST(ScreenPixels, AChildMovedAsItsParentGrowsStaysUnderTheSiblingShownAboveIt) {
    for (const bool redrawParent : {false, true}) {
        SCOPED_TRACE(redrawParent ? "the parent redrawn" : "the child redrawn");
        Window form = shownForm(300, 200);
        Window panel = colouredChild(form, 0, 0, 200, 150, 1, GreyColour);
        Window tile = colouredChild(panel, 10, 10, 120, 80, 3, BlueColour);
        Window card = colouredChild(form, 60, 60, 100, 60, 2, RedColour, false);
        form.show(true);
        ASSERT_TRUE(onScreen(form));
        ASSERT_EQ(colourOnceShown(form, 100, 80, BlueColour), BlueColour);

        {
            const PaintCounter paints;
            panel.moveSize(0, 0, 210, 150);
            tile.slide(11, 10);
            ASSERT_TRUE(drawn(paints, panel));
        }
        ASSERT_EQ(colourOnceShown(form, 100, 80, BlueColour), BlueColour);
        ASSERT_EQ(colourOnceShown(form, 150, 105, GreyColour), GreyColour);
        card.show(true);
        ASSERT_EQ(colourOnceShown(form, 100, 80, RedColour), RedColour);
        {
            const PaintCounter paints;
            Window& redrawn = redrawParent ? panel : tile;
            redrawn.invalidate();
            ASSERT_TRUE(drawn(paints, redrawn));
        }
        EXPECT_EQ(screenColourAt(form, 100, 80), RedColour) << "drawn over the card above it";
        EXPECT_EQ(screenColourAt(form, 150, 105), RedColour) << "drawn over the card above it";
        EXPECT_EQ(colourOnceShown(form, 20, 20, BlueColour), BlueColour);
        form.destroy();
    }
}

// A child sliding a pixel at a time through a window that is on the screen and at rest, as the
// banner's logo does: its pixels are moved, not drawn again, and the screen shows it at its new
// place with its parent's colour where it was.
TEST(ScreenPixels, AChildSlidingThroughAWindowAtRestIsMovedNotRedrawn) {
    Window form = shownForm(300, 200);
    Window panel = colouredChild(form, 0, 0, 300, 200, 1, GreyColour);
    Window tile = colouredChild(panel, 20, 20, 100, 60, 2, BlueColour);
    form.show(true);
    ASSERT_TRUE(onScreen(form));
    ASSERT_EQ(colourOnceShown(form, 25, 25, BlueColour), BlueColour);
    // An update drawn: the window is at rest.
    {
        const PaintCounter paints;
        panel.invalidate();
        ASSERT_TRUE(drawn(paints, panel));
    }

    // The steps are drawn in one pass, which draws the strips they uncover on the panel: a redraw
    // of the child would come in that pass.
    const PaintCounter paints;
    for (int step = 1; step <= 30; ++step) tile.slide(20 + step, 20);
    EXPECT_TRUE(drawn(paints, panel));
    EXPECT_EQ(paints.of(tile), 0) << "the child was drawn again instead of moved";
    EXPECT_EQ(colourOnceShown(form, 50, 50, BlueColour), BlueColour);
    EXPECT_EQ(colourOnceShown(form, 149, 79, BlueColour), BlueColour);
    EXPECT_EQ(colourOnceShown(form, 49, 50, GreyColour), GreyColour);
    EXPECT_EQ(colourOnceShown(form, 150, 50, GreyColour), GreyColour);
    form.destroy();
}

// A parent redrawn in the same pass as a child of it slides, the redraw asked for before the step
// or after it, while a sibling of the parent lies above part of it: the sibling stays on top.
TEST(ScreenPixels, AParentRedrawnAsItsChildSlidesStaysUnderTheSiblingAboveIt) {
    for (const bool redrawFirst : {true, false}) {
        SCOPED_TRACE(redrawFirst ? "redrawn before the step" : "redrawn after the step");
        Window form = shownForm(300, 200);
        Window panel = colouredChild(form, 0, 0, 200, 150, 1, GreyColour);
        Window tile = colouredChild(panel, 10, 10, 60, 40, 3, BlueColour);
        Window card = colouredChild(form, 120, 60, 100, 60, 2, RedColour);
        form.show(true);
        ASSERT_TRUE(onScreen(form));
        {
            const PaintCounter paints;
            panel.invalidate();
            ASSERT_TRUE(drawn(paints, panel));
        }
        ASSERT_EQ(colourOnceShown(form, 150, 100, RedColour), RedColour);

        {
            const PaintCounter paints;
            if (redrawFirst) panel.invalidate();
            tile.slide(11, 10);
            if (!redrawFirst) panel.invalidate();
            ASSERT_TRUE(drawn(paints, panel));
        }
        EXPECT_EQ(screenColourAt(form, 150, 100), RedColour) << "the parent was drawn over the card above it";
        EXPECT_EQ(colourOnceShown(form, 100, 100, GreyColour), GreyColour);
        EXPECT_EQ(colourOnceShown(form, 11, 10, BlueColour), BlueColour);
        EXPECT_EQ(colourOnceShown(form, 10, 10, GreyColour), GreyColour);
        form.destroy();
    }
}
