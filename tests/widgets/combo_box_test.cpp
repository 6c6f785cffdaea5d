#include "widgets/combo_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <functional>

#include "platform/application.h"
#include "platform/fake/fake_outside_world.h"
#include "platform/forms.h"
#include "platform/input_events.h"
#include "platform/open_list.h"
#include "platform/timer.h"
#include "platform/window_tree.h"
#include "support/native_input.h"
#include "util/object_stream.h"
#include "util/text_codec.h"
#include "widgets/font_description.h"
#include "widgets/text_measure.h"
#include "widgets/window_helpers.h"

namespace {

using test_support::sendMove;
using test_support::sendWheel;
using test_support::ShowActive;
using test_support::widgetOf;

// Writes the combo box's events as short lines.
class ComboLog : public Generated<ComboLog> {
public:
    QUORELLA_OBJECT(ComboLog)
    std::vector<std::string> lines;
    int32_t openingResult = 0;
    int32_t choosingResult = 0;
    int32_t changingResult = 0;
    bool rewriteLineBreaks = false;
    OwnEventReceiver events;

    int32_t selectionChanged(ObjectBase*, int32_t) { return note("changed"); }
    int32_t textChanged(ObjectBase*, int32_t) { return note("text"); }
    int32_t opening(ObjectBase*, int32_t) {
        note("opening");
        return openingResult;
    }
    int32_t closed(ObjectBase*, int32_t) { return note("closed"); }
    int32_t choosing(ObjectBase*, int32_t, int32_t row) {
        note("choosing " + std::to_string(row));
        return choosingResult;
    }
    int32_t chosen(ObjectBase*, int32_t) { return note("chosen"); }
    int32_t colourChosen(ObjectBase*, int32_t) { return note("colour"); }
    int32_t changing(ObjectBase*, int32_t, WideText& text) {
        note("changing " + ToUtf8(text));
        if (rewriteLineBreaks) text.replaceText(u"\\n", u"\r\n");
        return changingResult;
    }
    int32_t right(ObjectBase*, int32_t) { return note("right"); }
    int32_t left(ObjectBase*, int32_t) { return note("left"); }
    int32_t focusLost(ObjectBase*, int32_t) { return note("focus lost"); }
    int32_t editFocusLost(ObjectBase*, int32_t, plat::Window) { return note("edit focus lost"); }

    void bindAll(rg_KorvaneZuGeKuang1& c) {
        EventReceiver* r = events.get(this);
        c.BindSelectionChanged(&ComboLog::selectionChanged, r);
        c.TextChanged.bind(&ComboLog::textChanged, r);
        c.DropDownOpening.bind(&ComboLog::opening, r);
        c.BindDropDownClosed(&ComboLog::closed, r);
        c.ItemChoosing.bind(&ComboLog::choosing, r);
        c.ItemChosen.bind(&ComboLog::chosen, r);
        c.ColourChosen.bind(&ComboLog::colourChosen, r);
        c.BindSelectionChanging(&ComboLog::changing, r);
        c.RightClicked.bind(&ComboLog::right, r);
        c.BindMouseLeft(&ComboLog::left, r);
        c.BindFocusLost(&ComboLog::focusLost, r);
    }
    int count(const std::string& line) const {
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }

private:
    int32_t note(const std::string& line) {
        lines.push_back(line);
        return 0;
    }
};

std::vector<std::string> textsDrawn(const std::vector<std::string>& recording) {
    std::vector<std::string> texts;
    for (const std::string& line : recording) {
        if (line.rfind("textOut", 0) != 0) continue;
        const size_t open = line.find('"');
        const size_t close = line.find('"', open + 1);
        texts.push_back(line.substr(open + 1, close - open - 1));
    }
    return texts;
}

// A shown combo box on an active form (or inside a panel of it), with a fake outside world and a
// virtual clock.
struct ComboFixture : ::testing::Test {
    plat::FakeOutsideWorld world;
    plat::VirtualClock clock;
    plat::Window form;
    ComboLog log;
    rg_KorvaneZuGeKuang1 combo;

    void SetUp() override {
        form = plat::Window::createForm(400, 300, nullptr);
        ASSERT_TRUE(ShowActive(form));
    }
    void create(const plat::Window& parent, int x, int y, int width = 200, int height = 28) {
        ASSERT_TRUE(combo.Create(parent, x, y, width, height, 7));
        log.bindAll(combo);
    }
    void TearDown() override {
        combo.Destroy();
        form.destroy();
    }
    QWidget* surface() { return widgetOf(combo.visibleSurface().window()); }
    void moveTo(int x, int y) {
        world.cursor = combo.visibleSurface().window().toScreen({x, y});
        sendMove(surface(), QPoint(x, y));
    }
    void click(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
        moveTo(x, y);
        QTest::mouseClick(surface(), button, Qt::NoModifier, QPoint(x, y));
    }
    // A point on the three squares and one on the face's text.
    QPoint squares() { return QPoint(combo.ButtonLeft() + 2, combo.FaceHeight / 2); }
    QPoint faceText() { return QPoint(20, combo.FaceHeight / 2); }
    // The centre of list row i (a list opened downward).
    int rowY(int i) {
        const int top = combo.opensUpward ? 0 : combo.FaceHeight;
        return top + combo.PaddingPixels() / 2 + (i - combo.FirstVisibleRow) * combo.RowHeight() +
               combo.RowHeight() / 2;
    }
    std::vector<std::string> drawnTexts() {
        combo.backSurface().setRecording(true);
        combo.Refresh(0);
        std::vector<std::string> texts = textsDrawn(combo.backSurface().recording());
        combo.backSurface().setRecording(false);
        return texts;
    }
};

}  // namespace

// With items and no selection the face shows no item text and the text is empty; a selection shows.
TEST_F(ComboFixture, FaceShowsTheSelectionOnly) {
    create(form, 10, 10);
    combo.SetItemsText(u"甲\r\n乙\r\n丙");
    EXPECT_EQ(combo.GetSelectedIndex(), -1);
    EXPECT_EQ(combo.GetText(), WideText());
    EXPECT_TRUE(drawnTexts().empty());
    combo.SelectItem(1);
    EXPECT_EQ(combo.GetText(), WideText(u"乙"));
    EXPECT_EQ(drawnTexts(), std::vector<std::string>{"乙"});
    // Mode 1 types into the edit part instead: the face draws no text of its own.
    combo.SetMode(1);
    EXPECT_TRUE(drawnTexts().empty());
    EXPECT_TRUE(combo.editPart().window().isVisible());
    EXPECT_EQ(combo.GetText(), WideText(u"乙"));
}

