#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDropEvent>
#include <QFont>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include "platform/application.h"
#include "platform/fake/fake_outside_world.h"
#include "platform/input_events.h"
#include "support/time_factor.h"
#include "widgets/code_editor.h"
#include "widgets/font_description.h"
#include "widgets/rich_edit.h"
#include "widgets/window_helpers.h"

namespace {

// Counts the editors' events in the order they arrive.
class EditorEvents : public Generated<EditorEvents> {
public:
    QUORELLA_OBJECT(EditorEvents)
    std::vector<std::string> log;
    std::vector<WideText> dropped;
    int32_t keyResult = 0;
    OwnEventReceiver events;
    EventReceiver* receiver() { return events.get(this); }

    int32_t onChanged(ObjectBase*, int32_t) {
        log.push_back("changed");
        return 0;
    }
    int32_t onUpdated(ObjectBase*, int32_t) {
        log.push_back("updated");
        return 0;
    }
    int32_t onKey(ObjectBase*, int32_t, int32_t key, int32_t flags) {
        log.push_back("key " + std::to_string(key) + " " + std::to_string(flags));
        return keyResult;
    }
    int32_t onDrop(ObjectBase*, int32_t, const rg_KorvaneWenBenShuZuLei& paths) {
        for (int32_t i = 0; i < paths.Count(); ++i) dropped.push_back(paths.Get(i));
        return 0;
    }
};

QWidget* innerEditor(const plat::Window& window) {
    return static_cast<QWidget*>(window.nativeWidget())->focusProxy();
}

struct EditorTest : ::testing::Test {
    plat::FakeOutsideWorld world;
    plat::Window form = plat::Window::createForm(400, 300, nullptr);
    EditorEvents events;
    rg_KorvaneHuoHuaBianJiKuang1 code;

    void SetUp() override {
        form.show(true);
        ASSERT_TRUE(code.Create(form, 0, 0, 300, 200, 101));
        code.ContentChanged.bind(&EditorEvents::onChanged, events.receiver());
        code.EditorUpdated.bind(&EditorEvents::onUpdated, events.receiver());
        code.KeyDown.bind(&EditorEvents::onKey, events.receiver());
        code.FilesDropped.bind(&EditorEvents::onDrop, events.receiver());
    }
    void TearDown() override {
        code.Destroy();
        form.destroy();
        plat::SetDpiScaleForTesting(1.0);
        ResetScaleByDpiForTesting();
    }
    static WideText lines(int count) {
        WideText text;
        for (int i = 1; i <= count; ++i) text += WideText::number(i) + (i < count ? u"\n" : u"");
        return text;
    }
    // Lets the editor's own notices (sent when it paints) arrive, then forgets them.
    void settle() {
        QTest::qWait(50);
        QApplication::processEvents();
        events.log.clear();
    }
};

using Log = std::vector<std::string>;

}  // namespace

// The look is set as the editor's window is made.
TEST_F(EditorTest, StylesAreSetAtCreation) {
    EXPECT_EQ(code.Send(2241, 1), 1);  // SCI_GETMARGINTYPEN: line numbers
    EXPECT_EQ(code.Send(2251, 1), 0x808080);
    EXPECT_EQ(code.Send(2482, sci::StyleLineNumber), 0x808080);  // SCI_STYLEGETBACK
    EXPECT_EQ(code.Send(2481, sci::StyleLineNumber), 0x00FFFF);  // SCI_STYLEGETFORE
    EXPECT_EQ(code.Send(2095), 1);                               // SCI_GETCARETLINEVISIBLE
    EXPECT_EQ(code.Send(2097), 0xECECEC);                        // SCI_GETCARETLINEBACK
    EXPECT_EQ(code.Send(2654), 1);                               // SCI_GETCARETLINEVISIBLEALWAYS
    EXPECT_EQ(code.Send(2517), 1);                               // SCI_GETSCROLLWIDTHTRACKING
}

