#include "widgets/heading_label.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/bitmap.h"
#include "platform/font.h"
#include "util/text_codec.h"
#include "widgets/text_measure.h"
#include "widgets/window_helpers.h"

namespace {

constexpr plat::ColourRef Theme = 0xBC1D41;
constexpr plat::ColourRef White = 0xFFFFFF;
constexpr plat::ColourRef Guide = 0xC0C0C0;

class LabelOwner : public Generated<LabelOwner> {
public:
    QUORELLA_OBJECT(LabelOwner)
    ~LabelOwner() override { events.detach(); }
    std::vector<std::string> log;
    int32_t clicked(ObjectBase*, int32_t, int32_t x, int32_t y) {
        log.push_back("clicked " + std::to_string(x) + "," + std::to_string(y));
        return 0;
    }
    int32_t moved(ObjectBase*, int32_t, int32_t x, int32_t y, uint32_t flags) {
        log.push_back("moved " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(flags));
        return 0;
    }
    OwnEventReceiver events;
};

struct LabelFixture : ::testing::Test {
    plat::Window form;
    rg_KorvaneBiaoQian3 label;
    static constexpr int Width = 300;
    static constexpr int Height = 100;

    void SetUp() override {
        form = plat::Window::createForm(400, 200, nullptr);
        form.show(true);
        label.SetBackColour(static_cast<int32_t>(White));
        ASSERT_TRUE(label.Create(form, 10, 10, Width, Height, 50));
        QApplication::processEvents();
        ASSERT_EQ(label.ready, 1);
        label.textHeight = 20;
    }
    void TearDown() override { form.destroy(); }
    plat::Bitmap picture() {
        label.Redraw();
        return label.surface().capture();
    }
    // Whether any pixel of the area is in the colour.
    static bool anyPixel(const plat::Bitmap& p, int left, int top, int right, int bottom,
                         plat::ColourRef colour) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (p.colourAt(x, y) == colour) return true;
        return false;
    }
    static bool onlyColour(const plat::Bitmap& p, int left, int top, int right, int bottom,
                           plat::ColourRef colour) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (p.colourAt(x, y) != colour) return false;
        return true;
    }
};

}  // namespace

// Text height 20: the marker bar fills (0, 0)-(4, 24), the under line runs along y 24 over the
// whole width, and the text starts at (8, 2) in the theme colour.
TEST_F(LabelFixture, DrawsBarLineAndText) {
    label.SetText(u"标题");
    const plat::Bitmap p = picture();
    EXPECT_TRUE(onlyColour(p, 0, 0, 4, 24, Theme));
    EXPECT_TRUE(onlyColour(p, 4, 0, 8, 24, White));
    EXPECT_TRUE(onlyColour(p, 0, 24, Width, 25, Theme));
    EXPECT_TRUE(onlyColour(p, 0, 25, Width, Height, White));
    EXPECT_TRUE(onlyColour(p, 8, 0, 40, 2, White));
    EXPECT_TRUE(anyPixel(p, 8, 2, 40, 24, Theme));
    // No bar: the text moves to x 4.
    label.barWidth = -1;
    const plat::Bitmap bare = picture();
    EXPECT_TRUE(onlyColour(bare, 0, 0, 4, 24, White));
    EXPECT_TRUE(anyPixel(bare, 4, 2, 36, 24, Theme));
}

// Line modes: 0 under, 1 over, 2 both, -1 and other values none; the over line may end after the
// text (text width + 0.2 h + bar), the line leaving out its end pixel.
TEST_F(LabelFixture, LineModes) {
    label.SetText(u"标题文字");
    WideText font = label.fontDescription;
    const int textWidth = MeasureTextWidth(label.face(), label.text, font);
    struct Case {
        int32_t mode;
        int32_t overToText;
        bool under;
        int overEnd;  // 0: no over line
    };
    const Case cases[] = {
        {0, 0, true, 0},   {1, 0, false, Width}, {2, 0, true, Width}, {2, 1, true, textWidth + 8},
        {-1, 0, false, 0}, {7, 1, false, 0},
    };
    for (const auto& c : cases) {
        label.lineMode = c.mode;
        label.overLineToText = c.overToText;
        const plat::Bitmap p = picture();
        EXPECT_EQ(onlyColour(p, 0, 24, Width, 25, Theme), c.under) << c.mode;
        EXPECT_FALSE(anyPixel(p, 0, 25, Width, Height, Theme)) << c.mode;
        if (c.overEnd) {
            EXPECT_TRUE(onlyColour(p, 0, 0, c.overEnd, 1, Theme)) << c.mode;
            EXPECT_TRUE(onlyColour(p, c.overEnd, 0, Width, 1, White)) << c.mode;
        } else {
            EXPECT_TRUE(onlyColour(p, 4, 0, Width, 1, White)) << c.mode;
        }
    }
    label.HideLines();
    EXPECT_EQ(label.lineMode, -1);
}

