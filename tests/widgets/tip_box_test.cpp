#include "widgets/tip_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/fake/fake_outside_world.h"
#include "platform/forms.h"
#include "platform/timer.h"
#include "support/time_factor.h"
#include "util/containers.h"
#include "util/system_hooks.h"
#include "util/text_helpers.h"
#include "widgets/font_description.h"
#include "widgets/text_measure.h"
#include "widgets/window_helpers.h"

namespace {

// Answers StayOpenQuery and notes when it was asked.
class TipOwner : public Generated<TipOwner> {
public:
    QUORELLA_OBJECT(TipOwner)
    ~TipOwner() override { events.detach(); }
    plat::VirtualClock* time = nullptr;
    int32_t answer = 1;
    std::vector<int64_t> askedAt;
    int32_t stayOpen(ObjectBase*, int32_t) {
        askedAt.push_back(time->now());
        return answer;
    }
    OwnEventReceiver events;
};

struct TipFixture : ::testing::Test {
    plat::VirtualClock time;
    plat::FakeOutsideWorld world;
    plat::Window form;
    rg_KorvaneDiShiKuang box;
    TipOwner owner;

    void SetUp() override {
        form = plat::Window::createForm(800, 600, nullptr);
        form.show(true);
        owner.time = &time;
        box.StayOpenQuery.bind(&TipOwner::stayOpen, owner.events.get(&owner));
    }
    void TearDown() override { form.destroy(); }
    bool shown() { return box.window().exists() && box.window().isVisible(); }
    plat::Rect boxRect() {
        const plat::Point p = box.window().posInParent();
        const plat::Rect r = box.window().windowRect();
        return {p.x, p.y, p.x + r.width(), p.y + r.height()};
    }
    static WideText repeated(const WideText& unit, int count) {
        WideText t;
        for (int i = 0; i < count; ++i) t += unit;
        return t;
    }
};

}  // namespace

// 40 characters on two lines (42 with the line break) keep the box 130 ms each: the first
// question comes at 5,460 ms, then one every 1,000 ms while the owner answers 1; a 0 hides it.
TEST_F(TipFixture, ReadingTimeThenStayOpenQuestions) {
    const WideText text = repeated(u"字", 20) + u"\r\n" + repeated(u"文", 20);
    const int64_t start = time.now();
    box.ShowAt(form, text, u"标题", 10, 10);
    EXPECT_TRUE(shown());
    EXPECT_EQ(box.closeTimer().interval(), 5460);
    EXPECT_EQ(box.mouseTimer().interval(), 500);
    time.advance(5459);
    EXPECT_TRUE(owner.askedAt.empty());
    time.advance(1);
    time.advance(2000);
    EXPECT_EQ(owner.askedAt, (std::vector<int64_t>{start + 5460, start + 6460, start + 7460}));
    EXPECT_TRUE(shown());
    owner.answer = 0;
    time.advance(1000);
    EXPECT_FALSE(shown());
    EXPECT_EQ(box.closeTimer().interval(), 0);
    // The mouse timer runs on until its own rule stops it.
    EXPECT_EQ(box.mouseTimer().interval(), 50);
}

// The mouse timer looks first after 500 ms, then every 50 ms; a left press anywhere hides the box.
TEST_F(TipFixture, LeftPressHidesAfterTheFirstHalfSecond) {
    box.ShowAt(form, u"一行字", u"", 10, 10);
    world.keysDown.insert(plat::vk::LeftButton);
    time.advance(499);
    EXPECT_TRUE(shown());
    time.advance(1);
    EXPECT_FALSE(shown());
    EXPECT_EQ(box.mouseTimer().interval(), 0);

    world.keysDown.clear();
    box.ShowAt(form, u"一行字", u"", 10, 10);
    time.advance(500);
    EXPECT_TRUE(shown());
    EXPECT_EQ(box.mouseTimer().interval(), 50);
    time.advance(20);
    world.keysDown.insert(plat::vk::LeftButton);
    time.advance(30);
    EXPECT_FALSE(shown());
}

// An empty text shows no lines and starts no close timer; an empty title shows "信息".
TEST_F(TipFixture, EmptyTextAndTitle) {
    box.ShowAt(form, u"", u"", 10, 10);
    EXPECT_TRUE(shown());
    EXPECT_EQ(box.closeTimer().interval(), 0);
    EXPECT_EQ(box.shownText(), WideText());
    EXPECT_EQ(box.title.GetText(), WideText(u"信息"));
    time.advance(5000);
    EXPECT_TRUE(shown());
    EXPECT_TRUE(owner.askedAt.empty());
    box.ShowAt(form, u"x", u"另一个标题", 10, 10);
    EXPECT_EQ(box.title.GetText(), WideText(u"另一个标题"));
}