// The line-number margin fits the line count, and only a content change refits it and fires
// ContentChanged; the selection alone fires EditorUpdated; scrolling nothing.
TEST_F(EditorTest, MarginAndEventsFollowTheUpdateFlags) {
    struct Case {
        double factor;
        int lineCount;
        int margin;
    };
    for (const Case& c : {Case{1.0, 9, 14}, Case{1.0, 100, 32}, Case{1.5, 9, 20}, Case{1.5, 100, 46}}) {
        plat::SetDpiScaleForTesting(c.factor);
        ResetScaleByDpiForTesting();
        code.SetText(lines(c.lineCount));
        settle();
        code.Send(sci::SetMarginWidthN, 1, 0);
        for (const int scrolled : {4, 8, 12, 6, 2}) code.OnUpdateUi(scrolled);
        EXPECT_EQ(code.Send(sci::GetMarginWidthN, 1), 0) << c.lineCount;
        EXPECT_EQ(events.log, (Log{"updated", "updated"}));
        events.log.clear();
        code.OnUpdateUi(3);
        EXPECT_EQ(code.Send(sci::GetMarginWidthN, 1), c.margin) << c.factor << " " << c.lineCount;
        EXPECT_EQ(events.log, (Log{"changed", "updated"}));
    }
}

// The editor's real notices: typing changes the content, moving the caret only the selection.
TEST_F(EditorTest, TypingAndCaretMovesReachTheEvents) {
    code.SetText(lines(3));
    innerEditor(code.window())->setFocus();
    settle();
    QTest::keyClick(innerEditor(code.window()), Qt::Key_Right);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !events.log.empty(); }, static_cast<int>(test_support::ScaledMs(5000))));
    QApplication::processEvents();
    EXPECT_EQ(std::count(events.log.begin(), events.log.end(), "changed"), 0);
    settle();
    QTest::keyClick(innerEditor(code.window()), Qt::Key_X);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return std::count(events.log.begin(), events.log.end(), "changed") > 0; },
                        static_cast<int>(test_support::ScaledMs(5000))));
    EXPECT_EQ(code.GetText(), u"1x\n2\n3");
}

// The taken-away keys insert nothing; KeyDown sees every press with its modifier flags and may
// keep a key from the editor.
TEST_F(EditorTest, ClearedKeysAndKeyDown) {
    code.SetText(u"abc");
    QWidget* inner = innerEditor(code.window());
    inner->setFocus();
    settle();
    // With Ctrl held the desktop gives the control character as the key's text (Ctrl+H a backspace).
    for (const char key : {'S', 'N', 'F', 'H', 'G'}) {
        const QString control(QChar(key - 'A' + 1));
        QTest::sendKeyEvent(QTest::Click, inner, static_cast<Qt::Key>(key), control, Qt::ControlModifier);
        QTest::sendKeyEvent(QTest::Click, inner, static_cast<Qt::Key>(key), control,
                            Qt::ControlModifier | Qt::ShiftModifier);
    }
    EXPECT_EQ(code.GetText(), u"abc");
    // A binding of one of those keys is cleared by the styles.
    code.Send(2070, 0x20047, sci::SelectAll);  // SCI_ASSIGNCMDKEY Ctrl+G
    code.SetupStyles();
    QTest::sendKeyEvent(QTest::Click, inner, Qt::Key_G, QString(QChar(7)), Qt::ControlModifier);
    EXPECT_EQ(code.Send(sci::GetSelectionEmpty), 1);
    events.log.clear();
    QTest::keyClick(inner, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_NE(std::find(events.log.begin(), events.log.end(), "key 13 8192"), events.log.end());
    events.keyResult = 1;
    QTest::keyClick(inner, Qt::Key_Q);
    EXPECT_EQ(code.GetText(), u"abc");
    events.keyResult = 0;
    QTest::keyClick(inner, Qt::Key_Q);
    EXPECT_EQ(code.GetText().size(), 4u);

    plat::WindowListener& listener = code;
    listener.onFilesDropped(code.window(), {u"/tmp/a.txt", u"/tmp/b.txt"});
    EXPECT_EQ(events.dropped, (std::vector<WideText>{u"/tmp/a.txt", u"/tmp/b.txt"}));
}

// The menu's items in table order; read-only with a selection: cut and delete disabled, copy
// enabled, paste enabled while the clipboard holds text. The popup opens at the mouse + (3, 3).
TEST_F(EditorTest, MenuItemsAndEnableRules) {
    code.SetText(u"hello world");
    code.Send(sci::SetSel, 0, 5);
    code.SetReadOnly(true);
    EXPECT_TRUE(code.IsReadOnly());
    world.cursor = {200, 150};
    world.clipboard = u"x";
    code.ShowMenu();
    world.clipboard.clear();
    code.ShowMenu();
    ASSERT_EQ(world.popups.size(), 2u);
    EXPECT_EQ(world.popups[0].topLevelId, 8000);
    EXPECT_EQ(world.popups[0].screen, (plat::Point{203, 153}));
    struct Row {
        const char16_t* caption;
        int id;
        bool enabled;
    };
    const Row rows[] = {{u"复制(&O)", 8003, true},
                        {u"粘贴(&P)", 8004, true},
                        {u"", 0, false},
                        {u"剪切(&C)", 8002, false},
                        {u"删除(&D)", 8005, false},
                        {u"撤销(&U)", 8001, true},
                        {u"全选(&A)", 8006, true},
                        {u"", 0, false},
                        {u"复制全部", 8007, true},
                        {u"粘贴全部", 8008, true}};
    const auto& items = world.popups[0].items;
    ASSERT_EQ(items.size(), std::size(rows));
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].caption, rows[i].caption) << i;
        EXPECT_EQ(items[i].commandId, rows[i].id) << i;
        EXPECT_EQ(items[i].separator, rows[i].id == 0) << i;
        if (rows[i].id != 0) {
            EXPECT_EQ(items[i].enabled, rows[i].enabled) << i;
        }
    }
    EXPECT_FALSE(world.popups[1].items[1].enabled);  // paste with an empty clipboard

    code.SetReadOnly(false);
    code.ShowMenu();
    EXPECT_TRUE(world.popups[2].items[3].enabled);
    EXPECT_TRUE(world.popups[2].items[4].enabled);
}

