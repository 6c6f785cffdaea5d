#include "platform/edit_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <string>
#include <utility>

#include "recording_listener.h"

using plat::EditBox;
using plat::Window;

namespace {

struct EditListener : RecordingListener {
    int changes = 0;
    void onTextChanged(const Window&) override { ++changes; }
    bool swallowChars = false;
    bool onChar(const Window& w, char16_t unit, uint32_t flags) override {
        RecordingListener::onChar(w, unit, flags);
        return swallowChars;
    }
};

struct EditFixture : ::testing::Test {
    EditListener listener;
    Window form = Window::createForm(200, 200, nullptr);
    void TearDown() override { form.destroy(); }
    static QWidget* inner(EditBox& box) {
        return static_cast<QWidget*>(box.window().nativeWidget())->focusProxy();
    }
};

}  // namespace

// Setting the text notifies every time, also with an equal text (Qt stays silent then).
TEST_F(EditFixture, SetTextAlwaysNotifies) {
    for (uint32_t style : {0u, plat::edit_style::Multiline}) {
        EditBox box;
        ASSERT_TRUE(box.create(form, 0, 0, 100, 50, 5, plat::style::Visible | style, &listener));
        listener.changes = 0;
        box.setText(u"abc");
        box.setText(u"abc");
        box.setText(u"");
        EXPECT_EQ(listener.changes, 3) << style;
        box.setText(u"line one\nline two");
        box.setSelection(5, 3);
        EXPECT_EQ(box.selection(), (std::pair<int, int>{5, 8})) << style;
        box.replaceSelection(u"ONE");
        EXPECT_EQ(box.text().substr(0, 8), u"line ONE") << style;
        box.setSelection(2, -1);
        EXPECT_EQ(box.selection().second, static_cast<int>(box.text().size())) << style;
    }
}

// The listener sees keys and characters first; what it handles never reaches the text.
TEST_F(EditFixture, ListenerSwallowsKeysAndCharacters) {
    EditBox box;
    ASSERT_TRUE(box.create(form, 0, 0, 100, 24, 5, plat::style::Visible, &listener));
    form.show(true);
    box.window().setFocus();
    QTest::keyClicks(inner(box), "ab");
    EXPECT_EQ(box.text(), u"ab");
    listener.swallowChars = true;
    QTest::keyClicks(inner(box), "cd");
    EXPECT_EQ(box.text(), u"ab");
    listener.handleKeys = true;
    listener.swallowChars = false;
    QTest::keyClick(inner(box), Qt::Key_Backspace);
    EXPECT_EQ(box.text(), u"ab");
    EXPECT_EQ(inner(box)->contextMenuPolicy(), Qt::NoContextMenu);
}

// A key the line edit leaves unused (Enter, Esc) reaches the listener once, down and up: it comes
// up to the host window afterwards, which must not deliver it again.
TEST_F(EditFixture, UnusedKeysReachTheListenerOnce) {
    EditBox box;
    ASSERT_TRUE(box.create(form, 0, 0, 100, 24, 5, plat::style::Visible, &listener));
    form.show(true);
    box.window().setFocus();
    for (const auto& [key, code] : {std::pair{Qt::Key_Return, 13}, std::pair{Qt::Key_Escape, 27}}) {
        listener.log.clear();
        QTest::keyClick(inner(box), key);
        int downs = 0;
        int ups = 0;
        for (const std::string& line : listener.log) {
            if (line.find("keydown " + std::to_string(code) + " ") != std::string::npos) ++downs;
            if (line.find("keyup " + std::to_string(code) + " ") != std::string::npos) ++ups;
        }
        EXPECT_EQ(downs, 1) << code;
        EXPECT_EQ(ups, 1) << code;
    }
}

TEST_F(EditFixture, InnerBoxFollowsTheWindowAndKeepsReadOnly) {
    EditBox box;
    ASSERT_TRUE(
        box.create(form, 0, 0, 100, 24, 5, plat::style::Visible | plat::style::ThinBorder, &listener));
    EXPECT_EQ(inner(box)->geometry(), QRect(1, 1, 98, 22));
    box.window().moveSize(plat::KeepPosition, plat::KeepPosition, 150, 40);
    EXPECT_EQ(inner(box)->geometry(), QRect(1, 1, 148, 38));
    box.setReadOnly(true);
    EXPECT_TRUE(box.isReadOnly());
    box.window().destroy();
    EXPECT_EQ(box.text(), u"");  // harmless without a window
}

// The box's mouse buttons reach the listener by name; a button Windows has no message for is left
// to the box.
TEST_F(EditFixture, ListenerSeesTheMouseButtonsOfTheBox) {
    EditBox box;
    ASSERT_TRUE(
        box.create(form, 0, 0, 100, 50, 5, plat::style::Visible | plat::edit_style::Multiline, &listener));
    form.show(true);
    QWidget* view = static_cast<QPlainTextEdit*>(inner(box))->viewport();
    listener.log.clear();
    QTest::mouseClick(view, Qt::RightButton, {}, QPoint(10, 12));
    QTest::mouseClick(view, Qt::BackButton, {}, QPoint(10, 12));
    QTest::mouseClick(view, Qt::MiddleButton, {}, QPoint(10, 12));
    EXPECT_EQ(listener.log, (std::vector<std::string>{"[5] rdown 10,12", "[5] rup 10,12", "[5] mdown 10,12",
                                                      "[5] mup 10,12"}));
}
