#include "widgets/colour_chooser.h"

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

#include "platform/application.h"
#include "platform/fake/fake_outside_world.h"
#include "platform/timer.h"
#include "platform/window_tree.h"
#include "support/native_input.h"
#include "util/object_stream.h"
#include "widgets/colour_helpers.h"
#include "widgets/spectrum_cache.h"

namespace {

using test_support::sendMove;
using test_support::widgetOf;

using Chooser = rg_KorvaneYanSeXuanZeChuangKouLei;
constexpr plat::ColourRef ButtonFaceColour = 0xF0F0F0;
const WideText UnpinnedStatus = u"当前颜色 (右击下面色格可钉住数值不动)";
const WideText PinnedStatus = u"当前颜色 (已钉.同色右击解钉.不同色右击再钉)";

// Runs `action` from inside Open's wait once `ready` holds (polled from the message loop); gives
// up after many polls by closing the chooser, so that a broken test cannot hang.
void queueWhen(Chooser& chooser, std::function<bool()> ready, std::function<void()> action, int polls = 0) {
    QTimer::singleShot(polls < 200 ? 0 : 5, [&chooser, ready, action, polls] {
        if (ready()) {
            action();
        } else if (polls > 2000) {
            ADD_FAILURE() << "the chooser never became ready";
            chooser.form().destroy();
        } else {
            queueWhen(chooser, ready, action, polls + 1);
        }
    });
}

struct ChooserFixture : ::testing::Test {
    plat::FakeOutsideWorld world;
    plat::VirtualClock clock;
    plat::Window anchor;
    Chooser chooser;

    void SetUp() override {
        SpectrumBitmapCache().clear();
        anchor = plat::Window::createForm(120, 40, nullptr);
        anchor.moveSize(20, 20, plat::KeepSize, plat::KeepSize);
        anchor.show(true);
    }
    void TearDown() override {
        chooser.Destroy();
        anchor.destroy();
        SpectrumBitmapCache().clear();
    }

    void show(int32_t colour) {
        chooser.ShowNextTo(anchor, colour);
        ASSERT_TRUE(chooser.form().exists());
        QApplication::processEvents();
    }
    WideText text(int id) { return chooser.field(id)->text(); }
    QLineEdit* lineEdit(int id) {
        return qobject_cast<QLineEdit*>(widgetOf(chooser.field(id)->window())->focusProxy());
    }
    void type(int id, const QString& keys) {
        QLineEdit* edit = lineEdit(id);
        edit->selectAll();
        QTest::keyClicks(edit, keys);
    }
    QWidget* grid() { return widgetOf(chooser.gridSurface().window()); }
    QWidget* label(int id) { return widgetOf(chooser.label(id)); }
    QPoint centreOf(int row, int column) {
        const plat::Rect r = chooser.CellRect(row, column);
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void hover(int row, int column) { sendMove(grid(), centreOf(row, column)); }
    void rightClickGrid(int row, int column) {
        QTest::mouseClick(grid(), Qt::RightButton, {}, centreOf(row, column));
    }
    // The fields' texts in the order decimal, hexadecimal, red, green, blue, hue, saturation, luminance.
    std::vector<WideText> allFields() {
        std::vector<WideText> out;
        for (const int id : {Chooser::DecimalFieldId, Chooser::HexFieldId, Chooser::RedFieldId,
                             Chooser::GreenFieldId, Chooser::BlueFieldId, Chooser::HueFieldId,
                             Chooser::SaturationFieldId, Chooser::LuminanceFieldId})
            out.push_back(text(id));
        return out;
    }
    // What every field shows for a colour with the given triple.
    static std::vector<WideText> fieldsFor(int32_t colour, const IntArray& t) {
        const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
        return {WideText::number(r * 65536 + g * 256 + b),
                FormatHtmlColour(colour),
                WideText::number(r),
                WideText::number(g),
                WideText::number(b),
                WideText::number(t[0]),
                WideText::number(t[1]),
                WideText::number(t[2])};
    }
    static std::vector<WideText> fieldsFor(int32_t colour) { return fieldsFor(colour, ColourToHsl(colour)); }
    static std::vector<WideText> fieldsForCell(int row, int column, int32_t saturation = 240) {
        const IntArray t = Chooser::CellTriple(row, column, saturation);
        return fieldsFor(HslToColour(t[0], t[1], t[2]), t);
    }
    plat::ColourRef gridPixel(QPoint p) { return chooser.gridSurface().capture().colourAt(p.x(), p.y()); }
    int recordedRectangles() {
        const auto& lines = chooser.gridBackSurface().recording();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.rfind("rectangle ", 0) == 0;
        }));
    }
};

}  // namespace

