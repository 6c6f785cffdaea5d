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

// The colour the screen shows at a point of the form's client area, as a COLORREF.
ColourRef screenColourAt(const Window& form, int x, int y) {
    QWidget* top = widgetOf(form);
    const QImage shown = top->screen()->grabWindow(top->winId(), x, y, 1, 1).toImage();
    const QRgb pixel = shown.pixel(0, 0);
    return static_cast<ColourRef>(qRed(pixel) | (qGreen(pixel) << 8) | (qBlue(pixel) << 16));
}

// Lets every posted paint and update happen.
void settle() {
    PumpFor(150);
}

Window shownForm(int width, int height) {
    Window form = Window::createForm(width, height, nullptr);
    form.setBackgroundColour(WhiteColour);
    return form;
}

}  // namespace

// A child moved as its window opens (laid out before anything was drawn), later covered by a
// sibling shown above it and then redrawn: the sibling stays on top on the screen, as it always
// was in the window tree.
TEST(ScreenPixels, AChildMovedAsItsWindowOpensStaysUnderTheSiblingShownAboveIt) {
    Window form = shownForm(300, 200);
    Window panel = Window::createChild(plat::WindowKind::Container, form, 0, 0, 200, 150, 1,
                                       plat::style::Visible, nullptr);
    panel.setBackgroundColour(BlueColour);
    Window card = Window::createChild(plat::WindowKind::Container, form, 60, 60, 100, 60, 2, 0, nullptr);
    card.setBackgroundColour(RedColour);
    form.show(true);
    panel.moveSize(10, 10, 200, 150);  // the layout of an opening window: nothing is drawn yet
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widgetOf(form), test_support::ScaledMs(10000)));
    settle();
    ASSERT_EQ(screenColourAt(form, 100, 90), BlueColour);

    card.show(true);
    settle();
    ASSERT_EQ(screenColourAt(form, 100, 90), RedColour);
    panel.invalidate();
    settle();
    EXPECT_EQ(screenColourAt(form, 100, 90), RedColour) << "the panel was drawn over the card above it";
    EXPECT_EQ(screenColourAt(form, 20, 20), BlueColour);
    EXPECT_EQ(screenColourAt(form, 5, 5), WhiteColour);
    form.destroy();
}