// "复制全部" copies the whole text; "粘贴全部" in LF mode replaces it with lone CRs turned into LFs
// and CRLFs kept; an empty clipboard empties it. The chosen item arrives from the popup.
TEST_F(EditorTest, CopyAllAndPasteAll) {
    code.SetText(u"第一\n第二");
    world.popupAnswers = {8007};
    code.ShowMenu();
    EXPECT_EQ(world.clipboard, u"第一\n第二");

    code.Send(sci::SetEolMode, 2);
    world.clipboard = u"a\rb\r\nc\nd";
    world.popupAnswers = {8008};
    code.ShowMenu();
    EXPECT_EQ(code.GetText(), u"a\nb\r\nc\nd");
    world.clipboard.clear();
    code.OnMenuCommand(8008);
    EXPECT_EQ(code.GetText(), u"");
    code.Send(sci::SetEolMode, 0);
    world.clipboard = u"a\rb\nc";
    code.OnMenuCommand(8008);
    EXPECT_EQ(code.GetText(), u"a\r\nb\r\nc");

    code.SetText(u"select me");
    code.OnMenuCommand(8006);
    EXPECT_EQ(code.GetSelectedText(), u"select me");
    code.OnMenuCommand(8005);
    EXPECT_EQ(code.GetText(), u"");
    code.OnMenuCommand(8001);
    EXPECT_EQ(code.GetText(), u"select me");
}

// Before its window exists the editor keeps text, read-only state and wrapping and sends nothing;
// a copy shares the menu and keeps the tag.
TEST(CodeEditorPhases, SettingsWaitForTheWindow) {
    plat::Window form = plat::Window::createForm(300, 200, nullptr);
    rg_KorvaneHuoHuaBianJiKuang1 editor;
    editor.tag = 7;
    editor.SetText(u"早\r\n");
    editor.SetReadOnly(true);
    editor.SetWrapAtCharacters(true);
    EXPECT_EQ(editor.Send(sci::GetTextLength), 0);
    EXPECT_EQ(editor.GetText(), u"早\r\n");
    ASSERT_TRUE(editor.Create(form, 0, 0, 200, 100, 101));
    EXPECT_EQ(editor.GetText(), u"早\r\n");
    EXPECT_TRUE(editor.IsReadOnly());
    EXPECT_EQ(editor.Send(sci::GetWrapMode), sci::WrapChar);

    rg_KorvaneHuoHuaBianJiKuang1 copy;
    copy.CopyFrom(editor);
    EXPECT_EQ(copy.tag, 7);
    EXPECT_EQ(&copy.menu.Menu(), &editor.menu.Menu());
    editor.Destroy();
    EXPECT_FALSE(editor.WindowExists());
    EXPECT_EQ(editor.Send(sci::GetTextLength), 0);
    form.destroy();
}