// The window: child 65535 of the form holding the title (101), the text (102) and the two timers
// (103, 104), in the box's colours; a second form takes the same window over.
TEST_F(TipFixture, WindowsAndReparenting) {
    box.ShowAt(form, u"第一行\r\n第二行", u"标题", 10, 10);
    QApplication::processEvents();
    const plat::Window w = box.window();
    EXPECT_EQ(w.id(), 65535);
    EXPECT_EQ(w.parent(), form);
    EXPECT_EQ(w.findChild(101), box.title.window());
    EXPECT_EQ(w.findChild(102), box.textSurface().window());
    EXPECT_TRUE(w.findChild(103).exists());
    EXPECT_TRUE(w.findChild(104).exists());
    const plat::Bitmap picture = w.capture();
    EXPECT_EQ(picture.colourAt(3, picture.height() - 3), 0xEAFFEAu);
    const plat::Point textAt = box.textSurface().window().posInParent();
    EXPECT_EQ(box.textSurface().capture().colourAt(2, 2), 0xFFFFFFu);
    EXPECT_EQ(picture.colourAt(textAt.x + 1, textAt.y + 1) != 0xFFFFFFu, true);  // the thin border
    EXPECT_EQ(box.shownText(), WideText(u"第一行\r\n第二行"));

    plat::Window other = plat::Window::createForm(600, 400, nullptr);
    other.show(true);
    box.ShowAt(other, u"别处", u"", 5, 5);
    EXPECT_EQ(box.window(), w);
    EXPECT_EQ(w.parent(), other);
    EXPECT_EQ(box.parent.window, other);
    other.destroy();
}

// At the mouse: 10 pixels right of (below) it when the box fits, otherwise to the left with its
// right edge at the mouse, unless the left overflow is at least the right one; then pushed inside.
// Negative coordinates place the far edge.
TEST_F(TipFixture, Placement) {
    const plat::Rect formRect = form.windowRect();
    const WideText text = u"放在鼠标旁边的提示";
    box.ShowAt(form, text, u"", 0, 0);
    const int width = boxRect().width();
    const int height = boxRect().height();
    ASSERT_LT(width, 400);

    world.cursor = {formRect.left + 100, formRect.top + 50};
    box.ShowAt(form, text, u"", rg_KorvaneDiShiKuang::AtMouse, rg_KorvaneDiShiKuang::AtMouse);
    EXPECT_EQ(boxRect(), (plat::Rect{110, 60, 110 + width, 60 + height}));

    world.cursor = {formRect.left + 750, formRect.top + 590};
    box.ShowAt(form, text, u"", rg_KorvaneDiShiKuang::AtMouse, rg_KorvaneDiShiKuang::AtMouse);
    EXPECT_EQ(boxRect(), (plat::Rect{750 - width, 590 - height, 750, 590}));

    box.ShowAt(form, text, u"", -700, -500);
    EXPECT_EQ(boxRect(), (plat::Rect{700 - width, 500 - height, 700, 500}));
    box.ShowAt(form, text, u"", 790, 595);
    EXPECT_EQ(boxRect(), (plat::Rect{800 - width, 600 - height, 800, 600}));

    // A parent as narrow as the box plus a little: left overflow not smaller than right -> right.
    plat::Window narrow = plat::Window::createForm(width + 20, 300, nullptr);
    narrow.show(true);
    const plat::Rect narrowRect = narrow.windowRect();
    world.cursor = {narrowRect.left + 15, narrowRect.top + 10};
    box.ShowAt(narrow, text, u"", rg_KorvaneDiShiKuang::AtMouse, 10);
    EXPECT_EQ(boxRect().left, 20);  // 15 + 10, then pushed back inside the 20-pixel room
    narrow.destroy();
}

