#include "widgets/button.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <regex>

#include "platform/application.h"
#include "platform/fake/fake_outside_world.h"
#include "platform/input_events.h"
#include "platform/timer.h"
#include "support/native_input.h"
#include "util/object_stream.h"
#include "widgets/text_measure.h"
#include "widgets/window_helpers.h"

namespace {

using test_support::sendMove;
using test_support::ShowActive;
using test_support::widgetOf;

// Writes the button's events as short lines.
class EventLog : public Generated<EventLog> {
public:
    QUORELLA_OBJECT(EventLog)
    std::vector<std::string> lines;
    int32_t clickingResult = 0;
    OwnEventReceiver events;

    int32_t clicked(ObjectBase*, int32_t) { return note("clicked"); }
    int32_t doubleClicked(ObjectBase*, int32_t) { return note("double"); }
    int32_t rightClicked(ObjectBase*, int32_t) { return note("right"); }
    int32_t clicking(ObjectBase*, int32_t) {
        note("clicking");
        return clickingResult;
    }
    int32_t hovered(ObjectBase*, int32_t) { return note("hovered"); }
    int32_t left(ObjectBase*, int32_t) { return note("left"); }
    int32_t moved(ObjectBase*, int32_t, int32_t x, int32_t y, int32_t) {
        return note("moved " + std::to_string(x) + "," + std::to_string(y));
    }
    int32_t keyDown(ObjectBase*, int32_t, int32_t key, int32_t flags) {
        return note("key " + std::to_string(key) + " " + std::to_string(flags));
    }

    void bindAll(rg_KorvaneAnNiu1& b, bool withMoves = false) {
        EventReceiver* r = events.get(this);
        b.BindClicked(&EventLog::clicked, r);
        b.DoubleClicked.bind(&EventLog::doubleClicked, r);
        b.BindRightClicked(&EventLog::rightClicked, r);
        b.Clicking.bind(&EventLog::clicking, r);
        b.BindHovered(&EventLog::hovered, r);
        b.BindMouseLeft(&EventLog::left, r);
        if (withMoves) b.BindMouseMoved(&EventLog::moved, r);
        b.KeyDown.bind(&EventLog::keyDown, r);
    }

private:
    int32_t note(const std::string& line) {
        lines.push_back(line);
        return 0;
    }
};

// Advances the virtual clock when the second press of a double click arrives.
class ClockAtDoubleClick : public QObject {
public:
    ClockAtDoubleClick(plat::VirtualClock& clock, int64_t ms) : clock_(clock), ms_(ms) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick) clock_.advance(ms_);
        return false;
    }

private:
    plat::VirtualClock& clock_;
    int64_t ms_;
};

// A shown 102 x 30 button on an active form, with a fake cursor and a virtual clock.
struct ButtonFixture : ::testing::Test {
    plat::FakeOutsideWorld world;
    plat::VirtualClock clock;
    plat::Window form;
    EventLog log;
    rg_KorvaneAnNiu1 button;

    void SetUp() override {
        form = plat::Window::createForm(300, 200, nullptr);
        ASSERT_TRUE(ShowActive(form));
        ASSERT_TRUE(button.Create(form, 10, 10, 102, 30, 5));
        log.bindAll(button);
    }
    void TearDown() override {
        button.Destroy();
        form.destroy();
    }
    QWidget* surface() { return widgetOf(button.surface().window()); }
    // Moves the fake cursor with the pointer, as the real one would go.
    void moveTo(int x, int y) {
        world.cursor = button.surface().window().toScreen({x, y});
        sendMove(surface(), QPoint(x, y));
    }
    plat::ColourRef pixel(int x, int y) { return button.surface().capture().colourAt(x, y); }
};

}  // namespace

