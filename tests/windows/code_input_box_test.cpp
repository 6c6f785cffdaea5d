/*
 * Tests the code input box through its modal and non-modal showings against a fake outside world
 * that records message boxes and serves the clipboard. The fixture pins the DPI scale to 1.0 so
 * that pixel positions can be compared exactly. Modal tests drive the open dialog from a callback
 * that runs while the box is showing. The tests check confirming with Ctrl+Enter, refusing a
 * second showing, the view-only text dialog, the tool row buttons, the question asked on closing,
 * the layout and file drops.
 */
#include "windows/code_input_box.h"

#include <gtest/gtest.h>

#include <QTest>

#include "input_box_test_support.h"
#include "platform/application.h"
#include "platform/fake/fake_outside_world.h"

using namespace input_box_test;

namespace {

struct CodeInputBoxTest : ::testing::Test {
    plat::FakeOutsideWorld world;
    rg_KorvaneHuoHuaShuRuKuangLei box;

    void SetUp() override { plat::SetDpiScaleForTesting(1.0); }

    // Hands WhileShown the blocking ShowModal call with a fixed two-line text, the checks to run
    // while the box is open, and the form accessor; the return value is ShowModal's result.
    int32_t show(WideText* result, const std::function<void()>& during, const WideText& caption = {}) {
        return WhileShown([&] { return box.ShowModal(u"第一行\r\n第二行", u"提示", caption, result); },
                          during, [&] { return box.form(); });
    }
};

}  // namespace

