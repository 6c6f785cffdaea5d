// The custom colour of a colour list through the real colour chooser window, the combo box's
// default.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/fake/fake_outside_world.h"
#include "platform/timer.h"
#include "support/native_input.h"
#include "widgets/colour_chooser.h"
#include "widgets/combo_box.h"

namespace {

using test_support::sendMove;
using test_support::ShowActive;
using test_support::widgetOf;

using Chooser = rg_KorvaneYanSeXuanZeChuangKouLei;

// Counts ColourChosen.
class ColourEvents : public Generated<ColourEvents> {
public:
    QUORELLA_OBJECT(ColourEvents)
    ~ColourEvents() override { events.detach(); }
    int chosen = 0;
    int32_t colourChosen(ObjectBase*, int32_t) {
        ++chosen;
        return 0;
    }
    OwnEventReceiver events;
};

// The shown chooser form (a top-level window with the current-colour label), or none.
plat::Window shownChooser() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const plat::Window handle = plat::Window::fromNative(w);
        if (w->isVisible() && handle.findChild(Chooser::CurrentColourId).exists()) return handle;
    }
    return {};
}

struct ComboChooserFixture : ::testing::Test {
    plat::FakeOutsideWorld world;
    plat::VirtualClock clock;
    plat::Window form;
    rg_KorvaneZuGeKuang1 combo;
    ColourEvents events;
    // What the chooser showed in its decimal field when it opened.
    WideText openedDecimal;

    void SetUp() override {
        form = plat::Window::createForm(400, 300, nullptr);
        form.moveSize(30, 30, plat::KeepSize, plat::KeepSize);
        ASSERT_TRUE(ShowActive(form));
        ASSERT_TRUE(combo.Create(form, 10, 10, 200, 28, 7));
        combo.ColourChosen.bind(&ColourEvents::colourChosen, events.events.get(&events));
        combo.ColourList = 1;
        combo.SetItemsText(u"自定义|-2\r\n红|255\r\n绿|65280");
    }
    void TearDown() override {
        combo.Destroy();
        form.destroy();
    }
    QWidget* surface() { return widgetOf(combo.visibleSurface().window()); }
    void click(int x, int y) {
        world.cursor = combo.visibleSurface().window().toScreen({x, y});
        sendMove(surface(), QPoint(x, y));
        QTest::mouseClick(surface(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    }
    // Opens the list and chooses item 0; `act` runs on the chooser's form inside its wait.
    void chooseCustomColour(std::function<void(const plat::Window&)> act) {
        std::function<void(int)> whenShown = [&, act](int polls) {
            const plat::Window chooser = shownChooser();
            if (chooser.exists() && QApplication::activeWindow() == widgetOf(chooser)) {
                const auto* edit = qobject_cast<QLineEdit*>(
                    widgetOf(chooser.findChild(Chooser::DecimalFieldId))->focusProxy());
                openedDecimal = edit ? WideText(edit->text().toStdU16String()) : WideText();
                act(chooser);
            } else if (polls < 3000) {
                QTimer::singleShot(polls < 200 ? 0 : 5, [&whenShown, polls] { whenShown(polls + 1); });
            } else {
                ADD_FAILURE() << "no active chooser appeared";
                if (chooser.exists()) form.bringToFront();
            }
        };
        QTimer::singleShot(0, [&whenShown] { whenShown(0); });
        click(combo.ButtonLeft() + 2, combo.FaceHeight / 2);
        ASSERT_EQ(combo.ListOpen, 1);
        const int rowZero = combo.FaceHeight + combo.PaddingPixels() / 2 + combo.RowHeight() / 2;
        click(20, rowZero);
        EXPECT_FALSE(shownChooser().exists());
    }
};

void typeDecimalAndEnter(const plat::Window& chooser, const QString& digits) {
    auto* edit = qobject_cast<QLineEdit*>(widgetOf(chooser.findChild(Chooser::DecimalFieldId))->focusProxy());
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, digits);
    QTest::keyClick(edit, Qt::Key_Return);
}

}  // namespace

// Item 0 opens the chooser next to the combo box with GetColour. Cancelling (another window
// activated) reselects the item whose value is the old custom colour, or item 0, and fires nothing;
// a chosen colour selects its item, or item 0, and fires ColourChosen once.
TEST_F(ComboChooserFixture, CustomColourThroughTheChooser) {
    struct Case {
        const char* name;
        int32_t before;
        QString typed;  // empty: cancel
        const char16_t* openedDecimal;
        int selected;
        int32_t colour;
        int events;
    };
    const Case cases[] = {
        {"cancel at a listed colour", 65280, "", u"65280", 2, 65280, 0},
        {"cancel at a custom colour", 0x123456, "", u"5649426", 0, 0x123456, 0},
        {"choose a listed colour", 65280, "16711680", u"65280", 1, 255, 1},
        {"choose a new colour", 255, "1193046", u"16711680", 0, 0x563412, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        combo.SetColour(c.before);
        events.chosen = 0;
        chooseCustomColour([&](const plat::Window& chooser) {
            if (c.typed.isEmpty())
                form.bringToFront();
            else
                typeDecimalAndEnter(chooser, c.typed);
        });
        EXPECT_EQ(openedDecimal, c.openedDecimal);
        EXPECT_EQ(combo.GetSelectedIndex(), c.selected);
        EXPECT_EQ(combo.GetColour(), c.colour);
        EXPECT_EQ(events.chosen, c.events);
        EXPECT_EQ(combo.ListOpen, 0);
    }
}

// The chooser opens beside the combo box's window (still as tall as its open list): below it here,
// at its left edge as far as the screen allows.
TEST_F(ComboChooserFixture, ChooserOpensNextToTheComboBox) {
    combo.SetColour(255);
    plat::Rect placed, box;
    chooseCustomColour([&](const plat::Window& chooser) {
        placed = chooser.windowRect();
        box = combo.window().windowRect();
        form.bringToFront();
    });
    EXPECT_EQ(placed.top, box.bottom);
    EXPECT_EQ(placed.left, std::min(box.left, plat::ScreenRect(form).right - placed.width()));
}