// Clicked fires on the press, once; the release only ends the pressed look. Every press toggles
// the hidden checked flag.
TEST_F(ButtonFixture, ClickFiresClickedOnceOnThePress) {
    QTest::mousePress(surface(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"clicking", "clicked"}));
    EXPECT_EQ(button.visualState, StatePressed);
    EXPECT_EQ(button.checked, 1);
    QTest::mouseRelease(surface(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"clicking", "clicked"}));
    EXPECT_EQ(button.visualState, StateHover);
    // Without check mode the flag does not show: pressed colours only while pressed.
    EXPECT_EQ(pixel(50, 3), 0xFBF1E5u);
}

// Clicking answering 1 cancels: no Clicked, the flag restored, normal until the release.
TEST_F(ButtonFixture, ClickingCanCancelThePress) {
    log.clickingResult = 1;
    QTest::mousePress(surface(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"clicking"}));
    EXPECT_EQ(button.checked, 0);
    EXPECT_EQ(button.visualState, StateNormal);
    QTest::mouseRelease(surface(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(button.visualState, StateHover);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"clicking"}));
}

// A double click with focus clicks again on its second release, but only while that release comes
// within 500 ms of the first press.
TEST_F(ButtonFixture, DoubleClickClicksAgainWithinHalfASecond) {
    struct Case {
        int64_t secondPressAfterMs;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {0, {"clicked", "double", "clicked"}},
        {499, {"clicked", "double", "clicked"}},
        {500, {"clicked", "double"}},
    };
    button.Clicking.unbind();
    button.Hovered.unbind();
    for (const Case& c : cases) {
        log.lines.clear();
        ClockAtDoubleClick filter(clock, c.secondPressAfterMs);
        surface()->installEventFilter(&filter);
        // Through the form's window, so that Qt itself turns the second press into a double click.
        QTest::mouseDClick(widgetOf(form)->windowHandle(), Qt::LeftButton, {}, QPoint(15, 15));
        surface()->removeEventFilter(&filter);
        EXPECT_TRUE(button.surface().window().hasFocus());
        EXPECT_EQ(log.lines, c.expected) << c.secondPressAfterMs;
        clock.advance(1000);
    }
}

// A right click shows the pressed look while down and fires only RightClicked.
TEST_F(ButtonFixture, RightClickFiresOnlyRightClicked) {
    QTest::mousePress(surface(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(button.visualState, StatePressed);
    EXPECT_EQ(pixel(50, 3), 0xFBF1E5u);
    EXPECT_TRUE(log.lines.empty());
    QTest::mouseRelease(surface(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"right"}));
    EXPECT_EQ(button.checked, 0);
}

// With a hover delay of 200 ms, Hovered needs a move notice at an unchanged position more than
// 200 ms after the measurement started; a pointer that keeps moving never hovers.
TEST_F(ButtonFixture, DelayedHoverNeedsARestingPointer) {
    struct Case {
        const char* name;
        int64_t secondMoveAfterMs;  // -1: no second move, the clock only runs on by 200 ms
        int hovered;
    };
    const Case cases[] = {{"after 201 ms", 201, 1}, {"after 200 ms", 200, 0}, {"no second move", -1, 0}};
    for (const Case& c : cases) {
        rg_KorvaneAnNiu1 b;
        b.hoverDelay = 200;
        ASSERT_TRUE(b.Create(form, 10, 60, 102, 30, 6));
        EventLog events;
        events.bindAll(b);
        QWidget* w = widgetOf(b.surface().window());
        const auto move = [&](int x, int y) {
            world.cursor = b.surface().window().toScreen({x, y});
            sendMove(w, QPoint(x, y));
        };
        move(2, 2);  // entering
        EXPECT_EQ(b.visualState, StateHover);
        move(10, 10);
        if (c.secondMoveAfterMs >= 0) {
            clock.advance(c.secondMoveAfterMs);
            move(10, 10);
        } else {
            clock.advance(200);
        }
        EXPECT_EQ(std::count(events.lines.begin(), events.lines.end(), "hovered"), c.hovered) << c.name;
        b.Destroy();
        clock.advance(100);
    }

    // Moving on every 50 ms for a second: never.
    button.hoverDelay = 200;
    for (int i = 0; i < 20; ++i) {
        moveTo(2 + i, 5);
        clock.advance(50);
    }
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "hovered"), 0);
}