// Ctrl+Enter in the editor confirms; while the box is open a second showing returns 0 at once.
TEST_F(CodeInputBoxTest, CtrlEnterConfirmsAndASecondShowingIsRefused) {
    WideText result = u"untouched";
    WideText other = u"other";
    const int32_t confirmed = show(&result, [&] {
        EXPECT_EQ(box.form().text(), u"输入：");
        EXPECT_TRUE(box.form().isTopmost());
        EXPECT_EQ(box.textArea().Send(sci::GetWrapMode), sci::WrapChar);
        // A showing while the box is already open returns 0 and leaves its result string alone.
        EXPECT_EQ(box.ShowModal(u"又一次", {}, {}, &other), 0);
        EXPECT_EQ(other, u"other");
        EXPECT_EQ(box.textArea().GetText(), u"第一行\r\n第二行");
        QWidget* inner = innerEditor(box.textArea().window());
        inner->setFocus();
        // Ctrl+End puts the caret after the last line, so the typed x is appended to the second
        // line.
        QTest::keyClick(inner, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(inner, Qt::Key_X);
        // Shift+Ctrl+Return must not confirm; only plain Ctrl+Return closes the box with 1.
        QTest::keyClick(inner, Qt::Key_Return, Qt::ShiftModifier | Qt::ControlModifier);
        EXPECT_TRUE(box.WindowExists()) << "only Ctrl alone confirms";
        QTest::keyClick(inner, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_FALSE(box.WindowExists());
    });
    EXPECT_EQ(confirmed, 1);
    // startsWith is used so that anything the Shift+Ctrl+Return press left after the x does not
    // matter; the size is printed on failure.
    EXPECT_TRUE(result.startsWith(u"第一行\r\n第二行x")) << result.size();
}

// ShowTextDialog shows the text view-only in a box of its own: grey, read-only, "关闭", no
// question on closing, 0 returned.
TEST_F(CodeInputBoxTest, TextDialogIsViewOnly) {
    int checks = 0;
    // A zero timer fires inside the dialog's own event loop, so the box can be searched for by its
    // caption.
    QTimer::singleShot(0, [&] {
        plat::Window form;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && plat::Window::fromNative(top).text() == u"AI原文")
                form = plat::Window::fromNative(top);
        ASSERT_TRUE(form.exists());
        const plat::Window text = form.findChild(InputBoxControls::TextAreaId);
        const plat::Bitmap picture = text.capture();
        // Samples a pixel 10 px in from the bottom-right corner, where the grey read-only
        // background shows.
        EXPECT_EQ(picture.colourAt(picture.width() - 10, picture.height() - 10), 0xECECECu);
        EXPECT_FALSE(form.findChild(InputBoxControls::OkButtonId).isVisible());
        EXPECT_FALSE(form.findChild(InputBoxControls::ToolRowId).isVisible());
        ++checks;
        pressCloseBox(form);
    });
    EXPECT_EQ(ShowTextDialog(u"原文", u"这是AI返回的没有经过处理的原文（2字）：", u"AI原文"), 0);
    // The count proves the callback ran before ShowTextDialog returned.
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(world.messageBoxes.empty());
}

// Input mode: the tool row edits the text; a changed text asks before the close box closes.
TEST_F(CodeInputBoxTest, ToolRowAndClosingQuestion) {
    WideText result = u"untouched";
    // Answers are used in order: the first closing question is cancelled, the second accepted.
    world.messageBoxAnswers = {plat::message_box::IdCancel, plat::message_box::IdOk};
    const int32_t confirmed = show(&result, [&] {
        EXPECT_FALSE(box.textArea().IsReadOnly());
        EXPECT_EQ(box.controls().cancelButton.GetText(), u"取消");
        click(box.controls().clearButton);
        EXPECT_EQ(box.textArea().GetText(), u"");
        world.clipboard = u"粘贴的";
        click(box.controls().pasteButton);
        EXPECT_EQ(box.textArea().GetText(), u"粘贴的");
        // The pasted text differs from the original, so closing asks and the Cancel answer keeps
        // the box open.
        pressCloseBox(box.form());
        EXPECT_TRUE(box.WindowExists());
        click(box.controls().restoreButton);
        EXPECT_EQ(box.textArea().GetText(), u"第一行\r\n第二行");
        box.textArea().SetText(u"又改了");
        // The text was changed again after restoring, so closing asks once more and OK discards,
        // giving 0 and an unchanged result.
        pressCloseBox(box.form());
        EXPECT_FALSE(box.WindowExists());
    });
    EXPECT_EQ(confirmed, 0);
    EXPECT_EQ(result, u"untouched");
    ASSERT_EQ(world.messageBoxes.size(), 2u);
    EXPECT_EQ(world.messageBoxes[1].text, u"内容已经修改，确认要放弃？");
    EXPECT_EQ(world.messageBoxes[1].flags, plat::message_box::OkCancel);
}

// Without a list the text area follows the prompt directly; a drop replaces even a read-only text.
TEST_F(CodeInputBoxTest, LayoutAndDrops) {
    // With the last argument true, the box opens read-only and its cancel button reads 关闭.
    ASSERT_TRUE(box.Open(u"只读", u"提示", u"标题", true));
    EXPECT_FALSE(box.Open(u"again", {}, {}, true));
    const plat::Window& prompt = box.controls().prompt.window();
    const plat::Window& text = box.textArea().window();
    EXPECT_EQ(prompt.posInParent().y, 5);
    // A 5 px margin sits above the prompt and a 5 px gap below it, with no list in between.
    EXPECT_EQ(text.posInParent().y, 5 + prompt.clientRect().bottom + 5);
    EXPECT_EQ(text.posInParent().x, 5);
    const plat::Window& cancel = box.controls().cancelButton.window();
    EXPECT_EQ(cancel.posInParent().x + cancel.clientRect().right, 879);
    EXPECT_EQ(box.controls().cancelButton.GetText(), u"关闭");

    // Dropped paths are joined with CRLF and replace the text despite the read-only state.
    dropFiles(text, {QUrl::fromLocalFile("/nowhere/a.txt"), QUrl::fromLocalFile("/nowhere/b.txt")});
    EXPECT_EQ(box.textArea().GetText(), u"/nowhere/a.txt\r\n/nowhere/b.txt");
    EXPECT_TRUE(box.textArea().IsReadOnly());
    click(box.controls().cancelButton);
    EXPECT_FALSE(box.WindowExists());
}