// Above a control: left-aligned with it, the bottom 2 pixels above its top; with no room above,
// at the form's top.
TEST_F(TipFixture, AboveAControl) {
    plat::Window low = plat::Window::createChild(plat::WindowKind::Label, form, 120, 300, 80, 24, 7,
                                                 plat::style::Visible, nullptr);
    plat::Window high = plat::Window::createChild(plat::WindowKind::Label, form, 40, 5, 80, 24, 8,
                                                  plat::style::Visible, nullptr);
    box.ShowAboveControl(form, u"按钮的说明\r\n第二行", u"按钮", low);
    EXPECT_EQ(boxRect().left, 120);
    EXPECT_EQ(boxRect().bottom, 298);
    box.ShowAboveControl(form, u"按钮的说明\r\n第二行", u"按钮", high);
    EXPECT_EQ(boxRect().left, 40);
    EXPECT_EQ(boxRect().top, 0);
}

// The wrap width is trunc(max width x factor) while the box fits its parent with it: a display line
// ends one character past it (or exactly at it), so each line but the last reaches the wrap width
// and fits without its last character. In a narrower parent the lines are as long as the box can
// be inside it, within a character or two.
TEST_F(TipFixture, WrapWidth) {
    struct Case {
        double factor;
        int parentWidth;
        int wrapWidth;  // 0: as wide as the parent allows
    };
    const Case cases[] = {
        {1.5, 1200, 0}, {1.0, 600, 0}, {1.0, 1200, 1000}, {1.5, 1400, 0}, {1.5, 1700, 1500}};
    const WideText text = repeated(u"宽ab", 120);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.factor) + " in " + std::to_string(c.parentWidth));
        plat::SetDpiScaleForTesting(c.factor);
        plat::Window parent = plat::Window::createForm(c.parentWidth, 400, nullptr);
        parent.show(true);
        box.ShowAt(parent, text, u"", 0, 0);
        TextArray lines;
        SplitText(box.shownText(), lines, u"\r\n");
        ASSERT_GE(lines.count(), 2);
        WideText font = DefaultFontDescription;
        int reached = 0;  // the widest line without its last character
        int least = INT32_MAX;
        for (int i = 0; i + 1 < lines.count(); ++i) {
            const WideText& line = lines[i];
            least = std::min(least, MeasureTextWidth(box.textSurface(), line, font));
            reached =
                std::max(reached, MeasureTextWidth(box.textSurface(), line.substr(0, line.size() - 1), font));
        }
        const int boxWidth = boxRect().width();
        EXPECT_LE(boxWidth, c.parentWidth);
        if (c.wrapWidth > 0) {
            EXPECT_GE(least, c.wrapWidth);
            EXPECT_LE(reached, c.wrapWidth);
        } else {
            // One wrap width for every line, and no more than two characters short of the parent.
            EXPECT_LE(reached, least);
            const int character = MeasureTextWidth(box.textSurface(), u"宽", font);
            EXPECT_GE(boxWidth, c.parentWidth - 2 * character);
        }
        EXPECT_EQ(JoinTexts(lines, u"", true), text);
        parent.destroy();
    }
    plat::SetDpiScaleForTesting(1.0);
}