// The form, its 18 children at their ids and places, their texts, tooltips and the captions' hand
// cursor; the layout widens the grid, the label and the slider to the form and outlines the third
// surface.
TEST_F(ChooserFixture, BuildsTheFormAndLaysItOut) {
    show(-1);
    const plat::Window& form = chooser.form();
    EXPECT_EQ(form.clientRect(), (plat::Rect{0, 0, 797, 490}));
    EXPECT_TRUE(form.isVisible());
    std::vector<int> ids;
    for (const plat::Window& child : form.children()) ids.push_back(child.id());
    std::vector<int> expected(18);
    for (int i = 0; i < 18; ++i) expected[i] = 101 + i;
    EXPECT_EQ(ids, expected);

    struct Child {
        int id;
        plat::Rect rect;  // left, top, right, bottom in the form
        const char16_t* text;
        const char16_t* tip;
        bool hand;
    };
    const Child children[] = {
        {115, {6, 5, 76, 31}, u"16进制：", u"点击粘贴16进制颜色值，右击则复制。", true},
        {103, {73, 5, 163, 31}, nullptr, u"颜色的十六进制。手动输入后回车即可完成设置", false},
        {106, {186, 5, 237, 31}, u"RGB：", u"点击粘贴 RGB(128,128,128)，右击则复制。", true},
        {101, {234, 5, 266, 31}, nullptr, u"R，红色分量，值范围 0-255。手动输入后回车即可完成设置", false},
        {108, {286, 5, 318, 31}, nullptr, u"G，绿色分量，值范围 0-255。手动输入后回车即可完成设置", false},
        {107, {337, 5, 369, 31}, nullptr, u"B，蓝色分量，值范围 0-255。手动输入后回车即可完成设置", false},
        {105, {6, 37, 76, 63}, u"10进制：", u"点击粘贴10进制颜色值，右击则复制。", true},
        {104, {73, 37, 163, 63}, nullptr, u"颜色的十进制。手动输入后回车即可完成设置", false},
        {114, {186, 37, 237, 63}, u"ESL：", u"点击粘贴ESL (128,240,120)，右击则复制。", true},
        {110, {234, 37, 266, 63}, nullptr, u"E，色调，值范围 0-240。手动输入后回车即可完成设置", false},
        {112, {286, 37, 318, 63}, nullptr, u"S，饱和度，值范围 0-240。手动输入后回车即可完成设置", false},
        {111, {337, 37, 369, 63}, nullptr, u"L，亮度，值范围 0-240。手动输入后回车即可完成设置", false},
        // Widened by the layout: 6 + 785 - 3 / 2 - 407.
        {113, {407, 37, 790, 63}, nullptr, u"点击完成设置", false},
        {116, {407, 8, 790, 27}, nullptr, nullptr, false},
        {109, {6, 68, 791, 484}, nullptr, nullptr, false},
        {102, {205, 147, 990, 563}, nullptr, nullptr, false},
        {118, {0, 0, 797, 490}, nullptr, nullptr, false},
    };
    for (const Child& c : children) {
        SCOPED_TRACE(c.id);
        const plat::Window w = form.findChild(c.id);
        ASSERT_TRUE(w.exists());
        const plat::Point at = w.posInParent();
        const plat::Rect outer = w.windowRect();
        EXPECT_EQ((plat::Rect{at.x, at.y, at.x + outer.width(), at.y + outer.height()}), c.rect);
        if (c.text) {
            EXPECT_EQ(w.text(), WideText(c.text));
        }
        if (c.tip) {
            EXPECT_EQ(widgetOf(w)->toolTip().toStdU16String(), std::u16string(c.tip));
        }
        EXPECT_EQ(widgetOf(w)->cursor().shape() == Qt::PointingHandCursor, c.hand);
    }
    EXPECT_EQ(chooser.label(Chooser::CurrentColourId).text(), UnpinnedStatus);
    EXPECT_TRUE(chooser.label(Chooser::CurrentColourId).styleBits() & plat::style::ThinBorder);
    EXPECT_FALSE(chooser.gridBackSurface().window().isVisible());
    EXPECT_FALSE(chooser.thirdSurface().window().isVisible());
    EXPECT_EQ(chooser.cellGap, 3);
    EXPECT_EQ(chooser.saturationSlider.Step, 10);
    EXPECT_EQ(chooser.saturationSlider.Maximum, 241);
    EXPECT_EQ(chooser.saturationSlider.Position, 1);
    EXPECT_EQ(chooser.saturation, 240);
    EXPECT_EQ(chooser.thirdSurface().capture().colourAt(0, 0), 0xFF8800u);
    EXPECT_EQ(chooser.thirdSurface().capture().colourAt(796, 489), 0xFF8800u);
    EXPECT_EQ(chooser.thirdSurface().capture().colourAt(400, 200), ButtonFaceColour);
}

