#include "platform/text_editors.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QTest>

#include "platform/system_helpers.h"
#include "recording_listener.h"
#include "support/native_input.h"
#include "support/time_factor.h"

using plat::Window;

namespace {

struct EditorListener : RecordingListener {
    std::vector<int> updates;
    int changes = 0;
    void onEditorUpdate(const Window&, int updated) override { updates.push_back(updated); }
    void onTextChanged(const Window&) override { ++changes; }
};

struct EditorFixture : ::testing::Test {
    EditorListener listener;
    Window form = Window::createForm(300, 200, nullptr);
    void SetUp() override { form.show(true); }
    void TearDown() override { form.destroy(); }
    template <class Editor>
    static QWidget* viewport(Editor& e) {
        auto* area = qobject_cast<QAbstractScrollArea*>(
            static_cast<QWidget*>(e.window().nativeWidget())->focusProxy());
        return area ? area->viewport() : nullptr;
    }
};

constexpr unsigned SciGetLength = 2006;
constexpr unsigned SciSetText = 2181;
constexpr unsigned SciGetText = 2182;
constexpr unsigned SciSetSel = 2160;
constexpr unsigned SciGetSelectionEmpty = 2650;

}  // namespace

// Raw Scintilla messages reach the editor; its update notices carry their flags.
TEST_F(EditorFixture, CodeEditorTakesRawMessages) {
    plat::CodeEditor editor;
    EXPECT_EQ(editor.send(SciGetLength), 0);  // no window yet
    ASSERT_TRUE(editor.create(form, 0, 0, 200, 100, 9, plat::style::Visible, &listener));
    editor.send(SciSetText, 0, "第一行\nline");
    EXPECT_EQ(editor.send(SciGetLength), static_cast<intptr_t>(std::string("第一行\nline").size()));
    std::string buffer(64, '\0');
    const intptr_t copied = editor.sendToBuffer(SciGetText, buffer.size(), buffer.data());
    EXPECT_EQ(std::string(buffer.c_str()), "第一行\nline");
    EXPECT_GT(copied, 0);
    editor.send(SciSetSel, 0, 3);
    EXPECT_EQ(editor.send(SciGetSelectionEmpty), 0);
    // The editor reports updates when it paints, which on a real X server waits for the window's exposure.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !listener.updates.empty(); },
                                static_cast<int>(test_support::ScaledMs(5000))));
}

// A handled right press never reaches the editor, and the editor has no menu of its own.
TEST_F(EditorFixture, RightPressGoesToTheListenerFirst) {
    plat::CodeEditor code;
    plat::RichEdit rich;
    ASSERT_TRUE(code.create(form, 0, 0, 100, 80, 9, plat::style::Visible, &listener));
    ASSERT_TRUE(rich.create(form, 120, 0, 100, 80, 10, plat::style::Visible, &listener));
    for (QWidget* view : {viewport(code), viewport(rich)}) {
        ASSERT_NE(view, nullptr);
        listener.log.clear();
        QTest::mousePress(view, Qt::RightButton, {}, QPoint(10, 12));
        ASSERT_FALSE(listener.log.empty());
        EXPECT_EQ(listener.log.front().substr(listener.log.front().find(']') + 2), "rdown 10,12");
        EXPECT_EQ(view->contextMenuPolicy(), Qt::NoContextMenu);
        QTest::mouseRelease(view, Qt::RightButton, {}, QPoint(10, 12));
    }
}

TEST_F(EditorFixture, RichEditUndoSelectionAndClipboard) {
    plat::RichEdit rich;
    ASSERT_TRUE(rich.create(form, 0, 0, 200, 100, 10, plat::style::Visible, &listener));
    rich.setText(u"你好 world");
    EXPECT_GE(listener.changes, 1);
    EXPECT_EQ(rich.text(), u"你好 world");
    rich.setSelection(3, 5);
    EXPECT_EQ(rich.selection(), (std::pair<int, int>{3, 8}));
    rich.cut();
    EXPECT_EQ(rich.text(), u"你好 ");
    EXPECT_EQ(GetClipboardText(), u"world");
    EXPECT_TRUE(rich.canUndo());
    EXPECT_TRUE(rich.canPaste());
    rich.undo();
    EXPECT_EQ(rich.text(), u"你好 world");
    rich.selectAll();
    rich.clearSelection();
    EXPECT_EQ(rich.text(), u"");
    rich.setReadOnly(true);
    EXPECT_TRUE(rich.isReadOnly());
}

// Made to take no focus, the code editor and everything inside it (Scintilla's own widget, its
// viewport and scroll bars) are passed over by Tab and by the move on from a focused window that
// hides over it, also after a style change meanwhile, and a focus it held is dropped, so that the form
// cannot give it back either. Made to take it again, the editor is a tab stop as before.
TEST_F(EditorFixture, CodeEditorMadeToTakeNoFocusIsPassedOver) {
    ASSERT_TRUE(test_support::ShowActive(form));
    const uint32_t stop = plat::style::Visible | plat::style::TabStop;
    Window before = Window::createChild(plat::WindowKind::Surface, form, 0, 0, 20, 20, 1, stop, nullptr);
    plat::CodeEditor code;
    ASSERT_TRUE(code.create(form, 30, 0, 100, 80, 2, plat::style::Visible, &listener));
    Window after = Window::createChild(plat::WindowKind::Surface, form, 140, 0, 20, 20, 3, stop, nullptr);
    QWidget* host = test_support::widgetOf(code.window());
    const auto inEditor = [host] {
        QWidget* focus = QApplication::focusWidget();
        return focus && (focus == host || host->isAncestorOf(focus));
    };
    const auto tabFrom = [](Window& from) {
        from.setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
    };

    tabFrom(before);
    ASSERT_TRUE(inEditor());
    EXPECT_TRUE(code.window().holdsFormFocus());

    code.window().setTakesFocus(false);
    EXPECT_FALSE(inEditor());
    EXPECT_FALSE(code.window().holdsFormFocus());
    EXPECT_NE(form.nativeWidget(), nullptr);
    EXPECT_FALSE(test_support::widgetOf(form)->focusWidget() &&
                 host->isAncestorOf(test_support::widgetOf(form)->focusWidget()));
    for (QWidget* inner : host->findChildren<QWidget*>())
        EXPECT_EQ(inner->focusPolicy(), Qt::NoFocus) << inner->metaObject()->className();
    tabFrom(before);
    EXPECT_TRUE(after.hasFocus());
    code.window().enable(false);
    code.window().enable(true);
    // A focused window over the editor hides: the keys do not go to the editor seen at its place.
    Window cover = Window::createChild(plat::WindowKind::Surface, form, 30, 0, 100, 80, 4, stop, nullptr);
    cover.setFocus();
    cover.show(false);
    QApplication::processEvents();
    EXPECT_FALSE(inEditor());
    cover.destroy();

    code.window().setTakesFocus(true);
    tabFrom(before);
    EXPECT_TRUE(inEditor());
}