// SelectionChanging fires only when the edit part's text would change; its handler may rewrite the
// text or take it over.
TEST_F(ComboFixture, SelectionChangingGuardsTheEditText) {
    create(form, 10, 10);
    combo.SetItemsText(u"甲\r\n第一行\\n第二行");
    combo.SelectItem(0);
    EXPECT_EQ(log.lines, std::vector<std::string>{"changing 甲"});
    log.lines.clear();
    combo.SelectItem(0);
    EXPECT_TRUE(log.lines.empty());
    combo.SetItemText(0, u"甲乙");
    combo.SelectItem(0);
    EXPECT_EQ(log.lines, std::vector<std::string>{"changing 甲乙"});

    combo.SetMode(1);
    log.rewriteLineBreaks = true;
    log.lines.clear();
    combo.SelectItem(1);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"changing 第一行\\n第二行", "text"}));
    const WideText written = combo.editPart().text();
    combo.editPart().setText(u"第一行\r\n第二行");
    EXPECT_EQ(written, combo.editPart().text()) << "the handler's text was written";
    log.changingResult = 1;
    combo.SelectItem(0);
    EXPECT_EQ(combo.editPart().text(), written) << "the handler took it over";
    EXPECT_EQ(combo.GetSelectedIndex(), 0);
}

// A multi-line edit part gives its text with CR LF line breaks, whether they were typed or written,
// so a selected item with line breaks matches the text it wrote.
TEST_F(ComboFixture, MultiLineTextHasCrLfLineBreaks) {
    combo.SetMultiLine();
    combo.SetMode(1);
    combo.SetText(u"甲\r\n乙");
    EXPECT_EQ(combo.GetText(), WideText(u"甲\r\n乙")) << "before the window exists";
    create(form, 10, 10, 200, 80);
    EXPECT_EQ(combo.GetText(), WideText(u"甲\r\n乙"));

    QWidget* edit = widgetOf(combo.editPart().window());
    QWidget* target = edit->focusProxy() ? edit->focusProxy() : edit;
    combo.SetText({});
    QTest::keyClicks(target, "a");
    QTest::keyClick(target, Qt::Key_Return);
    QTest::keyClicks(target, "b");
    QTest::keyClick(target, Qt::Key_Return);
    EXPECT_EQ(combo.GetText(), WideText(u"a\r\nb\r\n"));

    combo.SetItemsText(u"第一行");
    combo.SetItemText(0, u"第一行\r\n第二行");
    combo.SelectItem(0);
    EXPECT_EQ(combo.GetText(), WideText(u"第一行\r\n第二行"));
    log.lines.clear();
    combo.SelectItem(0);
    EXPECT_TRUE(log.lines.empty()) << "the text is already the item's: " << log.lines.front();
}

// Filling and selecting from code never fire SelectionChanged.
TEST_F(ComboFixture, ProgrammaticChangesFireNoSelectionChanged) {
    create(form, 10, 10);
    combo.SetItemsText(u"甲\r\n乙");
    combo.SelectItem(1);
    combo.SelectItemByText(u"甲");
    EXPECT_EQ(combo.GetSelectedIndex(), 0);
    combo.SelectItemByText(u"无此项");
    EXPECT_EQ(combo.GetSelectedIndex(), -1);
    EXPECT_EQ(combo.editPart().text(), WideText(u"无此项"));
    combo.ColourList = 1;
    combo.SetItemsText(u"自定义|-2\r\n红|255\r\n白|-1\r\n又红|255");
    combo.SetColour(255);
    EXPECT_EQ(combo.GetSelectedIndex(), 1);
    EXPECT_EQ(combo.GetColour(), 255);
    combo.SetColour(0x123456);
    EXPECT_EQ(combo.GetSelectedIndex(), 0);
    EXPECT_EQ(combo.GetColour(), 0x123456);
    EXPECT_EQ(log.count("changed"), 0);
}

// The items keep their order through the item operations; bad indices change nothing.
TEST_F(ComboFixture, ItemOperations) {
    combo.AddItem(u"a", u"A");
    combo.AddItem(u"b", u"B");
    combo.AddItem(u"c", u"A");
    combo.AddItem(u"d", u"");
    EXPECT_EQ(combo.GetItemValue(0), 0);
    EXPECT_EQ(combo.GetItemValue(1), 1);
    EXPECT_EQ(combo.GetItemValue(2), 0);
    EXPECT_EQ(combo.GetItemValue(3), 0);
    combo.InsertItem(1, u"x", 3, u"B");
    combo.InsertItem(99, u"z", -1, u"");
    combo.InsertItem(-1, u"never", 0, u"");
    combo.RemoveItem(7);
    combo.RemoveItem(0);
    std::vector<std::string> texts;
    for (int i = 0; i < combo.items.count(); ++i) texts.push_back(ToUtf8(combo.GetItemText(i)));
    EXPECT_EQ(texts, (std::vector<std::string>{"x", "b", "c", "d", "z"}));
    EXPECT_EQ(combo.items.at(0)->IconIndex, 3);
    EXPECT_EQ(combo.items.at(0)->Value, 1);
    EXPECT_EQ(combo.items.at(0)->Extra, -1);
    EXPECT_EQ(combo.GetItemText(9), WideText());
    EXPECT_EQ(combo.GetItemValue(-1), 0);
    EXPECT_EQ(combo.FindSeparator(), -1);
    combo.SetItemText(2, u"[-]");
    combo.SetItemText(5, u"ignored");
    EXPECT_EQ(combo.FindSeparator(), 2);
    EXPECT_EQ(combo.ContainsItem(u"d"), 1);
    EXPECT_EQ(combo.ContainsItem(u"D"), 0);
    combo.SetItemsText(u"q");
    EXPECT_TRUE(combo.groupNames.empty());
}