// The captions reach 3 pixels under the fields beside them: the fields lie above them, so each
// field shows its whole border, the left edge included, at every factor.
TEST_F(ChooserFixture, FieldsShowTheirWholeBorderOverTheCaptions) {
    for (const double factor : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(factor);
        plat::SetDpiScaleForTesting(factor);
        Chooser scaled;
        scaled.ShowNextTo(anchor, 0x336699);
        ASSERT_TRUE(scaled.form().exists());
        QApplication::processEvents();
        const plat::Bitmap shown = scaled.form().capture();
        for (const int id :
             {Chooser::HexFieldId, Chooser::DecimalFieldId, Chooser::RedFieldId, Chooser::HueFieldId}) {
            SCOPED_TRACE(id);
            const plat::Window field = scaled.form().findChild(id);
            const plat::Point at = field.posInParent();
            const int middle = at.y + field.windowRect().height() / 2;
            // The left border's column is drawn darker than the caption's button face beside it.
            const plat::ColourRef border = shown.colourAt(at.x, middle);
            EXPECT_LT(plat::RedOf(border) + plat::GreenOf(border) + plat::BlueOf(border), 3 * 0xC0)
                << std::hex << border;
            EXPECT_EQ(shown.colourAt(at.x - 1, middle), ButtonFaceColour);
        }
        scaled.Destroy();
    }
    plat::SetDpiScaleForTesting(1.0);
}

// The grid: 30 x 30 cells at the gap formula; row 0 runs from black through the hues' light
// colours, the last row is a grey scale, the gaps show the button face.
TEST_F(ChooserFixture, DrawsTheGridByTheFormula) {
    show(-1);
    // 785 x 416: cells 23.17 x 10.87 pixels with a gap of 3.
    EXPECT_EQ(chooser.CellRect(0, 0), (plat::Rect{1, 1, 24, 11}));
    EXPECT_EQ(chooser.CellRect(1, 1), (plat::Rect{27, 14, 50, 24}));
    EXPECT_EQ(chooser.CellRect(29, 29), (plat::Rect{759, 403, 782, 413}));
    struct Cell {
        int row, column;
        int hue, luminance;
    };
    const Cell cells[] = {{0, 0, 0, 0},     {0, 29, 0, 240},   {10, 5, 82, 124},
                          {29, 29, 240, 0}, {29, 0, 240, 240}, {15, 20, 124, 191}};
    for (const Cell& c : cells) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        const IntArray t = Chooser::CellTriple(c.row, c.column, 240);
        EXPECT_EQ(t, (IntArray{c.hue, 240, c.luminance}));
        EXPECT_EQ(gridPixel(centreOf(c.row, c.column)),
                  static_cast<plat::ColourRef>(HslToColour(c.hue, 240, c.luminance)));
        const plat::Rect r = chooser.CellRect(c.row, c.column);
        EXPECT_EQ(gridPixel(QPoint(r.left, r.top)), 0x999999u);
    }
    for (int column = 0; column < 30; ++column) {
        const plat::ColourRef c = gridPixel(centreOf(29, column));
        EXPECT_TRUE(plat::RedOf(c) == plat::GreenOf(c) && plat::GreenOf(c) == plat::BlueOf(c)) << column;
    }
    EXPECT_EQ(gridPixel(QPoint(25, 5)), ButtonFaceColour);
}

