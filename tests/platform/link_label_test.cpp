// Labels drawn as links and plain-text tooltips.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QTextDocument>
#include <QWidget>

#include "platform/window.h"
#include "support/native_input.h"

namespace {

using test_support::widgetOf;

int CountColour(const plat::Bitmap& image, plat::ColourRef colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += image.colourAt(x, y) == colour;
    return count;
}

}  // namespace

// A label with a hover colour draws its text in it while the pointer is inside, and in its own
// colour again once the pointer left; centred text leaves equal room on both sides.
TEST(LinkLabel, HoverColourAndCentring) {
    plat::Window form = plat::Window::createForm(300, 100, nullptr);
    plat::Window label = plat::Window::createChild(plat::WindowKind::Label, form, 10, 10, 120, 24, 5,
                                                   plat::style::Visible, nullptr);
    label.setBackgroundColour(0xFFFFFF);
    label.setTextColour(0x0000FF);
    label.setText(u"链接文字");
    label.setHoverTextColour(0x00FF00);
    label.setTextCentred(true);
    form.show(true);

    const plat::Bitmap normal = label.capture();
    EXPECT_GT(CountColour(normal, 0x0000FF), 10);
    EXPECT_EQ(CountColour(normal, 0x00FF00), 0);
    int first = normal.width(), last = -1;
    for (int y = 0; y < normal.height(); ++y)
        for (int x = 0; x < normal.width(); ++x)
            if (normal.colourAt(x, y) != 0xFFFFFF) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    EXPECT_LE(std::abs(first - (normal.width() - 1 - last)), 2);

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(widgetOf(label), &enter);
    EXPECT_GT(CountColour(label.capture(), 0x00FF00), 10);
    EXPECT_EQ(CountColour(label.capture(), 0x0000FF), 0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widgetOf(label), &leave);
    EXPECT_EQ(CountColour(label.capture(), 0x00FF00), 0);

    // Without a hover colour the pointer changes nothing.
    label.setHoverTextColour(std::nullopt);
    QApplication::sendEvent(widgetOf(label), &enter);
    EXPECT_GT(CountColour(label.capture(), 0x0000FF), 10);
    form.destroy();
}

// Tooltips read exactly as given, also when the text looks like HTML.
TEST(PlainToolTips, ShowTheTextAsGiven) {
    plat::Window form = plat::Window::createForm(300, 100, nullptr);
    const char16_t* const texts[] = {u"进入软件主页", u"<b>新品</b> & 更新", u"<p>第一行\n第二行</p>",
                                     u"a < b"};
    for (const char16_t* text : texts) {
        form.setToolTip(text);
        const QString tip = widgetOf(form)->toolTip();
        QString shown = tip;
        if (Qt::mightBeRichText(tip)) {
            QTextDocument document;
            document.setHtml(tip);
            shown = document.toPlainText();
        }
        EXPECT_EQ(shown, QString::fromUtf16(text)) << tip.toStdString();
    }
    form.destroy();
}