TEST(EditorMenus, DefinitionTexts) {
    const WideText code = rg_HuoHuaBianJiKuangYouJianCaiChanLei().DefinitionText();
    const WideText rich = rg_ChaoJiBianJiKuangYouJianCaiChanLei().DefinitionText();
    EXPECT_TRUE(
        code.startsWith(u"2\n0\n顶级菜单\n顶级菜单\n8000\n\n\n0\n0\n0\n0\n0\n-1\n1\n复制(&O)\n复制\n8003\n"));
    EXPECT_TRUE(code.endsWith(u"\n1\n粘贴全部\n粘贴全部\n8008\n\n\n0\n0\n0\n0\n0\n-1"));
    EXPECT_NE(code.find(u"\n1\n\n\n0\n\n\n0\n0\n1\n0\n0\n-1\n"), WideText::npos);  // a separator
    EXPECT_EQ(std::count(code.begin(), code.end(), u'\n'), 11 * 12);
    EXPECT_TRUE(
        rich.startsWith(u"1\n0\n顶级菜单\n顶级菜单\n9000\n\n\n0\n0\n0\n0\n0\n1\n撤销(&U)\n撤销\n9001\n"));
    EXPECT_TRUE(rich.endsWith(u"\n1\n全选(&A)\n全选\n9006\n\n\n0\n0\n0\n0\n0"));
    EXPECT_EQ(std::count(rich.begin(), rich.end(), u'\n'), 9 * 11);
}

// The rich edit: the program's font, its menu (undo disabled with nothing to undo), its keys and
// drops, plain text, read-only and background colour.
TEST_F(EditorTest, RichEditMenuAndServices) {
    rg_KorvaneChaoJiBianJiKuang1 rich;
    rich.SetText(u"你好 world");
    rich.SetBackColour(0x0000FF);
    ASSERT_TRUE(rich.Create(form, 0, 210, 300, 80, 102));
    EXPECT_EQ(rich.FontDescription(), u"微软雅黑, 11, 0, 0, 0, 0, 0");
    EXPECT_EQ(rich.GetText(), u"你好 world");
    rich.KeyDown.bind(&EditorEvents::onKey, events.receiver());
    rich.FilesDropped.bind(&EditorEvents::onDrop, events.receiver());

    world.cursor = {10, 20};
    rich.ShowMenu();
    ASSERT_EQ(world.popups.size(), 1u);
    EXPECT_EQ(world.popups[0].topLevelId, 9000);
    EXPECT_EQ(world.popups[0].screen, (plat::Point{13, 23}));
    const auto& items = world.popups[0].items;
    const std::vector<std::pair<WideText, int>> rows = {
        {u"撤销(&U)", 9001}, {u"", 0}, {u"剪切(&C)", 9002}, {u"复制(&O)", 9003}, {u"粘贴(&P)", 9004},
        {u"删除(&D)", 9005}, {u"", 0}, {u"全选(&A)", 9006}};
    ASSERT_EQ(items.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(items[i].caption, rows[i].first);
        EXPECT_EQ(items[i].commandId, rows[i].second);
        EXPECT_EQ(items[i].separator, rows[i].second == 0);
    }
    EXPECT_FALSE(items[0].enabled);  // nothing to undo
    EXPECT_FALSE(items[2].enabled);  // no selection
    EXPECT_FALSE(items[3].enabled);
    EXPECT_TRUE(items[7].enabled);

    world.popupAnswers = {9006};
    rich.ShowMenu();
    EXPECT_EQ(rich.edit().selection(), (std::pair<int, int>{0, 8}));
    rich.OnMenuCommand(9005);
    EXPECT_EQ(rich.GetText(), u"");
    rich.ShowMenu();
    EXPECT_TRUE(world.popups.back().items[0].enabled);  // the deletion can be undone
    rich.OnMenuCommand(9001);
    EXPECT_EQ(rich.GetText(), u"你好 world");
    rich.edit().setSelection(0, 2);
    rich.SetReadOnly(true);
    rich.ShowMenu();
    EXPECT_FALSE(world.popups.back().items[2].enabled);
    EXPECT_TRUE(world.popups.back().items[3].enabled);
    EXPECT_FALSE(world.popups.back().items[5].enabled);

    QWidget* inner = innerEditor(rich.window());
    QTest::keyClick(inner, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(events.log.back(), "key 65 8192");
    plat::WindowListener& listener = rich;
    listener.onFilesDropped(rich.window(), {u"/x/y.txt"});
    EXPECT_EQ(events.dropped, std::vector<WideText>{u"/x/y.txt"});

    const plat::Bitmap picture = rich.window().capture();
    EXPECT_EQ(picture.colourAt(picture.width() - 5, picture.height() - 5), 0x0000FFu);
}

namespace {

// Rows from the first to the last that hold a pixel other than the background colour.
int InkHeight(const plat::Bitmap& picture, uint32_t background) {
    int top = -1, bottom = -1;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width() - 20; ++x)  // the scroll bar's column stays out
            if (picture.colourAt(x, y) != background) {
                if (top < 0) top = y;
                bottom = y;
                break;
            }
    return top < 0 ? 0 : bottom - top + 1;
}

}  // namespace