// Opening shows the colour in every notation; -1 is white. The label takes the colour as its
// background.
TEST_F(ChooserFixture, ShowsTheOpeningColourEverywhere) {
    struct Case {
        int32_t colour;
        std::vector<WideText> fields;
        plat::ColourRef labelBack;
    };
    const Case cases[] = {
        {-1, {u"16777215", u"#FFFFFF", u"255", u"255", u"255", u"0", u"0", u"240"}, 0xFFFFFF},
        {0x0000FF, {u"16711680", u"#FF0000", u"255", u"0", u"0", u"0", u"240", u"120"}, 0x0000FF},
        {0x804020, fieldsFor(0x804020), 0x804020},
        {Chooser::ButtonFace,
         {u"15790320", u"#F0F0F0", u"240", u"240", u"240", u"0", u"0", u"225"},
         0xF0F0F0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        show(c.colour);
        EXPECT_EQ(allFields(), c.fields);
        const plat::Bitmap label = chooser.label(Chooser::CurrentColourId).capture();
        EXPECT_EQ(label.colourAt(label.width() - 3, label.height() - 3), c.labelBack);
        EXPECT_EQ(label.colourAt(0, 0), 0u);  // the thin border
    }
}

// A double click on the decimal or hexadecimal field copies the colour as a COLORREF number and
// says so; other fields copy nothing.
TEST_F(ChooserFixture, DoubleClickCopiesTheColourConstant) {
    show(0x0000FF);
    struct Case {
        int id;
        const char16_t* copied;
    };
    for (const Case& c : {Case{Chooser::DecimalFieldId, u"255"}, Case{Chooser::HexFieldId, u"0x0000FF"},
                          Case{Chooser::RedFieldId, u"unchanged"}}) {
        SCOPED_TRACE(c.id);
        world.clipboard = u"unchanged";
        QTest::mouseDClick(lineEdit(c.id), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(world.clipboard, c.copied);
        if (c.id != Chooser::RedFieldId) {
            EXPECT_EQ(chooser.label(Chooser::CurrentColourId).text(),
                      WideText(u"已复制为颜色值：") + c.copied);
        }
        clock.advance(1000);
    }
    EXPECT_EQ(chooser.label(Chooser::CurrentColourId).text(), UnpinnedStatus);
}

// Typing in one notation rewrites the others and leaves the typed text alone; red, green and blue
// keep their low 8 bits (300 counts as 44), the component fields take digits only.
TEST_F(ChooserFixture, TypingRewritesTheOtherNotations) {
    struct Case {
        int32_t opening;
        int field;
        QString keys;
        const char16_t* typed;
        int32_t colour;
    };
    const Case cases[] = {
        {-1, Chooser::RedFieldId, "300", u"300", 0xFFFF2C},
        {-1, Chooser::GreenFieldId, "1a2", u"12", 0xFF0CFF},
        {-1, Chooser::DecimalFieldId, "255", u"255", 0xFF0000},
        {-1, Chooser::HexFieldId, "#00ff80", u"#00ff80", 0x80FF00},
        {0x0000FF, Chooser::HueFieldId, "80", u"80", HslToColour(80, 240, 120)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.toStdString());
        show(c.opening);
        type(c.field, c.keys);
        std::vector<WideText> expected = fieldsFor(c.colour);
        if (c.field == Chooser::HueFieldId) {
            expected[5] = u"80", expected[6] = u"240", expected[7] = u"120";
        }
        switch (c.field) {
            case Chooser::RedFieldId:
                expected[2] = c.typed;
                break;
            case Chooser::GreenFieldId:
                expected[3] = c.typed;
                break;
            case Chooser::DecimalFieldId:
                expected[0] = c.typed;
                break;
            case Chooser::HexFieldId:
                expected[1] = c.typed;
                break;
            default:
                break;
        }
        EXPECT_EQ(allFields(), expected);
    }
    // The checks of the issue in plain numbers.
    show(-1);
    type(Chooser::RedFieldId, "300");
    EXPECT_EQ(text(Chooser::RedFieldId), u"300");
    EXPECT_EQ(text(Chooser::HexFieldId), u"#2CFFFF");
    EXPECT_EQ(text(Chooser::DecimalFieldId), u"2949119");
}

// Pressing a caption pastes: RGB and ESL take three numbers from "(...)" or from the whole text,
// otherwise a notice for 1,000 ms and no field changes; the decimal and hexadecimal captions put
// the text into their field unchanged.
TEST_F(ChooserFixture, PastesThroughTheCaptions) {
    struct Case {
        int caption;
        const char16_t* clipboard;
        std::vector<WideText> fields;  // empty: unchanged, with the notice
        const char16_t* notice;
    };
    const std::vector<WideText> white = fieldsFor(0xFFFFFF);
    const Case cases[] = {
        {Chooser::RgbCaptionId, u"RGB (10, 20, 30)", fieldsFor(0x1E140A), nullptr},
        {Chooser::RgbCaptionId, u"10,20,30", fieldsFor(0x1E140A), nullptr},
        {Chooser::RgbCaptionId, u"10,20", {}, u"你粘贴的RGB不合规，格式为 RGB (128,128,128)"},
        {Chooser::RgbCaptionId, u"RGB (1,2,3,4)", {}, u"你粘贴的RGB不合规，格式为 RGB (128,128,128)"},
        {Chooser::EslCaptionId, u"ESL (80,240,120)", {}, nullptr},
        {Chooser::EslCaptionId, u"hello", {}, u"你粘贴的ESL不合规，格式为 ESL (128,240,120)"},
        {Chooser::DecimalCaptionId, u"255", fieldsFor(0xFF0000), nullptr},
        {Chooser::HexCaptionId, u"#102030", fieldsFor(0x302010), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(QString::fromStdU16String(c.clipboard).toStdString()));
        show(-1);
        world.clipboard = c.clipboard;
        QTest::mouseClick(label(c.caption), Qt::LeftButton, {}, QPoint(5, 5));
        std::vector<WideText> expected = c.fields;
        if (c.caption == Chooser::EslCaptionId && !c.notice) {
            expected = fieldsFor(HslToColour(80, 240, 120), IntArray{80, 240, 120});
        } else if (expected.empty()) {
            expected = white;
        }
        EXPECT_EQ(allFields(), expected);
        const plat::Window current = chooser.label(Chooser::CurrentColourId);
        EXPECT_EQ(current.text(), c.notice ? WideText(c.notice) : UnpinnedStatus);
        clock.advance(999);
        EXPECT_EQ(current.text(), c.notice ? WideText(c.notice) : UnpinnedStatus);
        clock.advance(1);
        EXPECT_EQ(current.text(), UnpinnedStatus);
    }
}

// A right release on a caption copies its notation and says "已复制"; the label's text comes back
// after 1,000 ms.
TEST_F(ChooserFixture, RightReleaseOnACaptionCopies) {
    show(0x804020);
    type(Chooser::RedFieldId, "300");  // copied as it stands
    const IntArray t = ColourToHsl(0x80402C);
    const WideText esl = u"ESL (" + WideText::number(t[0]) + u"," + WideText::number(t[1]) + u"," +
                         WideText::number(t[2]) + u")";
    struct Case {
        int caption;
        WideText copied;
    };
    for (const Case& c :
         {Case{Chooser::RgbCaptionId, u"RGB (300,64,128)"}, Case{Chooser::EslCaptionId, esl},
          Case{Chooser::HexCaptionId, u"#2C4080"}, Case{Chooser::DecimalCaptionId, u"2900096"}}) {
        SCOPED_TRACE(c.caption);
        world.clipboard.clear();
        QTest::mouseClick(label(c.caption), Qt::RightButton, {}, QPoint(5, 5));
        EXPECT_EQ(world.clipboard, c.copied);
        EXPECT_EQ(chooser.label(Chooser::CurrentColourId).text(), u"已复制");
        clock.advance(1000);
        EXPECT_EQ(chooser.label(Chooser::CurrentColourId).text(), UnpinnedStatus);
    }
}

// Hovering takes the cell's values over and draws it enlarged by half the gap; moving on draws
// the old cell plainly over the button face again.
TEST_F(ChooserFixture, HoverShowsAndEnlargesTheCell) {
    show(-1);
    chooser.gridBackSurface().setRecording(true);
    hover(4, 7);
    EXPECT_EQ(chooser.hoveredRow, 4);
    EXPECT_EQ(chooser.highlightedColumn, 7);
    EXPECT_EQ(allFields(), fieldsForCell(4, 7));
    EXPECT_EQ(recordedRectangles(), 1);
    const plat::Rect r = chooser.CellRect(4, 7);
    const IntArray t = Chooser::CellTriple(4, 7, 240);
    EXPECT_EQ(gridPixel(QPoint(r.left - 1, r.top - 1)), 0x999999u);  // the enlarged border
    EXPECT_EQ(gridPixel(QPoint(r.left, r.top)), static_cast<plat::ColourRef>(HslToColour(t[0], t[1], t[2])));

    hover(4, 8);
    EXPECT_EQ(allFields(), fieldsForCell(4, 8));
    // Cover, old cell, new cell.
    EXPECT_EQ(recordedRectangles(), 4);
    EXPECT_EQ(gridPixel(QPoint(r.left - 1, r.top - 1)), ButtonFaceColour);
    EXPECT_EQ(gridPixel(QPoint(r.left, r.top)), 0x999999u);

    // The same cell again draws nothing; a gap clears the highlight.
    hover(4, 8);
    EXPECT_EQ(recordedRectangles(), 4);
    const plat::Rect gap = chooser.CellRect(4, 9);
    sendMove(grid(), QPoint(gap.left - 1, gap.top + 2));
    EXPECT_EQ(chooser.hoveredRow, -1);
    EXPECT_EQ(chooser.highlightedRow, -1);
    EXPECT_EQ(recordedRectangles(), 6);
    EXPECT_EQ(allFields(), fieldsForCell(4, 8));
}

// Right release pins the hovered values; on another cell it moves the pin, on the same cell again
// it unpins and the fields follow the mouse. Ctrl held freezes the hovered cell.
TEST_F(ChooserFixture, PinsMovesThePinAndUnpins) {
    show(-1);
    const plat::Window current = chooser.label(Chooser::CurrentColourId);
    // Nothing highlighted: no pin, before any hover and after the mouse went to a gap.
    QTest::mouseClick(grid(), Qt::RightButton, {}, QPoint(0, 0));
    hover(3, 3);
    sendMove(grid(), QPoint(0, 0));
    QTest::mouseClick(grid(), Qt::RightButton, {}, QPoint(0, 0));
    EXPECT_EQ(chooser.pinned, 0);
    EXPECT_EQ(current.text(), UnpinnedStatus);
    hover(3, 3);
    rightClickGrid(3, 3);
    EXPECT_EQ(chooser.pinned, 1);
    EXPECT_EQ(current.text(), PinnedStatus);
    hover(10, 12);
    EXPECT_EQ(allFields(), fieldsForCell(3, 3));
    EXPECT_EQ(chooser.hoveredTriple, Chooser::CellTriple(10, 12, 240));
    rightClickGrid(10, 12);
    EXPECT_EQ(chooser.pinned, 1);
    EXPECT_EQ(allFields(), fieldsForCell(10, 12));
    hover(20, 1);
    EXPECT_EQ(allFields(), fieldsForCell(10, 12));
    hover(10, 12);
    rightClickGrid(10, 12);
    EXPECT_EQ(chooser.pinned, 0);
    EXPECT_EQ(current.text(), UnpinnedStatus);
    EXPECT_EQ(chooser.highlightedRow, 10);
    hover(20, 1);
    EXPECT_EQ(allFields(), fieldsForCell(20, 1));

    world.keysDown.insert(plat::vk::Control);
    hover(5, 5);
    EXPECT_EQ(chooser.hoveredRow, 20);
    EXPECT_EQ(chooser.hoveredColumn, 1);
    EXPECT_EQ(allFields(), fieldsForCell(20, 1));
    world.keysDown.clear();
    hover(5, 5);
    EXPECT_EQ(allFields(), fieldsForCell(5, 5));
}

// Open returns the chosen colour: a hovered cell's colour on a left release over the grid (also
// while pinned), the decimal field's colour on Enter in any field or a left release over the
// current-colour label, and -1 when another window takes the activation.
TEST_F(ChooserFixture, OpenReturnsTheChoice) {
    const auto shown = [this] { return chooser.form().exists() && chooser.form().isVisible(); };
    struct Case {
        const char* name;
        int32_t opening;
        std::function<void()> act;
        int32_t expected;
    };
    const IntArray cell = Chooser::CellTriple(12, 4, 240);
    const IntArray pinnedCell = Chooser::CellTriple(2, 2, 240);
    const Case cases[] = {
        {"cell", -1,
         [&] {
             hover(12, 4);
             QTest::mouseClick(grid(), Qt::LeftButton, {}, centreOf(12, 4));
         },
         HslToColour(cell[0], cell[1], cell[2])},
        {"pinned cell", -1,
         [&] {
             hover(7, 7);
             rightClickGrid(7, 7);
             hover(2, 2);
             QTest::mouseClick(grid(), Qt::LeftButton, {}, centreOf(2, 2));
         },
         HslToColour(pinnedCell[0], pinnedCell[1], pinnedCell[2])},
        {"enter", -1,
         [&] {
             type(Chooser::RedFieldId, "300");
             QTest::keyClick(lineEdit(Chooser::GreenFieldId), Qt::Key_Return);
         },
         0xFFFF2C},
        {"label", 0x123456,
         [&] { QTest::mouseClick(label(Chooser::CurrentColourId), Qt::LeftButton, {}, QPoint(5, 5)); },
         0x123456},
        {"deactivation", 0x123456,
         [&] {
             ASSERT_TRUE(QTest::qWaitForWindowActive(widgetOf(chooser.form()),
                                                     static_cast<int>(test_support::ScaledMs(5000))));
             anchor.bringToFront();
         },
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chooser fresh;
        chooser = fresh;
        queueWhen(chooser, shown, c.act);
        EXPECT_EQ(chooser.Open(anchor, c.opening), c.expected);
        EXPECT_FALSE(chooser.form().exists());
        EXPECT_EQ(chooser.chosenColour, c.expected);
    }
}

// The slider at 241 gives saturation 0: the grid turns grey, the label says " 饱和度0", the cache
// entry is replaced; destroying the window then removes it, so later openings never see grey.
TEST_F(ChooserFixture, SaturationSliderGreysTheGrid) {
    show(0x0000FF);
    const int32_t key = MakeLong(797, 490);
    ASSERT_EQ(SpectrumBitmapCache().count(key), 1u);
    chooser.saturationSlider.SetPosition(241);
    EXPECT_EQ(chooser.saturation, 0);
    EXPECT_EQ(chooser.label(Chooser::CurrentColourId).text(), UnpinnedStatus + u" 饱和度0");
    EXPECT_EQ(chooser.shownTriple, (IntArray{0, 0, 120}));
    EXPECT_EQ(text(Chooser::SaturationFieldId), u"0");
    for (const auto& [row, column] : {std::pair{0, 5}, {3, 20}, {14, 14}, {28, 1}}) {
        const plat::ColourRef c = gridPixel(centreOf(row, column));
        EXPECT_TRUE(plat::RedOf(c) == plat::GreenOf(c) && plat::GreenOf(c) == plat::BlueOf(c))
            << row << "," << column;
    }
    const plat::ColourRef cached =
        SpectrumBitmapCache().at(key).colourAt(centreOf(3, 20).x(), centreOf(3, 20).y());
    EXPECT_EQ(plat::RedOf(cached), plat::BlueOf(cached));

    chooser.saturationSlider.SetPosition(101);
    EXPECT_EQ(chooser.label(Chooser::CurrentColourId).text(), UnpinnedStatus + u" 饱和度140");
    chooser.Destroy();
    EXPECT_EQ(SpectrumBitmapCache().count(key), 0u);
}

// A second opening of the same size takes the grid from the cache and draws no cell; a grid
// stored while a cell was hovered shows no enlarged cell later.
TEST_F(ChooserFixture, SecondOpeningDrawsFromTheCache) {
    chooser.gridBackSurface().setRecording(true);
    show(-1);
    EXPECT_EQ(recordedRectangles(), 900);
    hover(6, 9);
    // Away and back to full saturation while the cell stays hovered: the grid is stored again.
    chooser.saturationSlider.SetPosition(11);
    chooser.saturationSlider.SetPosition(1);
    EXPECT_EQ(chooser.saturation, 240);
    chooser.Destroy();
    ASSERT_EQ(SpectrumBitmapCache().size(), 1u);

    Chooser second;
    second.gridBackSurface().setRecording(true);
    second.ShowNextTo(anchor, -1);
    const auto& lines = second.gridBackSurface().recording();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("rectangle ", 0) == 0; }),
              0);
    const plat::Rect r = second.CellRect(6, 9);
    const plat::Bitmap shown = second.gridSurface().capture();
    EXPECT_EQ(shown.colourAt(r.left - 1, r.top - 1), ButtonFaceColour);
    EXPECT_EQ(shown.colourAt(r.left, r.top), 0x999999u);
    const IntArray t = Chooser::CellTriple(6, 9, 240);
    EXPECT_EQ(shown.colourAt(r.left + 3, r.top + 3),
              static_cast<plat::ColourRef>(HslToColour(t[0], t[1], t[2])));
    second.Destroy();
}