// An upward notch over a hovered closed box selects the previous item with wrap-around; Ctrl makes
// any notch a step down. Without hovering nothing happens.
TEST_F(ComboFixture, WheelStepsTheSelection) {
    create(form, 10, 10);
    combo.SetItemsText(u"a\r\nb\r\nc");
    sendWheel(surface(), QPoint(5, 5), 120);
    EXPECT_EQ(combo.GetSelectedIndex(), -1) << "not hovered";
    moveTo(5, 5);
    ASSERT_EQ(combo.hovered, 1);
    sendWheel(surface(), QPoint(5, 5), 120);
    EXPECT_EQ(combo.GetSelectedIndex(), 2) << "from none upward wraps to the last";
    sendWheel(surface(), QPoint(5, 5), 120);
    EXPECT_EQ(combo.GetSelectedIndex(), 1);
    sendWheel(surface(), QPoint(5, 5), -120);
    EXPECT_EQ(combo.GetSelectedIndex(), 2);
    sendWheel(surface(), QPoint(5, 5), -120);
    EXPECT_EQ(combo.GetSelectedIndex(), 0) << "down past the end wraps to the first";
    sendWheel(surface(), QPoint(5, 5), 120, Qt::ControlModifier);
    EXPECT_EQ(combo.GetSelectedIndex(), 1) << "Ctrl steps down";
    EXPECT_EQ(log.count("changed"), 5);
}

// A face click on an empty list pastes the clipboard when asked to; the squares open it anyway.
TEST_F(ComboFixture, EmptyListPastesOrOpens) {
    create(form, 10, 10);
    combo.PasteWhenEmpty = 1;
    world.clipboard = u"剪贴板";
    click(faceText().x(), faceText().y());
    EXPECT_EQ(combo.editPart().text(), WideText(u"剪贴板"));
    EXPECT_EQ(combo.GetSelectedIndex(), -1);
    EXPECT_EQ(combo.ListOpen, 0);
    click(squares().x(), squares().y());
    EXPECT_EQ(combo.ListOpen, 1);
}

// In a box that Esc closes, Esc first closes an open list and leaves the box; the next Esc closes
// the box.
TEST_F(ComboFixture, EscClosesTheOpenListBeforeTheBox) {
    plat::SetCloseOnEsc(form, true);
    create(form, 10, 10);
    combo.SetItemsText(u"甲\r\n乙");
    click(squares().x(), squares().y());
    ASSERT_EQ(combo.ListOpen, 1);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_EQ(combo.ListOpen, 0);
    EXPECT_TRUE(form.exists());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(form.exists());
}

// Keys that reach a window, as its listener hears them.
struct KeyLog : plat::WindowListener {
    std::vector<int> keysDown;
    bool onKey(const plat::Window&, const plat::KeyEvent& event) override {
        if (event.down) keysDown.push_back(event.virtualKey);
        return false;
    }
};

