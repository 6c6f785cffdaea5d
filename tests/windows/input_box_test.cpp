#include "windows/input_box.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "input_box_test_support.h"
#include "platform/application.h"
#include "platform/fake/fake_outside_world.h"
#include "settings/settings_file.h"
#include "support/platform_test_application.h"
#include "support/time_factor.h"
#include "util/file_basics.h"
#include "util/globals.h"
#include "util/system_hooks.h"
#include "widgets/control_states.h"

using namespace input_box_test;

namespace {

// Label rules of the instruction list, one row per case.
TEST(InstructionLabels, LinesItemsAndLabelRemoval) {
    const TextArray lines = SplitInstructionLines(u"a\r\n\r\n b \rc\n\n\u3000");
    ASSERT_EQ(lines.count(), 3);
    EXPECT_EQ(lines[0], u"a");
    EXPECT_EQ(lines[1], u"b");
    EXPECT_EQ(lines[2], u"c");
    EXPECT_EQ(SplitInstructionLines(u" \r\n\t").count(), 0);

    EXPECT_EQ(OwnInstructionItemText(u"写一段"), u"【自定义】写一段");
    EXPECT_EQ(OwnInstructionItemText(u"【标签】写一段"), u"【标签】写一段");
    EXPECT_EQ(OwnInstructionItemText(u"[-]"), u"【自定义】[-]");

    struct Case {
        const char16_t* item;
        const char16_t* plain;
        const char16_t* strict;
    };
    const Case cases[] = {
        {u"【自定义】x", u"x", u"x"},
        {u"【标签】x", u"x", u"【标签】x"},
        {u"【标签】x【自定义】", u"x【自定义】", u"x【自定义】"},
        {u"【没有结尾x", u"【没有结尾x", u"【没有结尾x"},
        {u"x【自定义】y", u"x【自定义】y", u"x【自定义】y"},
        {u"【】", u"", u"【】"},
        {u"", u"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RemoveInstructionLabel(c.item, false), c.plain) << WideText(c.item).size();
        EXPECT_EQ(RemoveInstructionLabel(c.item, true), c.strict) << WideText(c.item).size();
    }
}

// "修改" keeps the old item's label unless the new line brings its own.
TEST(InstructionLabels, ModifiedItemText) {
    struct Case {
        const char16_t* oldItem;
        const char16_t* line;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"【自定义】x", u"y", u"【自定义】y"}, {u"【标签】x", u"y", u"【标签】y"},
        {u"【标签】x", u"【新】y", u"【新】y"}, {u"【自定义】x", u"【新】y", u"【新】y"},
        {u"【残缺x", u"y", u"【自定义】y"},
    };
    for (const Case& c : cases) EXPECT_EQ(ModifiedInstructionItemText(c.oldItem, c.line), c.expected);
}

const WideText Section = u"编辑工具";
const WideText BuiltIn = u"【润色】abc\r\n【扩写】def";

struct InputBoxTest : ::testing::Test {
    plat::FakeOutsideWorld world;
    rg_KorvaneShuRuKuangLei box;

    void SetUp() override {
        plat::SetDpiScaleForTesting(1.0);
        GlobalSettings.resetToDefault();
    }
    void TearDown() override {
        GlobalSettings.resetToDefault();
        world.keysDown.clear();
    }

    static void store(const WideText& value) {
        GlobalSettings.CurrentSection = Section;
        GlobalSettings.SetText(OwnInstructionsKey, value);
    }
    static WideText stored() {
        GlobalSettings.CurrentSection = Section;
        return GlobalSettings.GetText(OwnInstructionsKey, u"<none>");
    }
    void openWithList(const WideText& content = u"text") {
        box.Open(content, u"提示", {}, false, BuiltIn, {}, Section);
        ASSERT_TRUE(box.WindowExists());
    }
    std::vector<WideText> items() {
        std::vector<WideText> texts;
        rg_KorvaneZuGeKuang1& list = box.instructionList();
        for (int i = 0; i < list.items.count(); ++i) texts.push_back(list.GetItemText(i));
        return texts;
    }
    int32_t show(WideText* result, const std::function<void()>& during, const WideText& caption = {}) {
        return WhileShown([&] { return box.ShowModal(u"原文", u"提示", caption, result); }, during,
                          [&] { return box.form(); });
    }