// A pointer resting on the button brings the platform's move notices, so the delayed Hovered
// fires without another move; the first leave poll that finds the cursor outside ends the hover.
TEST_F(ButtonFixture, RestingPointerHoversAndThePollNoticesTheLeave) {
    button.hoverDelay = 200;
    moveTo(2, 2);
    moveTo(20, 10);
    clock.advance(150);
    EXPECT_TRUE(log.lines.empty());
    clock.advance(200);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"hovered"}));
    clock.advance(500);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"hovered"}));
    EXPECT_EQ(button.visualState, StateHover);

    world.cursor = button.surface().window().toScreen({20, 45});
    clock.advance(50);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"hovered", "left"}));
    EXPECT_EQ(button.visualState, StateNormal);
    EXPECT_EQ(button.mouseInside, 0);
    EXPECT_EQ(button.timer().interval(), 0);
}

// A disabled button ignores the mouse entirely and keeps its look, but a key still reaches KeyDown.
TEST_F(ButtonFixture, DisabledButtonFiresOnlyKeyDown) {
    log.bindAll(button, true);
    button.visualState = StateDisabled;
    button.Redraw();
    moveTo(5, 5);
    QTest::mouseClick(surface(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(surface(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(button.visualState, StateDisabled);
    EXPECT_EQ(button.checked, 0);
    button.surface().window().setFocus();
    QTest::keyClick(surface(), Qt::Key_A, Qt::ShiftModifier);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"key 16 32768", "key 65 32768"}));
}

// The progress bar covers x = 1 .. 1 + trunc(progress x (width - 2) / 100) - 1 inside the border.
TEST_F(ButtonFixture, ProgressFillsItsShareInsideTheBorder) {
    button.progressColour = 0x00FF00;
    button.progress = 50;
    button.Redraw();
    EXPECT_EQ(pixel(0, 15), 0xC0C0C0u);
    EXPECT_EQ(pixel(1, 15), 0x00FF00u);
    EXPECT_EQ(pixel(50, 15), 0x00FF00u);
    EXPECT_EQ(pixel(51, 15), 0xECECECu);
    EXPECT_EQ(pixel(50, 0), 0xC0C0C0u);
}

namespace {

struct TextDraw {
    int x, y;
    std::string text;
};

std::vector<TextDraw> textsOf(const std::vector<std::string>& recording) {
    std::vector<TextDraw> out;
    static const std::regex pattern(R"re(^textOut (-?\d+),(-?\d+) "([\s\S]*)" pen=)re");
    for (const std::string& line : recording) {
        std::smatch m;
        if (std::regex_search(line, m, pattern)) out.push_back({std::stoi(m[1]), std::stoi(m[2]), m[3]});
    }
    return out;
}

}  // namespace

// Lines joined by CR LF are drawn one below the other, the narrower centred within the wider; a
// lone LF sets multiLine but the text stays one line.
TEST_F(ButtonFixture, MultiLineTextCentresEachLine) {
    button.SetText(u"ab\r\nc");
    EXPECT_EQ(button.multiLine, 1);
    button.face().setRecording(true);
    button.Redraw();
    std::vector<TextDraw> texts = textsOf(button.face().recording());
    ASSERT_EQ(texts.size(), 2u);
    const int wide = button.face().textExtent(u"ab").width;
    const int narrow = button.face().textExtent(u"c").width;
    EXPECT_EQ(texts[0].text, "ab");
    EXPECT_EQ(texts[1].text, "c");
    EXPECT_EQ(texts[1].x, texts[0].x + (wide - narrow) / 2);
    EXPECT_EQ(texts[0].x, (102 - wide) / 2);
    EXPECT_EQ(texts[1].y, texts[0].y + button.face().textExtent(u"ab").height + 1);

    button.SetText(u"ab\nc");
    EXPECT_EQ(button.multiLine, 1);
    button.face().setRecording(true);
    button.Redraw();
    texts = textsOf(button.face().recording());
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "ab\nc");
    button.face().setRecording(false);
}