// A background colour, set before or after the window is made, keeps the program's font: the text
// is drawn as tall as in a box without one.
TEST_F(EditorTest, RichEditBackgroundKeepsTheFont) {
    plat::InitToolTips(0x008000, 3);  // the controls' tooltip look: an application style sheet
    rg_KorvaneChaoJiBianJiKuang1 plain;
    rg_KorvaneChaoJiBianJiKuang1 before;
    rg_KorvaneChaoJiBianJiKuang1 after;
    before.SetBackColour(0xE0FFFF);
    int y = 0;
    for (rg_KorvaneChaoJiBianJiKuang1* rich : {&plain, &before, &after}) {
        rich->SetText(u"字体Hg");
        ASSERT_TRUE(rich->Create(form, 0, y, 300, 80, 102 + y));
        y += 90;
    }
    after.SetBackColour(0xE0FFFF);
    const plat::FontSpec spec = FontSpecFromDescription(plain.FontDescription());
    for (rg_KorvaneChaoJiBianJiKuang1* rich : {&plain, &before, &after}) {
        const QFont font = innerEditor(rich->window())->font();
        EXPECT_EQ(font.pixelSize(), spec.pixelHeight);
        EXPECT_EQ(font.family(), QString::fromStdU16String(spec.face));
    }
    const auto inkHeight = [](const plat::Bitmap& picture) {
        const uint32_t background = picture.colourAt(2, picture.height() - 3);
        return InkHeight(picture, background);
    };
    const int height = inkHeight(plain.window().capture());
    EXPECT_GT(height, spec.pixelHeight / 2);
    const plat::Bitmap coloured = after.window().capture();
    EXPECT_EQ(coloured.colourAt(2, coloured.height() - 3), 0xE0FFFFu);
    EXPECT_EQ(inkHeight(coloured), height);
    EXPECT_EQ(inkHeight(before.window().capture()), height);
}

// Files dragged onto either editor reach FilesDropped, in order, and never become text; a drag
// of plain text is left to the editor.
TEST_F(EditorTest, FileDropsReachTheEvent) {
    rg_KorvaneChaoJiBianJiKuang1 rich;
    ASSERT_TRUE(rich.Create(form, 0, 210, 300, 80, 102));
    rich.FilesDropped.bind(&EditorEvents::onDrop, events.receiver());
    code.SetText(u"abc");
    for (plat::Window* window : {&code.window(), &rich.window()}) {
        events.dropped.clear();
        QWidget* view = qobject_cast<QAbstractScrollArea*>(innerEditor(*window))->viewport();
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile("/tmp/一.txt"), QUrl::fromLocalFile("/tmp/two.md")});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &drop);
        EXPECT_EQ(events.dropped, (std::vector<WideText>{u"/tmp/一.txt", u"/tmp/two.md"}));
    }
    EXPECT_EQ(code.GetText(), u"abc");
    EXPECT_EQ(rich.GetText(), u"");
}