    // Opens the list with a click on its three squares and chooses row `row` with a click.
    void choose(int row) {
        rg_KorvaneZuGeKuang1& list = box.instructionList();
        QWidget* surface = widgetOf(list.visibleSurface().window());
        const auto at = [&](int x, int y) {
            world.cursor = list.visibleSurface().window().toScreen({x, y});
            // The row under the pointer becomes hot on a move.
            QMouseEvent move(QEvent::MouseMove, QPointF(x, y), QPointF(surface->mapToGlobal(QPoint(x, y))),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(surface, &move);
            QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(x, y));
        };
        at(list.ButtonLeft() + 2, list.FaceHeight / 2);
        ASSERT_EQ(list.ListOpen, 1);
        const int top = list.opensUpward ? 0 : list.FaceHeight;
        at(20, top + list.PaddingPixels() / 2 + (row - list.FirstVisibleRow) * list.RowHeight() +
                   list.RowHeight() / 2);
        ASSERT_EQ(list.ListOpen, 0);
    }
    std::vector<WideText> messages() {
        std::vector<WideText> texts;
        for (const auto& call : world.messageBoxes) texts.push_back(call.text);
        return texts;
    }
};

using Texts = std::vector<WideText>;

}  // namespace

// View-only: the default title, no "确定" and no tool row, a grey read-only text, "关闭", and the
// close box asks nothing. The window stays above others, without an owner.
TEST_F(InputBoxTest, ViewOnlyShowing) {
    const int32_t result = show(nullptr, [&] {
        const plat::Window& form = box.form();
        EXPECT_EQ(form.text(), u"信息：");
        EXPECT_TRUE(form.isTopmost());
        EXPECT_FALSE(form.parent().exists());
        EXPECT_EQ(form.clientRect().right, 884);
        EXPECT_EQ(form.clientRect().bottom, 610);
        EXPECT_FALSE(box.controls().okButton.window().isVisible());
        EXPECT_FALSE(box.controls().toolRow.isVisible());
        EXPECT_FALSE(box.instructionList().window().isVisible());
        EXPECT_TRUE(box.textArea().IsReadOnly());
        EXPECT_EQ(box.textArea().GetText(), u"原文");
        EXPECT_EQ(box.controls().cancelButton.GetText(), u"关闭");
        const plat::Bitmap picture = box.textArea().window().capture();
        EXPECT_EQ(picture.colourAt(picture.width() - 10, picture.height() - 10), 0xECECECu);
        EXPECT_EQ(box.initialText, u"");
        pressCloseBox(form);
        EXPECT_FALSE(form.exists());
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(world.messageBoxes.empty());
    EXPECT_FALSE(box.WindowExists());
}

// A showing waits on the window's messages instead of polling: over a second with nothing to do
// the event dispatcher is entered a few times, not once a millisecond (the fake world's sleep does
// not sleep at all, so a polling wait spins without end).
TEST_F(InputBoxTest, AWaitingShowingDoesNotSpin) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    ASSERT_NE(dispatcher, nullptr);
    int rounds = 0;
    const auto counted = [&] { ++rounds; };
    QTimer close;
    close.setSingleShot(true);
    QObject::connect(&close, &QTimer::timeout, [&] { click(box.controls().cancelButton); });
    const int32_t result = show(nullptr, [&] {
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &close, counted);
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &close, counted);
        close.start(1000);
    });
    QObject::disconnect(dispatcher, nullptr, &close, nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(box.WindowExists());
    // The caret's blinking and the close itself wake it now and then.
    EXPECT_LT(rounds, 100);
}

// Input: the default title "输入："; "确定" returns 1 with the edited text in the result.
TEST_F(InputBoxTest, OkReturnsTheEditedText) {
    WideText result = u"untouched";
    const int32_t confirmed = show(&result, [&] {
        EXPECT_EQ(box.form().text(), u"输入：");
        EXPECT_TRUE(box.controls().okButton.window().isVisible());
        EXPECT_TRUE(box.controls().toolRow.isVisible());
        EXPECT_FALSE(box.textArea().IsReadOnly());
        EXPECT_EQ(box.controls().cancelButton.GetText(), u"取消");
        const plat::Bitmap picture = box.textArea().window().capture();
        EXPECT_EQ(picture.colourAt(picture.width() - 10, picture.height() - 10), 0xFFFFFFu);
        typeInto(box.textArea().window(), QStringLiteral("新的内容"));
        click(box.controls().okButton);
    });
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(result, u"新的内容");
    EXPECT_EQ(box.confirmed, 1);
}