// The layout of icon and text: centred as one block with the icon gap between them; a button
// without text and icon draws only background and border.
TEST_F(ButtonFixture, IconAndTextShareTheCentre) {
    button.face().setRecording(true);
    button.Redraw();
    for (const std::string& line : button.face().recording())
        EXPECT_TRUE(line.rfind("clear", 0) == 0 || line.rfind("rectangle 0,0,102,30", 0) == 0) << line;

    button.SetText(u"打开");
    button.SetIconSize(16);
    button.SetIconResource(509);
    button.face().setRecording(true);
    button.Redraw();
    const std::vector<std::string>& recording = button.face().recording();
    const auto icon = std::find_if(recording.begin(), recording.end(),
                                   [](const std::string& l) { return l.rfind("drawBitmap", 0) == 0; });
    ASSERT_NE(icon, recording.end());
    const int textWidth = button.face().textExtent(u"打开").width;
    const int x = (102 - 5 - textWidth - 16) / 2;
    EXPECT_EQ(icon->substr(0, icon->find(" key")), "drawBitmap " + std::to_string(x) + ",7,16,16");
    const std::vector<TextDraw> texts = textsOf(recording);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].x, x + 16 + 5);
    button.face().setRecording(false);
}

// A missing hover icon is derived from the normal icon: brightness first, else rotation, the 3x3
// median (pixels compared as COLORREF, blue the most significant) or the 3x3 mean; the outermost
// pixels keep their values.
TEST(HoverIcon, DerivedByBrightnessRotationMedianOrMean) {
    plat::Bitmap normal(3, 3, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            normal.setPixel(x, y, 0xFF000000u | static_cast<uint32_t>((y * 3 + x) * 0x10));
    normal.setPixel(1, 1, 0xFF0000F0u);
    normal.setPixel(2, 2, 0xFFFF0000u);  // all red: the smallest as COLORREF, the largest as ARGB
    struct Case {
        int32_t brightness, derivation;
        uint32_t centre, corner;
    };
    const Case cases[] = {
        {0x20, 4, 0xFF2020FFu, 0xFF202020u},  // each channel limited to 255
        {0, 4, 0xFF000030u, 0xFF000000u},     // sorted: 0, red, 10, 20, 30, ...
        {0, 5, 0xFF1C0045u, 0xFF000000u},     // blue 624 / 9, red 255 / 9
    };
    for (const Case& c : cases) {
        const plat::Bitmap hover = DeriveHoverIcon(normal, c.brightness, c.derivation);
        EXPECT_EQ(hover.pixel(1, 1), c.centre) << c.brightness << " " << c.derivation;
        EXPECT_EQ(hover.pixel(0, 0), c.corner) << c.brightness << " " << c.derivation;
        EXPECT_EQ(hover.pixel(2, 2), c.brightness ? 0xFFFF2020u : 0xFFFF0000u);
    }
    EXPECT_EQ(DeriveHoverIcon(normal, 0, 1).pixel(2, 0), normal.pixel(0, 0));
    EXPECT_TRUE(DeriveHoverIcon(normal, 0, 0).empty());
    EXPECT_EQ(DeriveHoverIcon(normal, 300, 0).pixel(0, 0), 0xFFFFFFFFu);
}

// A hover icon once derived stays, also when another normal icon is set later.
TEST_F(ButtonFixture, HoverIconIsDerivedOnce) {
    button.hoverDerivation = 2;
    button.SetIconSize(16);
    button.SetIconResource(509);
    const plat::Bitmap first = button.stateBitmaps.normal;
    button.visualState = StateHover;
    button.Redraw();
    ASSERT_FALSE(button.stateBitmaps.hover.empty());
    const plat::Bitmap derived = button.stateBitmaps.hover;
    button.SetIconResource(510);
    button.Redraw();
    StateBitmaps kept;
    kept.hover = derived;
    StateBitmaps now;
    now.hover = button.stateBitmaps.hover;
    EXPECT_TRUE(kept.equals(now));
    EXPECT_EQ(derived.pixel(0, 0), first.rotated(180).pixel(0, 0));
}

// Load and save follow the member table's order (the frame's state seventh, the parent colour
// 38th); the windows, the text, the tags and the bindings are not streamed.
TEST(ButtonObject, StreamsMembersInTableOrder) {
    rg_KorvaneAnNiu1 b;
    b.notFocusable = 1;
    b.checkMode = 1;
    b.progressColour = 0x123456;
    b.visualState = StatePressed;
    b.tip = u"提示";
    b.parentColour = 0x00AA00;
    b.stateBitmaps.normal = plat::Bitmap(2, 2, 0x0000FF);
    b.SetText(u"文字");
    ObjectStream out;
    b.save(out);
    ObjectStream in(out.bytes());
    EXPECT_EQ(in.readInt32(), 1);
    EXPECT_EQ(in.readInt32(), 1);
    EXPECT_EQ(in.readInt32(), 0x123456);
    EXPECT_EQ(in.readInt32(), StatePressed);
    EXPECT_EQ(in.readText(), WideText(u"提示"));

    rg_KorvaneAnNiu1 loaded;
    ObjectStream again(out.bytes());
    loaded.load(again);
    EXPECT_TRUE(again.ok());
    EXPECT_EQ(again.readPosition(), static_cast<int>(out.bytes().size()));
    EXPECT_TRUE(loaded.equals(b));
    EXPECT_EQ(loaded.parentColour, 0x00AA00);
    EXPECT_EQ(loaded.stateBitmaps.normal.colourAt(1, 1), 0x0000FFu);
    EXPECT_TRUE(loaded.GetText().isEmpty());

    rg_KorvaneAnNiu1 copy;
    copy.CopyFrom(b);
    EXPECT_EQ(copy.GetText(), WideText(u"文字"));
    EXPECT_TRUE(copy.equals(b));
    copy.resetToDefault();
    EXPECT_TRUE(copy.equals(rg_KorvaneAnNiu1{}));
}

// Setters before creation only store; the created notice applies the font, measures the line
// height and gives the surface its tab stop; the tip is registered while the window exists.
TEST(ButtonObject, OperationsBeforeAndAfterCreation) {
    plat::Window form = plat::Window::createForm(300, 200, nullptr);
    rg_KorvaneAnNiu1 b;
    b.SetFont(u"微软雅黑, 20, 1, 0, 0, 0, 0");
    b.SetTip(u"先存");
    EXPECT_EQ(b.lineHeight, 0);
    ASSERT_TRUE(b.Create(form, 0, 0, 100, 40, 3));
    EXPECT_EQ(b.lineHeight, b.face().textExtent(TextMeasureSample).height);
    EXPECT_GT(b.lineHeight, 25);
    QWidget* surface = widgetOf(b.surface().window());
    EXPECT_EQ(surface->focusPolicy(), Qt::TabFocus);
    EXPECT_TRUE(surface->toolTip().isEmpty());
    b.SetTip(u"提示");
    EXPECT_EQ(surface->toolTip(), QString::fromUtf8("提示"));
    EXPECT_EQ(b.GetTip(), WideText(u"提示"));
    b.DisableTabStop();
    EXPECT_EQ(surface->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(b.notFocusable, 1);
    b.SetText(u"确定");
    EXPECT_EQ(b.face().window().text(), WideText(u"确定"));
    form.destroy();
}