// At factor 2 a long result in a form as wide as a 1920 work area, and in forms that reach past
// the screen's edges: the box lies inside the form and inside the work area, its lines wrapped to
// fit; lines below the room are left out and the last one shown ends in "……".
TEST_F(TipFixture, StaysInsideTheWorkArea) {
    plat::SetDpiScaleForTesting(2.0);
    // Widths measured at another factor would be half as wide.
    GlobalTextMeasureCache() = TextMeasureCache{};
    // Made at the factor, as the main window makes its box.
    rg_KorvaneDiShiKuang box;
    const plat::Rect area = plat::WorkArea();
    ASSERT_GT(area.width(), 1000);
    const WideText text = repeated(u"润色后的长句子，含有English words与数字123。", 100);
    struct Case {
        const char* where;
        int x, y, width, height;
    };
    // Client rectangles on the screen.
    const Case cases[] = {
        {"a form fitted to a 1920 x 1200 work area", area.left + 4, area.top + 28, 1912, 1168},
        {"past the left edge", area.left - 700, area.top + 100, 1500, 900},
        {"past the right edge", area.right - 800, area.top + 100, 1500, 900},
        {"past the top and bottom", area.left + 100, area.top - 300, 1200, area.height() + 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        plat::Window parent = plat::Window::createForm(c.width, c.height, nullptr);
        parent.show(true);
        plat::MoveFormClientTo(parent, c.x, c.y);
        ProcessPendingMessages();
        const plat::Rect client = GetWindowRectangle(parent, 0, 0);
        ASSERT_EQ(client.left, c.x);
        plat::Window low =
            plat::Window::createChild(plat::WindowKind::Label, parent, c.width / 2, c.height - 200, 80, 24, 7,
                                      plat::style::Visible, nullptr);
        for (int way = 0; way < 3; ++way) {
            if (way == 0) box.ShowAt(parent, text, u"润色结果", 0, 0);
            if (way == 1) box.ShowAt(parent, text, u"润色结果", -c.width, -c.height);
            if (way == 2) box.ShowAboveControl(parent, text, u"润色结果", low);
            const plat::Rect r = GetWindowRectangle(box.window(), 1, 0);
            EXPECT_TRUE(r.left >= client.left && r.top >= client.top && r.right <= client.right &&
                        r.bottom <= client.bottom)
                << way << ": " << r.left << "," << r.top << " " << r.width() << "x" << r.height();
            EXPECT_TRUE(r.left >= area.left && r.top >= area.top && r.right <= area.right &&
                        r.bottom <= area.bottom)
                << way << ": " << r.left << "," << r.top << " " << r.width() << "x" << r.height();
            // Wrapped to the room, not cut at its right edge: the text surface holds the widest line.
            TextArray lines;
            SplitText(box.shownText(), lines, u"\r\n");
            ASSERT_GE(lines.count(), 2);
            WideText font = DefaultFontDescription;
            for (const WideText& line : lines)
                EXPECT_LE(MeasureTextWidth(box.textSurface(), line, font),
                          box.textSurface().window().clientRect().width());
            WideText shown = JoinTexts(lines, u"", true);
            if (shown.endsWith(u"……")) shown.erase(shown.size() - 2);
            EXPECT_TRUE(text.startsWith(shown)) << way;
        }
        // The room of a form as tall as a work area of 1200 holds part of the text.
        EXPECT_TRUE(box.shownText().endsWith(u"……"));
        low.destroy();
        parent.destroy();
    }
    plat::SetDpiScaleForTesting(1.0);
    GlobalTextMeasureCache() = TextMeasureCache{};
}

// WrapFirstPiece: a text that fits is taken whole; otherwise the shortest prefix wider than the
// width, unless the halving meets a prefix exactly as wide; a single character is taken whole.
TEST_F(TipFixture, WrapFirstPiece) {
    box.ShowAt(form, u"x", u"", 0, 0);
    WideText font = DefaultFontDescription;
    const int unit = MeasureTextWidth(box.textSurface(), u"aaaaaaaaaa", font) / 10;
    ASSERT_GT(unit, 0);
    struct Case {
        const char16_t* text;
        int width;
        const char16_t* piece;
    };
    const int exact = MeasureTextWidth(box.textSurface(), u"aaaa", font);
    const Case cases[] = {
        {u"aaaaaaaaaa", 10 * unit, u"aaaaaaaaaa"},
        {u"aaaaaaaaaa", exact, u"aaaa"},
        {u"aaaaaaaaaa", exact + 1, u"aaaaa"},
        {u"a", 0, u"a"},
    };
    for (const auto& c : cases) {
        WideText line = c.text;
        const WideText piece = box.WrapFirstPiece(line, c.width);
        EXPECT_EQ(piece, WideText(c.piece)) << c.width;
        EXPECT_EQ(piece + line, WideText(c.text));
    }
}

// A click on the text or on the title hides the box.
TEST_F(TipFixture, ClickHides) {
    box.ShowAt(form, u"点我关闭", u"标题", 100, 100);
    QApplication::processEvents();
    QWindow* window = static_cast<QWidget*>(form.nativeWidget())->windowHandle();
    const plat::Point textAt = box.textSurface().window().posInParent();
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(100 + textAt.x + 10, 100 + textAt.y + 10));
    EXPECT_FALSE(shown());
    box.ShowAt(form, u"点我关闭", u"标题", 100, 100);
    const plat::Point titleAt = box.title.window().posInParent();
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(100 + titleAt.x + 10, 100 + titleAt.y + 5));
    EXPECT_FALSE(shown());
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(100 + titleAt.x + 10, 100 + titleAt.y + 5));
}

// The box outlives the form it was shown in: the next show makes a new window in the new parent,
// and the old form's end leaves no timer behind.
TEST_F(TipFixture, OutlivesItsForm) {
    plat::Window other = plat::Window::createForm(600, 400, nullptr);
    other.show(true);
    box.ShowAt(other, u"一会儿就关", u"", 5, 5);
    other.destroy();
    EXPECT_FALSE(box.window().exists());
    time.advance(10000);
    EXPECT_TRUE(owner.askedAt.empty());
    box.ShowAt(form, u"再来一次", u"标题", 5, 5);
    EXPECT_TRUE(shown());
    EXPECT_EQ(box.window().parent(), form);
    EXPECT_EQ(box.title.GetText(), WideText(u"标题"));
    time.advance(130 * 4);
    EXPECT_EQ(owner.askedAt.size(), 1u);
}