// Guide mode 0 with bar width 5 and text height 20: a dotted line at x 2 from y 31 down; guide
// mode above 0: a solid line along the right edge from y 24; -2 takes the theme colour.
TEST_F(LabelFixture, GuideLines) {
    label.barWidth = 5;
    label.lineMode = -1;
    label.ShowGuideLine();
    const plat::Bitmap dotted = picture();
    EXPECT_EQ(dotted.colourAt(2, 30), White);
    EXPECT_EQ(dotted.colourAt(2, 31), Guide);
    EXPECT_TRUE(anyPixel(dotted, 2, 32, 3, Height, White));
    EXPECT_TRUE(anyPixel(dotted, 2, Height - 4, 3, Height, Guide));
    EXPECT_TRUE(onlyColour(dotted, 3, 31, Width, Height, White));

    label.guideMode = 1;
    label.guideColour = ColourDefault;
    const plat::Bitmap solid = picture();
    EXPECT_TRUE(onlyColour(solid, Width - 1, 24, Width, Height, Theme));
    EXPECT_TRUE(onlyColour(solid, 0, 30, Width - 1, Height, White));
}

// A text colour of ColourDefault follows the theme colour; any other stays.
TEST_F(LabelFixture, TextColourFollowsTheTheme) {
    label.SetText(u"标题");
    label.barWidth = -1;
    label.lineMode = -1;
    label.SetThemeColour(0x00AA00);
    EXPECT_TRUE(anyPixel(picture(), 4, 2, 40, 24, 0x00AA00));
    label.textColour = 0x0000CC;
    label.SetThemeColour(0xAA0000);
    const plat::Bitmap p = picture();
    EXPECT_TRUE(anyPixel(p, 4, 2, 40, 24, 0x0000CC));
    EXPECT_FALSE(anyPixel(p, 0, 0, Width, Height, 0xAA0000));
}

// With a window only the first line with content is kept, stripped; before it, the text as given.
TEST(HeadingLabel, SetTextKeepsTheFirstLineOnceCreated) {
    rg_KorvaneBiaoQian3 label;
    EXPECT_EQ(label.GetText(), WideText(u"Korvane标签"));
    label.SetText(u" \r\n<b>第一</b> 行 \r\n第二");
    EXPECT_EQ(label.GetText(), WideText(u" \r\n<b>第一</b> 行 \r\n第二"));
    plat::Window form = plat::Window::createForm(400, 200, nullptr);
    ASSERT_TRUE(label.Create(form, 0, 0, -1, -1, 3));
    EXPECT_EQ(label.window().clientRect().width(), 468);
    EXPECT_EQ(label.window().findChild(101), label.face().window());
    EXPECT_EQ(label.window().findChild(102), label.surface().window());
    EXPECT_FALSE(label.window().findChild(103).exists());
    EXPECT_GT(label.textHeight, 0);
    label.SetText(u" \r\n<b>第一</b> 行 \r\n第二");
    EXPECT_EQ(label.GetText(), WideText(u"第一 行"));
    form.destroy();
}

// A press on the label fires Clicked, a move MouseMoved, both in the surface's client pixels;
// a resize to zero width keeps the surfaces.
TEST_F(LabelFixture, MouseEventsAndZeroResize) {
    LabelOwner owner;
    label.BindClicked(&LabelOwner::clicked, owner.events.get(&owner));
    label.MouseMoved.bind(&LabelOwner::moved, owner.events.get(&owner));
    QWindow* window = static_cast<QWidget*>(form.nativeWidget())->windowHandle();
    QTest::mouseMove(window, QPoint(40, 30));
    QTest::mouseClick(window, Qt::LeftButton, Qt::ShiftModifier, QPoint(20, 15));
    EXPECT_EQ(owner.log, (std::vector<std::string>{"moved 30,20 0", "moved 10,5 32768", "clicked 10,5"}));
    label.window().moveSize(plat::KeepPosition, plat::KeepPosition, 0, 40);
    EXPECT_EQ(label.surface().size(), (plat::Size{Width, Height}));
    label.window().moveSize(plat::KeepPosition, plat::KeepPosition, Width, Height);
    label.BindClicked(static_cast<int32_t (*)(ObjectBase*, ObjectBase*, int32_t, int32_t, int32_t)>(nullptr),
                      nullptr);
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(22, 15));
    EXPECT_EQ(owner.log.back(), "moved 12,5 0");
}

// An owner placing many controls on a shown label (the window's layout does) costs one drawing of
// the label, made when it next paints, not one per move; that drawing sees the last placement.
TEST_F(LabelFixture, PlacingChildrenDrawsTheLabelOnceWhenItNextPaints) {
    (void)label.surface().capture();
    plat::Window child = plat::Window::createChild(plat::WindowKind::Container, label.window(), 0, 40, 20, 20,
                                                   165, plat::style::Visible, nullptr);
    label.face().setRecording(true);
    for (int x = 10; x <= 200; x += 10) child.moveSize(x, 40, plat::KeepSize, plat::KeepSize);
    child.moveSize(250, 0, plat::KeepSize, plat::KeepSize);
    int drawings = 0;
    for (const std::string& line : label.face().recording()) drawings += line.rfind("clear", 0) == 0 ? 1 : 0;
    EXPECT_EQ(drawings, 1);
    label.face().setRecording(false);
    child.destroy();
}