// A list lent to the form by a panel that holds the focus (as a popup does) closes, choosing
// nothing, with whatever closes or leaves the panel: Esc anywhere in the form (which the panel then
// never sees), a press elsewhere, the panel hidden, the form minimised. Nothing of it stays in the
// form: the box is back in its panel at its face's height.
TEST_F(ComboFixture, ListLentToTheFormClosesWithWhatClosesItsPanel) {
    KeyLog panelKeys;
    plat::Window panel = plat::Window::createChild(plat::WindowKind::Container, form, 20, 20, 300, 120, 50,
                                                   plat::style::Visible, &panelKeys);
    create(panel, 10, 20);
    combo.SetItemsText(u"甲\r\n乙\r\n丙");
    combo.SelectItem(0);
    QWidget* formWidget = widgetOf(form);
    QWidget* panelWidget = widgetOf(panel);
    struct Case {
        const char* what;
        std::function<void()> close;
        bool panelShown;
    };
    const Case cases[] = {
        {"Esc in the panel", [&] { QTest::keyClick(panelWidget, Qt::Key_Escape); }, true},
        {"Esc in the list itself", [&] { QTest::keyClick(surface(), Qt::Key_Escape); }, true},
        {"a press elsewhere in the form",
         [&] { QTest::mouseClick(formWidget, Qt::LeftButton, Qt::NoModifier, QPoint(380, 280)); }, true},
        {"the panel hidden", [&] { panel.show(false); }, false},
        {"the form minimised", [&] { formWidget->showMinimized(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        panel.show(true);
        if (formWidget->isMinimized()) {
            formWidget->showNormal();
            ASSERT_TRUE(ShowActive(form));
        }
        // Opened while the panel keeps the focus, as a popup takes it back from its options.
        panelWidget->setFocus();
        combo.ToggleDropDown();
        ASSERT_EQ(combo.ListOpen, 1);
        ASSERT_TRUE(combo.window().parent() == form);
        // The pointer rests on a row: closing this way must not take it for a choice.
        moveTo(20, rowY(2));
        ASSERT_EQ(combo.HotRow, 2);
        log.lines.clear();
        panelKeys.keysDown.clear();

        c.close();
        QApplication::processEvents();
        EXPECT_EQ(combo.ListOpen, 0);
        EXPECT_TRUE(combo.window().parent() == panel);
        EXPECT_EQ(combo.window().posInParent(), (plat::Point{10, 20}));
        EXPECT_EQ(combo.window().windowRect().height(), 28);
        EXPECT_EQ(combo.GetSelectedIndex(), 0);
        EXPECT_EQ(log.count("changed"), 0);
        EXPECT_EQ(log.count("closed"), 1);
        EXPECT_EQ(panel.isVisible(), c.panelShown);
        EXPECT_TRUE(panelKeys.keysDown.empty()) << "the Esc that closed the list went on";
        EXPECT_EQ(plat::OpenListCount(), 0);
    }
    // With no list open, Esc reaches the panel.
    formWidget->showNormal();
    ASSERT_TRUE(ShowActive(form));
    panel.show(true);
    QTest::keyClick(panelWidget, Qt::Key_Escape);
    EXPECT_EQ(panelKeys.keysDown, std::vector<int>{plat::vk::Escape});
    panel.setListener(nullptr);
}

// A list lent to the form by a panel that holds the focus (as a popup does): a press on a row gives
// the focus to the list, which still counts as inside the panel; the release chooses the row and the
// focus goes back to the panel, so that leaving the panel later is still heard there. The same after
// a press on the list's scroll bar, when Esc closes the list.
TEST_F(ComboFixture, AListLentByAFocusedPanelGivesTheFocusBack) {
    plat::Window panel = plat::Window::createChild(plat::WindowKind::Container, form, 20, 150, 300, 120, 50,
                                                   plat::style::Visible, nullptr);
    create(panel, 10, 20);
    WideText lines;
    for (int i = 0; i < 30; ++i) lines += (i ? u"\r\n" : u"") + WideText(u"项目") + WideText::number(i);
    combo.SetItemsText(lines);
    combo.SelectItem(0);
    QWidget* panelWidget = widgetOf(panel);
    const auto openWithThePanelFocused = [&] {
        panelWidget->setFocus();
        combo.ToggleDropDown();
        ASSERT_EQ(combo.ListOpen, 1);
        ASSERT_TRUE(combo.window().parent() == form);
        ASSERT_TRUE(panel.hasFocus());
    };

    openWithThePanelFocused();
    EXPECT_TRUE(plat::InsideCountingOpenLists(combo.visibleSurface().window(), panel));
    EXPECT_TRUE(plat::InsideOpenList(combo.visibleSurface().window()));
    EXPECT_FALSE(plat::InsideOpenList(panel));
    const int row = combo.FirstVisibleRow + 1;
    moveTo(20, rowY(row));
    QTest::mousePress(surface(), Qt::LeftButton, Qt::NoModifier, QPoint(20, rowY(row)));
    EXPECT_TRUE(combo.visibleSurface().window().hasFocus());
    EXPECT_TRUE(plat::InsideCountingOpenLists(plat::Window::focusWindow(), panel));
    log.lines.clear();
    QTest::mouseRelease(surface(), Qt::LeftButton, Qt::NoModifier, QPoint(20, rowY(row)));
    EXPECT_EQ(combo.ListOpen, 0);
    EXPECT_EQ(combo.GetSelectedIndex(), row);
    EXPECT_TRUE(combo.window().parent() == panel);
    EXPECT_TRUE(panel.hasFocus());
    EXPECT_EQ(log.count("changed"), 1);
    EXPECT_EQ(log.count("focus lost"), 1) << "the face hears that it gave the focus back";

    openWithThePanelFocused();
    ASSERT_TRUE(combo.hasScrollBar());
    QWidget* bar = widgetOf(combo.GetScrollBar().surface().window());
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() / 2, bar->height() / 2));
    ASSERT_EQ(combo.ListOpen, 1);
    ASSERT_TRUE(bar->hasFocus());
    QTest::keyClick(bar, Qt::Key_Escape);
    EXPECT_EQ(combo.ListOpen, 0);
    EXPECT_EQ(combo.GetSelectedIndex(), row);
    EXPECT_TRUE(panel.hasFocus());
}

// An upward list whose room ends half way down a row: the cut row stops at the list's border, which
// runs whole along the list's end above the face. The rows are solid blocks, so a row drawn past the
// border shows in it.
TEST_F(ComboFixture, TheCutRowStopsAtTheListsBorder) {
    create(form, 10, 10);
    WideText lines;
    for (int i = 0; i < 30; ++i) lines += (i ? u"\r\n" : u"") + WideText(u"████████");
    combo.SetItemsText(lines);
    // The room above is the list's height: put the list's end in the middle of the ninth row's text.
    const int p = combo.PaddingPixels();
    const int row = combo.RowHeight();
    const int top = p + 8 * row + (row - combo.LineHeight) / 2 + combo.LineHeight / 2 + 1;
    combo.window().moveSize(10, top, plat::KeepSize, plat::KeepSize);
    click(squares().x(), squares().y());
    ASSERT_EQ(combo.ListOpen, 1);
    ASSERT_EQ(combo.opensUpward, 1);
    ASSERT_EQ(combo.ListHeight, top);
    ASSERT_EQ(combo.VisibleRowCount(), 8);
    const plat::Bitmap picture = combo.backSurface().capture();
    const int bar = combo.GetScrollBar().window().windowRect().width();
    int offBorder = 0;
    for (int x = 0; x < picture.width() - bar; ++x) offBorder += picture.colourAt(x, top - 1) != 0xC0C0C0;
    EXPECT_EQ(offBorder, 0) << "a row crosses the list's border";
}

// A right click opens the selected item's address: "www." only in mode 2 of UrlMode.
TEST_F(ComboFixture, RightClickOpensTheSelectedAddress) {
    create(form, 10, 10);
    struct Case {
        int urlMode;
        const char16_t* text;
        std::vector<WideText> opened;
    };
    const Case cases[] = {
        {2, u"主页 example.com", {u"http://www.example.com"}},
        {1, u"主页 example.com", {u"http://example.com"}},
        {2, u"HTTPS://Example.com", {u"HTTPS://Example.com"}},
        {2, u"www.example.com", {u"http://www.example.com"}},
        {2, u"一 二 三", {}},
        {0, u"主页 example.com", {}},
    };
    for (const Case& c : cases) {
        world.openedUrls.clear();
        combo.UrlMode = c.urlMode;
        combo.SetItemsText(c.text);
        combo.SelectItem(0);
        click(faceText().x(), faceText().y(), Qt::RightButton);
        EXPECT_EQ(world.openedUrls, c.opened) << ToUtf8(c.text);
    }
    EXPECT_EQ(log.count("right"), 6);
}

// A list too long for the room below opens upward into the form, past its panel, with a scroll
// bar, and returns to its old place in the panel when it closes.
TEST_F(ComboFixture, ListLeavesItsPanelAndComesBack) {
    plat::Window panel = plat::Window::createChild(plat::WindowKind::Container, form, 20, 150, 300, 120, 50,
                                                   plat::style::Visible, nullptr);
    create(panel, 10, 80);
    WideText lines;
    for (int i = 0; i < 30; ++i) lines += (i ? u"\r\n" : u"") + WideText(u"项目") + WideText::number(i);
    combo.SetItemsText(lines);
    combo.SelectItem(29);
    click(squares().x(), squares().y());
    ASSERT_EQ(combo.ListOpen, 1);
    EXPECT_TRUE(combo.window().parent() == form);
    EXPECT_NE(plat::WindowTreeText(form).find("  container 7 (30,"), std::string::npos)
        << plat::WindowTreeText(form);
    EXPECT_EQ(combo.opensUpward, 1);
    EXPECT_EQ(combo.ListHeight, 150 + 80) << "all the room above";
    const plat::Point at = combo.window().posInParent();
    EXPECT_EQ(at.x, 30);
    EXPECT_EQ(at.y, 230 - combo.ListHeight);
    ASSERT_TRUE(combo.hasScrollBar());
    EXPECT_TRUE(combo.GetScrollBar().window().isVisible());
    EXPECT_EQ(combo.FirstVisibleRow, 29 - combo.VisibleRowCount() + 1)
        << "the selection is the last full row";

    // Over an open list the wheel scrolls by one row instead of changing the selection.
    const int32_t first = combo.FirstVisibleRow;
    moveTo(20, 40);
    sendWheel(surface(), QPoint(20, 40), 120);
    QApplication::processEvents();
    EXPECT_EQ(combo.FirstVisibleRow, first - 1);
    EXPECT_EQ(combo.GetSelectedIndex(), 29);

    // A separator-free greyed row does not choose; the list closes back into the panel.
    combo.items.at(combo.FirstVisibleRow)->State = 1;
    click(20, combo.PaddingPixels() / 2 + combo.RowHeight() / 2);
    EXPECT_EQ(combo.ListOpen, 0);
    EXPECT_EQ(combo.GetSelectedIndex(), 29);
    EXPECT_TRUE(combo.window().parent() == panel);
    EXPECT_EQ(combo.window().posInParent(), (plat::Point{10, 80}));
    EXPECT_EQ(combo.window().windowRect().height(), 28);
    EXPECT_EQ(log.count("closed"), 1);
    EXPECT_FALSE(combo.GetScrollBar().window().isVisible());
}

// While the list moves into the top-level window and back, the focus stays on the face or the edit
// part, and neither the box nor its owner hears of a focus change.
TEST_F(ComboFixture, FocusStaysWhileTheListLeavesItsPanel) {
    plat::Window panel = plat::Window::createChild(plat::WindowKind::Container, form, 20, 150, 300, 120, 50,
                                                   plat::style::Visible, nullptr);
    create(panel, 10, 20);
    combo.EditFocusLost.bind(&ComboLog::editFocusLost, log.events.get(&log));
    combo.SetItemsText(u"甲\r\n乙\r\n丙");
    combo.SelectItem(0);

    click(squares().x(), squares().y());
    ASSERT_EQ(combo.ListOpen, 1);
    EXPECT_TRUE(combo.window().parent() == form);
    EXPECT_TRUE(combo.visibleSurface().window().hasFocus());
    EXPECT_EQ(combo.faceFocused, 1);
    EXPECT_EQ(log.count("focus lost"), 0);
    combo.ToggleDropDown();
    ASSERT_EQ(combo.ListOpen, 0);
    EXPECT_TRUE(combo.window().parent() == panel);

    combo.SetMode(1);
    combo.editPart().window().setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(combo.editPart().window().hasFocus());
    log.lines.clear();
    combo.ToggleDropDown();
    ASSERT_EQ(combo.ListOpen, 1);
    EXPECT_TRUE(combo.window().parent() == form);
    EXPECT_TRUE(combo.editPart().window().hasFocus());
    combo.ToggleDropDown();
    EXPECT_TRUE(combo.window().parent() == panel);
    EXPECT_TRUE(combo.editPart().window().hasFocus());
    EXPECT_EQ(log.count("focus lost"), 0);
    EXPECT_EQ(log.count("edit focus lost"), 0);
}

// The edit part keeps its font while the list moves the box into the form and back, single- and
// multi-line, at factors 1 and 1.5: the same pixel height, and the box looks the same afterwards.
TEST_F(ComboFixture, EditFontSurvivesTheListLeavingItsPanel) {
    struct Case {
        double factor;
        bool multiLine;
    };
    for (const Case c : {Case{1, false}, Case{1, true}, Case{1.5, false}, Case{1.5, true}}) {
        SCOPED_TRACE("factor " + std::to_string(c.factor) + (c.multiLine ? " multi-line" : " single-line"));
        plat::SetDpiScaleForTesting(c.factor);
        ResetScaleByDpiForTesting();
        GlobalTextMeasureCache() = {};
        const WideText font = u"微软雅黑, 13, 0, 0, 0, 0, 0";
        const int pixels = FontSpecFromDescription(font).pixelHeight;
        plat::Window panel = plat::Window::createChild(plat::WindowKind::Container, form, 20, 40, 360, 200,
                                                       50, plat::style::Visible, nullptr);
        rg_KorvaneZuGeKuang1 box;
        if (c.multiLine) box.SetMultiLine();
        box.SetMode(1);
        box.SetFont(font);
        box.SetItemsText(u"春天来了\r\n夏天来了\r\n秋天来了");
        ASSERT_TRUE(box.Create(panel, 10, 20, 300, plat::DesignToPixels(40), 8));
        box.SetText(u"春天来了");
        QApplication::processEvents();
        QWidget* edit = widgetOf(box.editPart().window())->focusProxy();
        ASSERT_NE(edit, nullptr);
        ASSERT_EQ(edit->font().pixelSize(), pixels);
        const plat::Bitmap before = box.window().capture();

        for (int round = 0; round < 2; ++round) {
            box.ToggleDropDown();
            ASSERT_EQ(box.ListOpen, 1);
            ASSERT_TRUE(box.window().parent() == form);
            EXPECT_EQ(edit->font().pixelSize(), pixels) << "while the list is open";
            box.ToggleDropDown();
            ASSERT_TRUE(box.window().parent() == panel);
            QApplication::processEvents();
            EXPECT_EQ(edit->font().pixelSize(), pixels) << "after closing, round " << round;
        }
        // An application style sheet applied again (the tooltips' look at another factor) polishes
        // every widget once more.
        plat::InitToolTips(0x008000, plat::DesignToPixels(3) + 1);
        plat::InitToolTips(0x008000, plat::DesignToPixels(3));
        QApplication::processEvents();
        EXPECT_EQ(edit->font().pixelSize(), pixels) << "after the style sheet changed";
        const plat::Bitmap after = box.window().capture();
        EXPECT_TRUE(before.encode(plat::Bitmap::Format::Bmp) == after.encode(plat::Bitmap::Format::Bmp))
            << "the box looks different after its list was opened";
        box.Destroy();
        panel.destroy();
    }
    plat::SetDpiScaleForTesting(0);
    ResetScaleByDpiForTesting();
    GlobalTextMeasureCache() = {};
}

// Choosing rows: separators and greyed rows keep the selection; ItemChoosing 1 keeps it; a plain
// row selects and fires SelectionChanged once.
TEST_F(ComboFixture, ChoosingRows) {
    create(form, 10, 10);
    combo.SetItemsText(u"甲\r\n[-]\r\n丙||||1\r\n丁");
    combo.SelectItem(0);
    for (int row : {1, 2, 3}) {
        click(squares().x(), squares().y());
        ASSERT_EQ(combo.ListOpen, 1);
        EXPECT_EQ(combo.opensUpward, 0);
        log.choosingResult = row == 3 ? 1 : 0;
        click(20, rowY(row));
        EXPECT_EQ(combo.ListOpen, 0);
        EXPECT_EQ(combo.GetSelectedIndex(), 0) << row;
    }
    EXPECT_EQ(log.count("choosing 3"), 1);
    log.choosingResult = 0;
    click(squares().x(), squares().y());
    click(20, rowY(3));
    EXPECT_EQ(combo.GetSelectedIndex(), 3);
    EXPECT_EQ(log.count("changed"), 1);
    EXPECT_EQ(log.count("closed"), 0) << "no top-level move, no DropDownClosed";
}

// DropDownOpening answering 1 leaves the list marked open but undrawn; the next redraw shows it.
// Clicking answering exactly 1 cancels a face click; the squares never ask. A double click closes
// an open list and reports itself.
struct ClickCounter : Generated<ClickCounter> {
    QUORELLA_OBJECT(ClickCounter)
    int32_t result = 1;
    int asked = 0;
    int doubles = 0;
    OwnEventReceiver events;
    int32_t clicking(ObjectBase*, int32_t) {
        ++asked;
        return result;
    }
    int32_t doubled(ObjectBase*, int32_t) {
        ++doubles;
        return 0;
    }
};

TEST_F(ComboFixture, ClickingAndDoubleClicks) {
    create(form, 10, 10);
    combo.SetItemsText(u"甲\r\n乙");
    ClickCounter counter;
    combo.Clicking.bind(&ClickCounter::clicking, counter.events.get(&counter));
    combo.BindDoubleClicked(&ClickCounter::doubled, counter.events.get(&counter));
    click(faceText().x(), faceText().y());
    EXPECT_EQ(combo.ListOpen, 0);
    click(squares().x(), squares().y());
    EXPECT_EQ(combo.ListOpen, 1);
    EXPECT_EQ(counter.asked, 1);
    moveTo(20, rowY(1));
    QTest::mouseDClick(surface(), Qt::LeftButton, Qt::NoModifier, QPoint(20, rowY(1)));
    EXPECT_EQ(combo.ListOpen, 0);
    EXPECT_EQ(combo.GetSelectedIndex(), 1);
    EXPECT_GE(counter.doubles, 1);
}

TEST_F(ComboFixture, OpeningCanBeStopped) {
    create(form, 10, 10);
    combo.SetItemsText(u"甲\r\n乙");
    log.openingResult = 1;
    click(squares().x(), squares().y());
    EXPECT_EQ(combo.ListOpen, 1);
    EXPECT_EQ(combo.window().windowRect().height(), 28);
    combo.Refresh(0);
    EXPECT_EQ(combo.window().windowRect().height(), 28 + combo.ListHeight);
    EXPECT_GT(combo.ListHeight, 0);
}

// Once the pointer has left an open list, a left press elsewhere closes it at the next 50 ms poll;
// a press the box itself holds does not.
TEST_F(ComboFixture, OutsidePressClosesTheList) {
    create(form, 10, 10);
    combo.SetItemsText(u"甲\r\n乙");
    click(squares().x(), squares().y());
    ASSERT_EQ(combo.ListOpen, 1);
    world.cursor = {5000, 5000};
    clock.advance(50);
    EXPECT_EQ(log.count("left"), 1);
    EXPECT_EQ(combo.pollTimer().interval(), 50);
    clock.advance(50);
    EXPECT_EQ(combo.ListOpen, 1) << "no press yet";
    world.keysDown.insert(plat::vk::LeftButton);
    clock.advance(50);
    EXPECT_EQ(combo.ListOpen, 0);
    EXPECT_EQ(combo.pollTimer().interval(), 0);
    EXPECT_EQ(combo.window().windowRect().height(), 28);
}

// Twelve items with one separator are numbered 01. to 11. (1. to 11. without padding).
TEST_F(ComboFixture, NumberedRows) {
    form.moveSize(plat::KeepPosition, plat::KeepPosition, 400, 600);
    create(form, 10, 10);
    WideText lines;
    for (int i = 0; i < 12; ++i)
        lines += (i ? u"\r\n" : u"") + (i == 4 ? WideText(u"[-]") : u"行" + WideText::number(i));
    combo.SetItemsText(lines);
    combo.Numbered = 1;
    combo.ToggleDropDown();
    ASSERT_EQ(combo.ListOpen, 1);
    ASSERT_GE(combo.VisibleRowCount(), 12);
    auto texts = drawnTexts();
    ASSERT_EQ(texts.size(), 11u);
    EXPECT_EQ(texts.front(), "01.行0");
    EXPECT_EQ(texts[4], "05.行5");
    EXPECT_EQ(texts.back(), "11.行11");
    combo.ZeroPadNumbers = 0;
    texts = drawnTexts();
    EXPECT_EQ(texts.front(), "1.行0");
    EXPECT_EQ(texts.back(), "11.行11");
}

// The date and time entry takes keys and the wheel; typed characters never reach the text.
TEST_F(ComboFixture, DateTimeEntryInTheEditPart) {
    combo.DateTimeEntry = 1;
    combo.SetMode(0);
    create(form, 10, 10);
    QWidget* edit = widgetOf(combo.editPart().window());
    combo.editPart().setText(u"2024/05/06 12:30:00");
    combo.editPart().setSelection(6, 0);
    QTest::mouseClick(edit->focusProxy() ? edit->focusProxy() : edit, Qt::LeftButton, Qt::NoModifier,
                      QPoint(1, 1));
    combo.editPart().setSelection(6, 0);
    EXPECT_EQ(combo.EditDateTimeSegment(-1), 0);
    EXPECT_EQ(combo.editPart().selection(), (std::pair<int, int>{5, 7}));
    QWidget* target = edit->focusProxy() ? edit->focusProxy() : edit;
    QTest::keyClick(target, Qt::Key_Up);
    EXPECT_EQ(combo.editPart().text(), WideText(u"2024/06/06 12:30:00"));
    QTest::keyClicks(target, "x");
    EXPECT_EQ(combo.editPart().text(), WideText(u"2024/06/06 12:30:00"));
    QTest::keyClick(target, Qt::Key_3);
    QTest::keyClick(target, Qt::Key_5);
    EXPECT_EQ(combo.editPart().text(), WideText(u"2024/05/06 12:30:00"));
    sendWheel(target, QPoint(2, 2), -120);
    EXPECT_EQ(combo.editPart().text(), WideText(u"2024/04/06 12:30:00"));
    EXPECT_EQ(combo.GetSelectedIndex(), -1) << "the wheel stays with the edit part";
}

// A loaded combo box has no scroll bar and no windows; a copy makes its own scroll bar.
TEST_F(ComboFixture, StreamAndCopy) {
    create(form, 10, 10);
    combo.SetCaption(u"标题");
    combo.SetItemsText(u"甲|3||7\r\n乙");
    combo.SelectItem(1);
    (void)combo.GetScrollBar();
    ObjectStream out;
    combo.save(out);
    ObjectStream in(out.bytes());
    rg_KorvaneZuGeKuang1 loaded;
    loaded.load(in);
    ASSERT_TRUE(in.ok());
    EXPECT_EQ(loaded.GetCaption(), WideText(u"标题"));
    EXPECT_EQ(loaded.items.count(), 2);
    EXPECT_EQ(loaded.items.at(0)->Extra, 7);
    EXPECT_EQ(loaded.SelectedIndex, 1);
    EXPECT_FALSE(loaded.hasScrollBar());
    EXPECT_FALSE(loaded.homeParent.isSet());

    rg_KorvaneZuGeKuang1 copy(combo);
    EXPECT_FALSE(copy.hasScrollBar());
    EXPECT_FALSE(copy.WindowExists());
    EXPECT_EQ(copy.GetText(), WideText(u"乙"));
    EXPECT_EQ(&rg_KorvaneZuGeKuang1::ClassInfo(), &copy.classDescriptor());
}

namespace {

QString tipOf(rg_KorvaneZuGeKuang1& combo) {
    return static_cast<QWidget*>(combo.visibleSurface().window().nativeWidget())->toolTip();
}

QString q(const char16_t* text) {
    return QString::fromStdU16String(text);
}

}  // namespace

// The tooltip carries the owner's text and the box's own hints.
TEST_F(ComboFixture, ComposedTips) {
    create(form, 10, 10);
    struct Case {
        int urlMode;
        int colourList;
        const char16_t* text;
        const char16_t* tip;
    };
    const Case cases[] = {
        {0, 0, u"提示", u"提示"},
        {1, 0, u"提示", u"提示（右击可以打开网址）"},
        {2, 0, u"", u"右击可以打开网址"},
        {0, 1, u"提示", u"提示。如果需要定位上次颜色，按住Ctrl键再弹出列表"},
        {0, 1, u"", u"如果需要定位上次颜色，按住Ctrl键再弹出列表"},
        {1, 1, u"", u"右击可以打开网址如果需要定位上次颜色，按住Ctrl键再弹出列表"},
        {0, 0, u"", u""},
    };
    for (const Case& c : cases) {
        combo.UrlMode = c.urlMode;
        combo.ColourList = c.colourList;
        combo.ComposeTip(c.text);
        EXPECT_EQ(tipOf(combo), q(c.tip)) << ToUtf8(c.text);
        EXPECT_EQ(combo.TipText, WideText(c.text));
    }
}

// A hot row too long for the list shows its full text as the tooltip; a fitting one shows none;
// when the pointer leaves the rows the box's own tip comes back either way.
TEST_F(ComboFixture, HotRowTips) {
    create(form, 10, 10, 120);
    combo.SetItemsText(u"短\r\n一个名字很长很长很长很长很长的项目");
    combo.SetTip(u"选择一项");
    click(squares().x(), squares().y());
    ASSERT_EQ(combo.ListOpen, 1);
    moveTo(20, rowY(1));
    EXPECT_EQ(combo.HotRow, 1);
    EXPECT_EQ(tipOf(combo), q(u"一个名字很长很长很长很长很长的项目"));
    moveTo(20, combo.FaceHeight / 2);
    EXPECT_EQ(combo.HotRow, -1);
    EXPECT_EQ(tipOf(combo), q(u"选择一项"));
    moveTo(20, rowY(0));
    EXPECT_EQ(tipOf(combo), QString());
    moveTo(20, combo.FaceHeight / 2);
    EXPECT_EQ(tipOf(combo), q(u"选择一项"));
}

// Choosing item 0 of a colour list asks the chooser; a cancel restores the old selection, a choice
// fires ColourChosen. Ctrl opens the list at the selected colour.
TEST_F(ComboFixture, ColourListChoices) {
    create(form, 10, 10);
    combo.ColourList = 1;
    combo.SetItemsText(u"自定义|-2\r\n红|255\r\n绿|65280");
    combo.SetColour(65280);
    ASSERT_EQ(combo.GetSelectedIndex(), 2);
    int asked = 0;
    const ComboColourChooser realChooser = ComboColourChooserHook();
    ComboColourChooserHook() = [&](const plat::Window&, int32_t colour) {
        ++asked;
        EXPECT_EQ(colour, 65280);
        return asked == 1 ? -1 : 0x123456;
    };
    for (int round = 0; round < 2; ++round) {
        click(squares().x(), squares().y());
        click(20, rowY(0));
    }
    ComboColourChooserHook() = realChooser;
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(combo.GetSelectedIndex(), 0);
    EXPECT_EQ(combo.GetColour(), 0x123456);
    EXPECT_EQ(log.count("colour"), 1);
    click(squares().x(), squares().y());
    click(20, rowY(1));
    EXPECT_EQ(combo.GetColour(), 255);
    EXPECT_EQ(log.count("colour"), 2);
    EXPECT_EQ(log.count("changed"), 0) << "colour lists fire ColourChosen only";
}

// A colour list opens at the top, or at the selected colour while Ctrl is held.
TEST_F(ComboFixture, ColourListOpensAtTopOrAtTheColour) {
    create(form, 10, 10);
    combo.ColourList = 1;
    WideText lines = u"自定义|-2";
    for (int i = 1; i < 20; ++i) lines += u"\r\n色" + WideText::number(i) + u"|" + WideText::number(i * 1000);
    combo.SetItemsText(lines);
    combo.SetColour(15000);
    ASSERT_EQ(combo.GetSelectedIndex(), 15);
    combo.ToggleDropDown();
    ASSERT_EQ(combo.ListOpen, 1);
    ASSERT_LT(combo.VisibleRowCount(), 15);
    EXPECT_EQ(combo.FirstVisibleRow, 0);
    combo.ToggleDropDown();
    world.keysDown.insert(plat::vk::Control);
    combo.ToggleDropDown();
    EXPECT_EQ(combo.FirstVisibleRow, 15 - combo.VisibleRowCount() + 1);
    EXPECT_EQ(combo.GetSelectedIndex(), 15);
}

// A long item is cut with "…" a padding before its row's right edge: in the face before the three
// squares, in the open list before the border and, with more rows than fit, before the scroll bar;
// the captured list shows no text in that padding. Short items are drawn whole. At 1 and 1.5.
TEST(ComboLongItems, RowsAndFaceEndWithAnEllipsisBeforeTheirEdge) {
    plat::FakeOutsideWorld world;
    const WideText longItem =
        u"资深科技记者，擅长用通俗易懂的语言解读前沿科技成果并分析其社会影响与未来发展方向";
    for (const double factor : {1.0, 1.5}) {
        for (const int count : {2, 30}) {
            SCOPED_TRACE("factor " + std::to_string(factor) + ", " + std::to_string(count) + " items");
            plat::SetDpiScaleForTesting(factor);
            ResetScaleByDpiForTesting();
            GlobalTextMeasureCache() = {};
            plat::Window form =
                plat::Window::createForm(plat::DesignToPixels(400), plat::DesignToPixels(360), nullptr);
            ASSERT_TRUE(ShowActive(form));
            rg_KorvaneZuGeKuang1 combo;
            ASSERT_TRUE(combo.Create(form, 10, 10, plat::DesignToPixels(300), plat::DesignToPixels(28), 7));
            WideText lines = u"短项目\r\n" + longItem;
            for (int i = 2; i < count; ++i) lines += u"\r\n" + longItem + WideText::number(i);
            combo.SetItemsText(lines);
            combo.SelectItem(1);
            const int p = combo.PaddingPixels();
            const auto drawn = [&combo] {
                combo.backSurface().setRecording(true);
                combo.Refresh(0);
                std::vector<std::string> texts = textsDrawn(combo.backSurface().recording());
                combo.backSurface().setRecording(false);
                return texts;
            };
            const auto ends = [](const std::string& text) { return FromUtf8(text).endsWith(u"…"); };

            std::vector<std::string> texts = drawn();
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_TRUE(ends(texts[0])) << texts[0];
            EXPECT_TRUE(FromUtf8(texts[0]).startsWith(u"资深科技记者"));
            rg_KorvaneZiTiLei1 bold = combo.font;
            bold.bold = 1;
            EXPECT_LE(plat::TextExtent(FontSpecFromDescription(bold.Format()), FromUtf8(texts[0])).width,
                      combo.ButtonLeft() - 2 * p);

            combo.ToggleDropDown();
            ASSERT_EQ(combo.ListOpen, 1);
            texts = drawn();
            ASSERT_GE(texts.size(), 3u);
            // The rows, then the face.
            EXPECT_EQ(texts[0], "短项目");
            for (size_t i = 1; i < texts.size(); ++i) EXPECT_TRUE(ends(texts[i])) << texts[i];

            // The list's rows in the captured drawing: nothing but the list's white in the padding
            // before the border or the scroll bar.
            const int bar = count > 2 ? combo.GetScrollBar().window().windowRect().width() : 0;
            if (count > 2) {
                EXPECT_TRUE(combo.GetScrollBar().window().isVisible());
            }
            const plat::Bitmap picture = combo.backSurface().capture();
            const int right = picture.width() - 1 - bar;
            int ink = 0;
            for (int y = combo.FaceHeight + 1; y < picture.height() - 1; ++y)
                for (int x = right - p; x < right; ++x) ink += picture.colourAt(x, y) != 0xFFFFFF ? 1 : 0;
            EXPECT_EQ(ink, 0);
            int textInk = 0;
            for (int y = combo.FaceHeight + 1; y < picture.height() - 1; ++y)
                for (int x = right - 4 * p; x < right - p; ++x)
                    textInk += picture.colourAt(x, y) != 0xFFFFFF ? 1 : 0;
            EXPECT_GT(textInk, 0) << "the cut rows reach close to the edge";
            combo.Destroy();
            form.destroy();
        }
    }
    plat::SetDpiScaleForTesting(0);
    ResetScaleByDpiForTesting();
    GlobalTextMeasureCache() = {};
}

// A list opened by a click on the box and closed without a choice, by Esc or by a press outside on
// what takes no keys, gives the keys back to the box where it takes them: an editable box (as the
// title, whose face opens its list) to its edit part, where typed keys go on in its text; another
// box to its face. Never to the box's frame, where keys go nowhere.
TEST_F(ComboFixture, AListClosedWithoutAChoiceGivesTheKeysBack) {
    plat::Window panel = plat::Window::createChild(plat::WindowKind::Container, form, 20, 150, 300, 120, 50,
                                                   plat::style::Visible, nullptr);
    create(panel, 10, 20);
    combo.SetItemsText(u"甲\r\n乙\r\n丙");
    struct Case {
        const char* what;
        bool editable;
        bool byEsc;
    };
    const Case cases[] = {{"editable, Esc", true, true},
                          {"editable, a press outside", true, false},
                          {"not editable, Esc", false, true},
                          {"not editable, a press outside", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        combo.SetMode(c.editable ? 1 : 0);
        if (c.editable) {
            combo.HideDropDownButton();
            combo.editPart().setText(u"标题");
            combo.editPart().window().setFocus();
        }
        // On the face left of the edit part (its icon), or on the face's text.
        click(c.editable ? 3 : faceText().x(), combo.FaceHeight / 2);
        ASSERT_EQ(combo.ListOpen, 1);
        if (c.byEsc)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else
            QTest::mouseClick(widgetOf(form), Qt::LeftButton, Qt::NoModifier, QPoint(390, 10));
        QApplication::processEvents();
        ASSERT_EQ(combo.ListOpen, 0);
        if (c.editable) {
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            QTest::keyClicks(QApplication::focusWidget(), "ab");
            EXPECT_TRUE(combo.editPart().text().contains(u"ab"))
                << "the typed keys went elsewhere: " << ToUtf8(combo.editPart().text());
        } else {
            EXPECT_TRUE(combo.visibleSurface().window().hasFocus()) << "the face does not hold the keys";
        }
    }
}