namespace {

// Runs xdotool and gives what it printed.
std::string Xdotool(const std::string& arguments) {
    std::string out;
    if (FILE* pipe = ::popen(("xdotool " + arguments + " 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        ::pclose(pipe);
    }
    return out;
}

bool PumpUntilHidden(rg_KorvaneDiShiKuang& box, int deadlineMs) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < test_support::ScaledMs(deadlineMs)) {
        QTest::qWait(10);
        if (!box.window().isVisible()) return true;
    }
    return false;
}

}  // namespace

// On a real X server: a press outside the program is never seen by the mouse timer, yet the box
// goes at once, long before its reading time (13 s here) is over, when the pointer leaves the
// program's windows, and also when the program loses the activation with the pointer still on it.
// Moving between the program's own windows keeps the box. Run by widgets_tip_box_under_xvfb.
TEST(TipBoxUnderX, LosingThePointerOrTheActivationHidesTheBoxAtOnce) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs a real X server";
    if (std::system("command -v xdotool > /dev/null") != 0) GTEST_SKIP() << "needs xdotool";
    constexpr int DeadlineMs = 3000;
    WideText text;
    for (int i = 0; i < 100; ++i) text += u"字";
    plat::Window form = plat::Window::createForm(500, 400, nullptr);
    plat::Window other = plat::Window::createForm(200, 200, nullptr);
    QWidget* formWidget = static_cast<QWidget*>(form.nativeWidget());
    QWidget* otherWidget = static_cast<QWidget*>(other.nativeWidget());
    formWidget->move(0, 0);
    otherWidget->move(600, 0);
    form.show(true);
    other.show(true);
    const int shownWithinMs = static_cast<int>(test_support::ScaledMs(5000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(formWidget, shownWithinMs));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(otherWidget, shownWithinMs));
    // The pointer to a point of the screen; into one of the program's windows (`into`), until the
    // program has seen it arrive there.
    const auto pointTo = [shownWithinMs](int x, int y, QWidget* into = nullptr) {
        Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y));
        if (into) {
            EXPECT_TRUE(QTest::qWaitFor([into] { return into->underMouse(); }, shownWithinMs));
        }
    };
    const QPoint inForm = formWidget->mapToGlobal(QPoint(250, 350));
    const QPoint inOther = otherWidget->mapToGlobal(QPoint(100, 100));
    const QPoint outside(1000, 700);

    rg_KorvaneDiShiKuang box;
    // The pointer goes to another window of the program: the box stays; then out and a press there.
    pointTo(inForm.x(), inForm.y(), formWidget);
    box.ShowAt(form, text, u"标题", 10, 10);
    ASSERT_TRUE(box.window().isVisible());
    ASSERT_GE(box.closeTimer().interval(), 10000);
    pointTo(inOther.x(), inOther.y(), otherWidget);
    // The move was seen; then a span (scaled) in which a box that the move closes would go.
    QTest::qWait(static_cast<int>(test_support::ScaledMs(300)));
    EXPECT_TRUE(box.window().isVisible()) << "closed on a move between the program's windows";
    pointTo(outside.x(), outside.y());
    Xdotool("click 1");
    EXPECT_TRUE(PumpUntilHidden(box, DeadlineMs)) << "still shown after the pointer left the program";

    // The pointer stays on the form; the X focus goes to the screen's root window.
    const std::string location = Xdotool("getmouselocation --shell");
    const size_t at = location.find("WINDOW=");
    ASSERT_NE(at, std::string::npos) << location;
    const std::string root = location.substr(at + 7, location.find('\n', at) - at - 7);
    pointTo(inForm.x(), inForm.y(), formWidget);
    formWidget->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(formWidget, shownWithinMs));
    box.ShowAt(form, text, u"标题", 10, 10);
    ASSERT_TRUE(box.window().isVisible());
    Xdotool("windowfocus --sync " + root);
    EXPECT_TRUE(PumpUntilHidden(box, DeadlineMs)) << "still shown after the program lost the activation";

    box.Destroy();
    other.destroy();
    form.destroy();
}
