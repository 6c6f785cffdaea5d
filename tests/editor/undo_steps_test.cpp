// KindEditor's undo over keys typed into the page: its undo steps are taken when the page tells
// the program its article, not on every key, and undo and redo still go back and forth over them.
#include <QPoint>
#include <QTest>
#include <QWidget>

#include "editor_fixture.h"
#include "support/native_input.h"
#include "support/time_factor.h"

namespace {

class UndoSteps : public EditorFixture {
protected:
    // The widget that takes the page's input (the view's render widget).
    QWidget* pageInput() {
        for (QWidget* child : test_support::widgetOf(editor->Browser.window())->findChildren<QWidget*>())
            if (child->inherits("QWebEngineView")) return child->focusProxy() ? child->focusProxy() : child;
        return nullptr;
    }
    // A click into the article, as a user starts to write, and the caret to its end.
    void clickIntoTheArticle(QWidget* input) {
        const WideText at =
            run(u"var r = document.querySelector('.ke-edit-iframe').getBoundingClientRect(); "
                u"[Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)].join(',');");
        const std::string text = Utf8(at);
        const size_t comma = text.find(',');
        ASSERT_NE(comma, std::string::npos) << text;
        QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier,
                          QPoint(std::stoi(text.substr(1, comma - 1)), std::stoi(text.substr(comma + 1))));
        ASSERT_EQ(run(u"editor.cmd.range.selectNodeContents(editor.edit.doc.body.lastElementChild)"
                      u".collapse(false); editor.cmd.select(); true;"),
                  u"true");
    }
    // The article's text, as JSON.
    [[nodiscard]] WideText article() { return run(u"editor.edit.doc.body.textContent;"); }
};

// Keys typed, a telling, more keys: Ctrl+Z takes back the later keys without the earlier ones (on a
// busy machine a telling may also come between the later keys: then it takes more than one), and
// Ctrl+Y brings them back; the program is told what they left.
TEST_F(UndoSteps, UndoAndRedoGoOverTheTypingBetweenTellings) {
    createReadyEditor();
    editor->SetHtml(u"<p>第一段文字</p>");
    QWidget* input = pageInput();
    ASSERT_NE(input, nullptr);
    clickIntoTheArticle(input);
    const WideText as(60, u'a'), bs(60, u'b');
    QTest::keyClicks(input, QString(60, QLatin1Char('a')));
    ASSERT_TRUE(PumpUntil([&] { return editor->PageArticle().value_or(WideText{}).contains(as); }));
    QTest::keyClicks(input, QString(60, QLatin1Char('b')));
    ASSERT_TRUE(PumpUntil([&] { return article().contains(as + bs); })) << Utf8(article());

    // Each key press as KindEditor takes it, and the article it leaves.
    const auto press = [&](Qt::Key key) {
        const WideText before = article();
        QTest::keyClick(input, key, Qt::ControlModifier);
        EXPECT_TRUE(PumpUntil([&] { return article() != before; }, 10000)) << Utf8(before);
    };
    for (int undo = 0; undo < 5 && article().contains(u"b"); ++undo) press(Qt::Key_Z);
    EXPECT_EQ(article(), u"\"第一段文字" + as + u"\"");
    for (int redo = 0; redo < 5 && !article().contains(bs); ++redo) press(Qt::Key_Y);
    EXPECT_EQ(article(), u"\"第一段文字" + as + bs + u"\"");
    EXPECT_TRUE(PumpUntil([&] { return editor->PageArticle().value_or(WideText{}).contains(as + bs); }));
}

}  // namespace