// Placement by the free room around the anchor, inside the screen.
TEST_F(ChooserFixture, PlacesItselfByTheFreeRoom) {
    const plat::Rect screen = plat::ScreenRect(anchor);
    struct Case {
        const char* name;
        int x, y;
        bool above, leftOf;
    };
    const Case cases[] = {
        {"top left", screen.left + 5, screen.top + 5, false, false},
        {"bottom right", screen.right - 130, screen.bottom - 45, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        anchor.moveSize(c.x, c.y, plat::KeepSize, plat::KeepSize);
        QApplication::processEvents();
        show(-1);
        const plat::Rect a = anchor.windowRect();
        const plat::Rect w = chooser.form().windowRect();
        EXPECT_GE(w.left, screen.left);
        EXPECT_GE(w.top, screen.top);
        EXPECT_LE(w.right, screen.right);
        EXPECT_LE(w.bottom, screen.bottom);
        if (c.above) {
            EXPECT_EQ(w.bottom, a.top);
            // Its right edge goes to the anchor's right unless the screen ends first.
            EXPECT_EQ(w.right, std::max(a.right, screen.left + w.width()));
            EXPECT_LT(w.left, a.left);
        } else {
            EXPECT_EQ(w.top, a.bottom);
            EXPECT_EQ(w.left, std::min(a.left, screen.right - w.width()));
        }
    }
}

// Members stream in their order; a clone is equal, and a reopening resets the object.
TEST_F(ChooserFixture, StreamsAndResetsItsMembers) {
    show(-1);
    hover(3, 4);
    rightClickGrid(3, 4);
    ObjectStream out;
    chooser.save(out);
    Chooser loaded;
    ObjectStream in(out.bytes());
    loaded.load(in);
    EXPECT_EQ(loaded.pinned, 1);
    EXPECT_EQ(loaded.hoveredTriple, Chooser::CellTriple(3, 4, 240));
    EXPECT_EQ(loaded.saturationSlider.Maximum, 241);
    EXPECT_TRUE(chooser.clone()->equals(chooser));
    show(0x00FF00);
    EXPECT_EQ(chooser.pinned, 0);
    EXPECT_EQ(chooser.hoveredRow, -1);
    EXPECT_EQ(chooser.label(Chooser::CurrentColourId).text(), UnpinnedStatus);
}

// OpenColourChooser opens a chooser of its own and returns its result: a left release on its
// current-colour label chooses the opening colour; the chooser's windows are gone afterwards.
TEST_F(ChooserFixture, OpenColourChooserUsesAChooserOfItsOwn) {
    plat::Window form;
    std::function<void(int)> clickWhenShown = [&](int polls) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            const plat::Window handle = plat::Window::fromNative(w);
            if (w->isVisible() && handle.findChild(Chooser::CurrentColourId).exists()) form = handle;
        }
        if (form.exists()) {
            QTest::mouseClick(widgetOf(form.findChild(Chooser::CurrentColourId)), Qt::LeftButton, {},
                              QPoint(5, 5));
        } else if (polls < 2000) {
            QTimer::singleShot(polls < 200 ? 0 : 5, [&, polls] { clickWhenShown(polls + 1); });
        } else {
            ADD_FAILURE() << "no chooser appeared";
        }
    };
    QTimer::singleShot(0, [&] { clickWhenShown(0); });
    EXPECT_EQ(OpenColourChooser(anchor, 0x336699), 0x336699);
    EXPECT_FALSE(form.exists());
    EXPECT_FALSE(form == plat::Window{});
}