// "取消" and the close box (after OK to the question) return 0 with the result untouched; Cancel
// to the question keeps the window open. An unchanged text closes without a question.
TEST_F(InputBoxTest, CancelAndTheCloseBoxLeaveTheResult) {
    WideText result = u"untouched";
    EXPECT_EQ(show(
                  &result, [&] { click(box.controls().cancelButton); }, u"标题"),
              0);
    EXPECT_EQ(result, u"untouched");

    EXPECT_EQ(show(&result, [&] { pressCloseBox(box.form()); }), 0);
    EXPECT_TRUE(world.messageBoxes.empty());

    world.messageBoxAnswers = {plat::message_box::IdCancel, plat::message_box::IdOk};
    EXPECT_EQ(show(&result,
                   [&] {
                       typeInto(box.textArea().window(), QStringLiteral("改过"));
                       pressCloseBox(box.form());
                       EXPECT_TRUE(box.WindowExists());
                       pressCloseBox(box.form());
                       EXPECT_FALSE(box.WindowExists());
                   }),
              0);
    EXPECT_EQ(result, u"untouched");
    ASSERT_EQ(world.messageBoxes.size(), 2u);
    EXPECT_EQ(world.messageBoxes[0].text, u"内容已经修改，确认要放弃？");
    EXPECT_EQ(world.messageBoxes[0].caption, u"信息:");
    EXPECT_EQ(world.messageBoxes[0].flags, plat::message_box::OkCancel);
}

// The end closes every box as its close box does, before the showing's own wait has its turn: an
// edited text goes without a question (nobody is left to answer it; what the box keeps was taken by
// the end's save), and the showing returns as cancelled.
TEST_F(InputBoxTest, AnEndClosesAnEditedBoxWithoutAQuestion) {
    // Once asked for, the end stays asked for in the whole process: this runs in a child of its own.
    EXPECT_EXIT(
        {
            WideText result = u"untouched";
            const int32_t confirmed = show(&result, [&] {
                typeInto(box.textArea().window(), QStringLiteral("改过"));
                RequestProgramEnd();
                pressCloseBox(box.form());
            });
            std::fprintf(stderr, "result %d, %zu questions, window %s\n", confirmed,
                         world.messageBoxes.size(), box.WindowExists() ? "open" : "gone");
            std::fflush(stderr);
            std::_Exit(confirmed == 0 && result == u"untouched" && world.messageBoxes.empty() &&
                               !box.WindowExists()
                           ? 0
                           : 1);
        },
        ::testing::ExitedWithCode(0), "result 0, 0 questions, window gone");
}

// The tool row: "清空" empties, "粘贴" replaces everything with the clipboard, "恢复" brings the
// content back; a drop of files replaces the text with their paths.
TEST_F(InputBoxTest, ToolRowAndFileDrops) {
    box.Open(u"原来的", {}, {}, false);
    rg_KorvaneChaoJiBianJiKuang1& text = box.textArea();
    click(box.controls().clearButton);
    EXPECT_EQ(text.GetText(), u"");
    world.clipboard = u"剪贴板\r\n第二行";
    text.SetText(u"旧的内容");
    click(box.controls().pasteButton);
    EXPECT_EQ(text.GetText(), u"剪贴板\n第二行");
    click(box.controls().restoreButton);
    EXPECT_EQ(text.GetText(), u"原来的");

    dropFiles(text.window(),
              {QUrl::fromLocalFile("/nowhere/一.txt"), QUrl::fromLocalFile("/nowhere/two.md")});
    EXPECT_EQ(text.GetText(), u"/nowhere/一.txt\n/nowhere/two.md");
    world.keysDown = {plat::vk::Control};
    dropFiles(text.window(), {QUrl::fromLocalFile("/nowhere/一.txt")});
    EXPECT_EQ(text.GetText(), u"一");
    box.controls().closeForm();
}