// A text longer than its room stops short of a button placed on the label's row and ends with "…",
// at factors 1 and 1.5; when the button moves or hides, the label draws again around it; a short
// text and a megabyte of title are drawn whole and cut.
TEST(HeadingLabelRoom, LongTextEndsBeforeTheButtonsOnIt) {
    for (const double factor : {1.0, 1.5}) {
        SCOPED_TRACE("factor " + std::to_string(factor));
        plat::SetDpiScaleForTesting(factor);
        ResetScaleByDpiForTesting();
        GlobalTextMeasureCache() = {};
        const int width = plat::DesignToPixels(400);
        const int height = plat::DesignToPixels(60);
        plat::Window form = plat::Window::createForm(width + 20, height + 20, nullptr);
        form.show(true);
        rg_KorvaneBiaoQian3 label;
        label.SetFont(u"微软雅黑, 11, 0, 0, 0, 0, 0");
        label.SetBackColour(static_cast<int32_t>(White));
        ASSERT_TRUE(label.Create(form, 10, 10, width, height, 50));
        QApplication::processEvents();
        const int fifth = static_cast<int>(0.2 * label.textHeight);
        const int row = label.textHeight + fifth;
        const int textLeft = 2 * fifth;
        plat::Window button = plat::Window::createChild(
            plat::WindowKind::Container, label.window(), plat::DesignToPixels(300), plat::DesignToPixels(8),
            plat::DesignToPixels(16), plat::DesignToPixels(19), 165, plat::style::Visible, nullptr);
        button.setBackgroundColour(0x00C000);

        // What the face shows in the text's row, left of x and from x on.
        const auto inkLeftOf = [&](int x) {
            const plat::Bitmap p = label.surface().capture();
            for (int y = 0; y < row; ++y)
                for (int i = textLeft; i < x; ++i)
                    if (p.colourAt(i, y) != White) return true;
            return false;
        };
        const auto inkFrom = [&](int x) {
            const plat::Bitmap p = label.surface().capture();
            for (int y = 0; y < row; ++y)
                for (int i = x; i < width; ++i)
                    if (p.colourAt(i, y) != White) return true;
            return false;
        };
        const auto drawnText = [&] {
            label.face().setRecording(true);
            label.Redraw();
            std::string text;
            for (const std::string& line : label.face().recording())
                if (line.rfind("textOut", 0) == 0) text = line.substr(line.find('"') + 1);
            label.face().setRecording(false);
            return FromUtf8(text.substr(0, text.rfind('"')));
        };

        WideText title = u"改变的标题：";
        for (int i = 0; i < 40; ++i) title += u"春天";
        title += u"(点击使用该标题)";
        label.SetText(title);
        int buttonLeft = plat::DesignToPixels(300);
        WideText shown = drawnText();
        EXPECT_TRUE(shown.endsWith(u"…")) << ToUtf8(shown);
        EXPECT_TRUE(shown.startsWith(u"改变的标题：春天"));
        EXPECT_LE(plat::TextExtent(label.face().font(), shown).width, buttonLeft - textLeft);
        EXPECT_FALSE(inkFrom(buttonLeft)) << "text under the button";
        EXPECT_TRUE(inkLeftOf(buttonLeft));

        // The owner moves the button after the label was drawn, then hides it.
        buttonLeft = plat::DesignToPixels(200);
        button.moveSize(buttonLeft, plat::KeepPosition, plat::KeepSize, plat::KeepSize);
        EXPECT_FALSE(inkFrom(buttonLeft)) << "text under the moved button";
        button.show(false);
        shown = drawnText();
        EXPECT_TRUE(shown.endsWith(u"…"));
        EXPECT_LE(plat::TextExtent(label.face().font(), shown).width, width - textLeft);
        EXPECT_TRUE(inkFrom(buttonLeft)) << "the room of the hidden button is used";

        // A button below the text's row leaves it alone; a short text is drawn whole.
        button.moveSize(plat::DesignToPixels(100), row + 2, plat::KeepSize, plat::KeepSize);
        button.show(true);
        label.SetText(u"创作主题");
        EXPECT_EQ(drawnText(), u"创作主题");

        WideText huge;
        huge.reserve(1 << 20);
        for (int i = 0; i < (1 << 19); ++i) huge += u"长题";
        label.SetText(huge);
        shown = drawnText();
        EXPECT_TRUE(shown.endsWith(u"…"));
        EXPECT_LT(shown.length(), 1000);

        label.Destroy();
        form.destroy();
    }
    plat::SetDpiScaleForTesting(0);
    ResetScaleByDpiForTesting();
    GlobalTextMeasureCache() = {};
}
