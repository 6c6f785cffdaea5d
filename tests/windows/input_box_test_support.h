#pragma once
// Driving the text input boxes the way a user does: clicks on buttons, the close box, typing and
// dropping files, while a showing waits.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <vector>

#include "platform/window.h"
#include "support/native_input.h"
#include "support/time_factor.h"
#include "util/wide_text.h"
#include "widgets/button.h"

namespace input_box_test {

using test_support::widgetOf;

// The Qt editor inside an editor's or edit box's host window.
inline QWidget* innerEditor(const plat::Window& window) {
    QWidget* host = widgetOf(window);
    return host ? host->focusProxy() : nullptr;
}

// A left click on the button's face; the press clicks, and may close the window it sits on.
inline void click(rg_KorvaneAnNiu1& button) {
    QPointer<QWidget> face = widgetOf(button.surface().window());
    ASSERT_TRUE(face) << "button without a window";
    QTest::mousePress(face, Qt::LeftButton, {}, QPoint(5, 5));
    if (face) QTest::mouseRelease(face, Qt::LeftButton, {}, QPoint(5, 5));
}

// The desktop's close box.
inline void pressCloseBox(const plat::Window& form) {
    if (QWidget* widget = widgetOf(form)) widget->close();
}

// Replaces the editor's text by typing: select all, then the keys.
inline void typeInto(const plat::Window& editor, const QString& text) {
    QWidget* inner = innerEditor(editor);
    ASSERT_NE(inner, nullptr);
    inner->setFocus();
    QTest::keyClick(inner, Qt::Key_A, Qt::ControlModifier);
    // Key by key, each carrying its text (Qt's ASCII key table knows no ideographs).
    for (const QChar unit : text)
        QTest::sendKeyEvent(QTest::Click, inner, Qt::Key_unknown, QString(unit), {});
}

// Drags the files onto the editor and drops them.
inline void dropFiles(const plat::Window& editor, const QList<QUrl>& urls) {
    auto* area = qobject_cast<QAbstractScrollArea*>(innerEditor(editor));
    ASSERT_NE(area, nullptr);
    QMimeData files;
    files.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area->viewport(), &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area->viewport(), &drop);
}

// Runs `during` once the showing started by `show` has opened its window (from the showing's own
// wait), and returns what `show` returned. A window still open after a generous time (30 s, scaled)
// is destroyed, so a broken test fails instead of hanging.
inline int32_t WhileShown(const std::function<int32_t()>& show, const std::function<void()>& during,
                          const std::function<plat::Window()>& form) {
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ran = true;
        during();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        ADD_FAILURE() << "the box was still open";
        plat::Window open = form();
        open.destroy();
    });
    guard.start(static_cast<int>(test_support::ScaledMs(30'000)));
    const int32_t result = show();
    EXPECT_TRUE(ran);
    return result;
}

}  // namespace input_box_test