// A stored value of two lines, the second with a label of its own: the user's items, the separator,
// then the built-in items, numbered, none selected. "添加" puts the new lines on top in order,
// keeps the text and stores the lines joined by "\r\n" (character 30 in the file).
TEST_F(InputBoxTest, StoredInstructionsAndAdding) {
    store(u"line1\r\n【标签】line2");
    openWithList(u"a\r\n\r\n b ");
    rg_KorvaneZuGeKuang1& list = box.instructionList();
    EXPECT_EQ(items(), (Texts{u"【自定义】line1", u"【标签】line2", u"[-]", u"【润色】abc", u"【扩写】def"}));
    EXPECT_EQ(list.Numbered, 1);
    EXPECT_EQ(list.GetSelectedIndex(), -1);
    EXPECT_EQ(list.GetText(), u"");
    EXPECT_EQ(list.items.at(0)->IconIndex, 1);
    EXPECT_EQ(list.items.at(2)->IconIndex, -1);
    EXPECT_TRUE(list.window().isVisible());
    EXPECT_TRUE(box.addButton().window().isVisible());

    click(box.addButton());
    EXPECT_EQ(items(), (Texts{u"【自定义】a", u"【自定义】b", u"【自定义】line1", u"【标签】line2", u"[-]",
                              u"【润色】abc", u"【扩写】def"}));
    EXPECT_EQ(box.textArea().GetText(), u"a\n\n b ");
    EXPECT_EQ(list.GetSelectedIndex(), 0);
    EXPECT_EQ(box.selectionGuard, 0);
    box.controls().closeForm();

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("input_box_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const WideText file = FromFsPath(folder / "软件配置.ini");
    ASSERT_TRUE(GlobalSettings.Save(file));
    rg_KorvaneNeiCunPeiZhiJiLei reread;
    reread.Load(file);
    EXPECT_EQ(reread.GetValue(Section, OwnInstructionsKey, {}),
              u"a\x1e"
              u"b\x1eline1\x1e【标签】line2");
    std::filesystem::remove_all(folder);
}

// Without a separator "添加" makes one; an empty text only says so.
TEST_F(InputBoxTest, AddingToAnEmptyList) {
    openWithList(u" \r\n ");
    EXPECT_EQ(items(), (Texts{u"【润色】abc", u"【扩写】def"}));
    click(box.addButton());
    EXPECT_EQ(messages(), Texts{u"指令为空，不能添加！"});
    EXPECT_EQ(world.messageBoxes[0].caption, u"信息:");
    EXPECT_EQ(world.messageBoxes[0].flags, plat::message_box::IconInformation);
    box.textArea().SetText(u"【我的】x");
    click(box.addButton());
    EXPECT_EQ(items(), (Texts{u"【我的】x", u"[-]", u"【润色】abc", u"【扩写】def"}));
    EXPECT_EQ(stored(), u"【我的】x");
    box.controls().closeForm();
}

// "删除" needs one of the user's items; the last one takes the separator with it.
TEST_F(InputBoxTest, DeletingOwnInstructions) {
    store(u"only");
    openWithList();
    rg_KorvaneZuGeKuang1& list = box.instructionList();
    click(box.deleteButton());
    list.SelectItem(2);
    click(box.deleteButton());
    EXPECT_EQ(messages(), (Texts{u"请先选择一个你自己的添加的指令才能删除！",
                                 u"请先选择一个你自己的添加的指令才能删除！"}));
    EXPECT_EQ(items().size(), 4u);
    list.SelectItem(0);
    click(box.deleteButton());
    EXPECT_EQ(items(), (Texts{u"【润色】abc", u"【扩写】def"}));
    EXPECT_EQ(stored(), u"");
    box.controls().closeForm();
}

// "修改" rewrites the selected own item with the first line of the text, keeping its label.
TEST_F(InputBoxTest, ModifyingOwnInstructions) {
    struct Case {
        const char16_t* storedLine;
        const char16_t* text;
        const char16_t* item;
        const char16_t* message;
    };
    const Case cases[] = {
        {u"x", u"y\r\nsecond", u"【自定义】y", nullptr},
        {u"【标签】x", u"y", u"【标签】y", nullptr},
        {u"【标签】x", u"【新】y", u"【新】y", nullptr},
        {u"x", u"\r\n ", u"【自定义】x", u"指令为空，不能修改！"},
    };
    for (const Case& c : cases) {
        world.messageBoxes.clear();
        store(c.storedLine);
        openWithList(c.text);
        box.instructionList().SelectItem(0);
        click(box.modifyButton());
        EXPECT_EQ(items()[0], c.item);
        EXPECT_EQ(stored(), RemoveInstructionLabel(c.item, true));
        EXPECT_EQ(messages(), c.message ? Texts{c.message} : Texts{});
        box.controls().closeForm();
    }
    world.messageBoxes.clear();
    openWithList();
    box.instructionList().SelectItem(3);
    click(box.modifyButton());
    EXPECT_EQ(messages(), Texts{u"请先选择一个你自己的添加的指令才能修改！"});
    box.controls().closeForm();
}

// Choosing an item with the mouse puts its text without the label alone into the text area.
TEST_F(InputBoxTest, ChoosingAnInstruction) {
    store(u"line1");
    openWithList(u"一些内容\r\n两行");
    ASSERT_TRUE(
        QTest::qWaitForWindowActive(widgetOf(box.form()), static_cast<int>(test_support::ScaledMs(5000))));
    choose(0);
    EXPECT_EQ(box.textArea().GetText(), u"line1");
    choose(2);
    EXPECT_EQ(box.textArea().GetText(), u"abc");
    box.controls().closeForm();
}

// A showing started while another waits replaces it: the earlier one returns 0 and keeps its
// result; the later one works as usual.
TEST_F(InputBoxTest, ALaterShowingReplacesTheWaitingOne) {
    WideText first = u"first";
    WideText second = u"second";
    int32_t secondResult = -1;
    const int32_t firstResult = show(&first, [&] {
        typeInto(box.textArea().window(), QStringLiteral("不该交出"));
        secondResult = WhileShown([&] { return box.ShowModal(u"第二次", {}, {}, &second); },
                                  [&] {
                                      EXPECT_EQ(box.textArea().GetText(), u"第二次");
                                      click(box.controls().okButton);
                                  },
                                  [&] { return box.form(); });
    });
    EXPECT_EQ(firstResult, 0);
    EXPECT_EQ(first, u"first");
    EXPECT_EQ(secondResult, 1);
    EXPECT_EQ(second, u"第二次");
}

// At a 884 x 610 client and factor 1 the list row and the buttons sit as the layout says.
TEST_F(InputBoxTest, LayoutWithTheList) {
    openWithList();
    const auto rect = [](const plat::Window& w) {
        const plat::Point p = w.posInParent();
        return std::vector<int>{p.x, p.y, w.clientRect().right, w.clientRect().bottom};
    };
    const std::vector<int> prompt = rect(box.controls().prompt.window());
    EXPECT_EQ(prompt[0], 5);
    EXPECT_EQ(prompt[1], 5);
    EXPECT_EQ(prompt[2], 874);
    EXPECT_EQ(prompt[3], EstimateWrappedTextHeight(u"提示", 872, &box.textMetrics));
    EXPECT_GT(box.textMetrics.Width, 0);
    EXPECT_GT(box.textMetrics.Height, 0);
    const std::vector<int> list = rect(box.instructionList().window());
    EXPECT_EQ(list[0], 5);
    EXPECT_EQ(list[1], prompt[1] + prompt[3] + 5);
    EXPECT_EQ(list[2], 659);
    EXPECT_EQ(rect(box.addButton().window()), (std::vector<int>{671, list[1], 70, 30}));
    EXPECT_EQ(rect(box.modifyButton().window()), (std::vector<int>{740, list[1], 70, 30}));
    EXPECT_EQ(rect(box.deleteButton().window()), (std::vector<int>{809, list[1], 70, 30}));
    const std::vector<int> text = rect(box.textArea().window());
    EXPECT_EQ(text[0], 5);
    EXPECT_EQ(text[1], list[1] + list[3] + 5);
    EXPECT_EQ(text[2] + 2, 874);  // the thin edge is outside the client area
    const std::vector<int> row = rect(box.controls().toolRow);
    EXPECT_EQ(row, (std::vector<int>{5, text[1] + text[3] + 2 + 5, 581, 45}));
    EXPECT_EQ(row[1] + row[3], 605);
    const std::vector<int> cancel = rect(box.controls().cancelButton.window());
    EXPECT_EQ(cancel[0] + cancel[2], 879);
    EXPECT_EQ(cancel[1], row[1]);
    const std::vector<int> ok = rect(box.controls().okButton.window());
    EXPECT_EQ(ok[0] + ok[2], cancel[0] - 5);
    EXPECT_EQ(ok[1], cancel[1]);
    box.controls().closeForm();
}

// Bad input leaves a usable window: long, blank or separator-like stored lists, a huge drop and a
// huge prompt.
TEST_F(InputBoxTest, BadInputKeepsTheWindowUsable) {
    WideText many;
    for (int i = 0; i < 2000; ++i) many += u"指令" + WideText::number(i) + u"\r\n";
    store(many);
    openWithList();
    EXPECT_EQ(items().size(), 2003u);
    EXPECT_EQ(box.instructionList().FindSeparator(), 2000);
    box.instructionList().SelectItem(1999);
    click(box.deleteButton());
    EXPECT_EQ(items().size(), 2002u);

    store(u"\r\n  \r\n");
    openWithList();
    EXPECT_EQ(items(), (Texts{u"[-]", u"【润色】abc", u"【扩写】def"}));
    box.instructionList().SelectItem(0);
    click(box.deleteButton());
    EXPECT_EQ(messages().back(), u"请先选择一个你自己的添加的指令才能删除！");

    store(u"[-]\r\nx");
    openWithList();
    EXPECT_EQ(items(), (Texts{u"【自定义】[-]", u"【自定义】x", u"[-]", u"【润色】abc", u"【扩写】def"}));
    EXPECT_EQ(box.instructionList().FindSeparator(), 2);

    QList<QUrl> files;
    for (int i = 0; i < 10000; ++i)
        files.append(QUrl::fromLocalFile(QStringLiteral("/nowhere/%1.txt").arg(i)));
    dropFiles(box.textArea().window(), files);
    EXPECT_TRUE(box.textArea().GetText().startsWith(u"/nowhere/0.txt\n/nowhere/1.txt"));

    box.Open({}, WideText(100 * 1024, u'长'), {}, false);
    const plat::Rect client = box.form().clientRect();
    EXPECT_LE(box.controls().prompt.window().clientRect().bottom, client.bottom / 2);
    EXPECT_GT(box.textArea().window().clientRect().bottom, 100);
    const plat::Window& cancel = box.controls().cancelButton.window();
    EXPECT_LE(cancel.posInParent().y + cancel.clientRect().bottom, client.bottom);
    click(box.controls().cancelButton);
    EXPECT_FALSE(box.WindowExists());
}

// The workbench's dialog log answers a showing without a window.
TEST_F(InputBoxTest, StandInAnswersWithoutAWindow) {
    struct Call {
        WideText title;
        WideText text;
        uint32_t flags;
    };
    std::vector<Call> calls;
    int answer = plat::message_box::IdOk;
    InputBoxStandInHook() = [&](const WideText& title, const WideText& text, uint32_t flags) {
        calls.push_back({title, text, flags});
        return std::optional<int>(answer);
    };
    WideText result = u"before";
    EXPECT_EQ(box.ShowModal(u"内容", u"提示", {}, &result), 1);
    EXPECT_EQ(result, u"内容");
    answer = plat::message_box::IdCancel;
    result = u"before";
    EXPECT_EQ(box.ShowModal(u"内容", u"提示", {}, &result), 0);
    EXPECT_EQ(result, u"before");
    EXPECT_EQ(box.ShowModal(u"关于", {}, u"疑点说明"), 0);
    InputBoxStandInHook() = nullptr;
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].title, u"输入：");
    EXPECT_EQ(calls[0].text, u"提示\r\n\r\n内容");
    EXPECT_EQ(calls[0].flags, plat::message_box::OkCancel);
    EXPECT_EQ(calls[2].title, u"疑点说明");
    EXPECT_EQ(calls[2].text, u"关于");
    EXPECT_EQ(calls[2].flags, plat::message_box::Ok);
    EXPECT_FALSE(box.WindowExists());
}

// The program's one box.
TEST(SharedInputBox, IsOneInstance) {
    EXPECT_EQ(&SharedInputBox(), &SharedInputBox());
    EXPECT_FALSE(SharedInputBox().WindowExists());
}

// Line breaks come back as "\r\n", so an untouched text of several lines counts as unchanged.
TEST_F(InputBoxTest, LineBreaksOfTheProgram) {
    WideText result;
    const auto showLines = [&](const std::function<void()>& during) {
        return WhileShown([&] { return box.ShowModal(u"一\r\n二\r\n", {}, {}, &result); }, during,
                          [&] { return box.form(); });
    };
    EXPECT_EQ(showLines([&] { pressCloseBox(box.form()); }), 0);
    EXPECT_TRUE(world.messageBoxes.empty());
    EXPECT_EQ(showLines([&] { click(box.controls().okButton); }), 1);
    EXPECT_EQ(result, u"一\r\n二\r\n");
}
