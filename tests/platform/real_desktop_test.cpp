// The real outside world on the test platform: modal boxes and menus answered by a timer, key and
// button state seen by the application, file drops, labels and tooltips.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QUrl>

#include "platform/application.h"
#include "platform/browser_engine_flags.h"
#include "platform/outside_world.h"
#include "platform/popup_menu.h"
#include "platform/system_helpers.h"
#include "platform/window.h"
#include "recording_listener.h"

using plat::Window;

namespace {

// Presses the button with that text in the next modal message box.
void answerNextBox(const QString& buttonText, QString* seenText) {
    QTimer::singleShot(20, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return answerNextBox(buttonText, seenText);
        *seenText = box->windowTitle() + "|" + box->text();
        for (QAbstractButton* button : box->buttons())
            if (button->text().remove('&') == buttonText) {
                button->click();
                return;
            }
        box->reject();
    });
}

}  // namespace

TEST(RealDesktop, MessageBoxReturnsTheWindowsIds) {
    struct Case {
        uint32_t flags;
        const char* press;
        int expected;
    };
    const Case cases[] = {{0x40, "确定", 1}, {0x24, "否(N)", 7}, {0x24, "是(Y)", 6}, {0x1, "取消", 2}};
    for (const Case& c : cases) {
        QString seen;
        answerNextBox(QString::fromUtf8(c.press), &seen);
        EXPECT_EQ(ShowMessageBox(u"正文", c.flags, u"信息:"), c.expected) << c.press;
        EXPECT_EQ(seen, QStringLiteral("信息:|正文"));
    }
}

// The boxes speak Chinese whatever the system's locale: every standard button of a shown box reads
// as Qt's Chinese translation has it (Yes and No keep their access keys, as on a Chinese desktop).
TEST(RealDesktop, MessageBoxButtonsAreChinese) {
    struct Case {
        uint32_t flags;
        QStringList buttons;  // sorted, '&' removed
    };
    const Case cases[] = {
        {0x40, {QStringLiteral("确定")}},
        {0x31, {QStringLiteral("取消"), QStringLiteral("确定")}},
        {0x24, {QStringLiteral("否(N)"), QStringLiteral("是(Y)")}},
        {0x23, {QStringLiteral("取消"), QStringLiteral("否(N)"), QStringLiteral("是(Y)")}},
    };
    for (const Case& c : cases) {
        QStringList shown;
        bool visible = false;
        QTimer::singleShot(20, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            visible = box->isVisible();
            for (QAbstractButton* button : box->buttons())
                if (button->isVisible()) shown << button->text().remove('&');
            box->reject();
        });
        (void)ShowMessageBox(u"正文", c.flags, u"信息:");
        shown.sort();
        EXPECT_TRUE(visible) << c.flags;
        EXPECT_EQ(shown, c.buttons) << c.flags << ": " << shown.join(',').toStdString();
    }
}

// A text that would make a box taller than the work area, or slow to lay out, is cut so that the
// box fits with its buttons inside the work area; the cut text ends with the mark and the box
// still answers.
TEST(RealDesktop, LongTextsGiveABoxThatFitsTheWorkArea) {
    struct Case {
        const char* name;
        QString text;
    };
    const Case cases[] = {
        {"one long paragraph", QString(50'000, QChar(0x5BBD))},
        {"many short lines", QStringLiteral("行\n").repeated(20'000)},
        {"a million characters", QStringLiteral("说明文字 ").repeated(200'000)},
    };
    for (const Case& c : cases) {
        QString shown;
        QStringList misfits;
        QTimer::singleShot(20, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            shown = box->text();
            const QRect area = box->screen()->availableGeometry();
            if (!area.contains(box->frameGeometry())) misfits << QStringLiteral("box");
            for (QAbstractButton* button : box->buttons())
                if (!area.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())))
                    misfits << button->text();
            box->buttons().front()->click();
        });
        EXPECT_EQ(ShowMessageBox(WideText(c.text.toStdU16String()), 0x40, u"信息:"), 1) << c.name;
        EXPECT_TRUE(misfits.isEmpty()) << c.name << ": " << misfits.join(',').toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("……"))) << c.name;
        EXPECT_LT(shown.size(), 4100) << c.name;
        EXPECT_TRUE(c.text.startsWith(shown.chopped(2))) << c.name;
    }
}

// A box whose owner is destroyed while it is open (a close by an end signal, by another program)
// goes with it: the call returns as a box closed without a choice, and nothing is freed twice.
TEST(RealDesktop, MessageBoxEndsWithItsDestroyedOwner) {
    Window owner = Window::createForm(400, 300, nullptr);
    owner.show(true);
    bool shown = false;
    QTimer::singleShot(20, [&] {
        shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
        owner.destroy();
    });
    EXPECT_EQ(ShowMessageBox(u"正文", 0x30, u"信息:", owner), 1);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(owner.exists());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(RealDesktop, PopupMenuReturnsTheChosenId) {
    const plat::PopupMenu menu = plat::PopupMenu::fromDefinition(
        u"1\n0\nt\nt\n9000\n\n\n0\n0\n0\n0\n0\n1\na\na\n9001\n\n\n0\n0\n0\n0\n0\n1\nb\nb\n9002\n\n\n0\n0\n0\n"
        u"0\n0");
    QTimer::singleShot(50, [] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup) return;
        EXPECT_EQ(popup->actions().size(), 2);
        popup->setActiveAction(popup->actions().back());
        QTest::keyClick(popup, Qt::Key_Return);
    });
    EXPECT_EQ(menu.track(9000, {20, 20}, {}), 9002);
    QTimer::singleShot(50, [] {
        if (auto* popup = QApplication::activePopupWidget()) popup->close();
    });
    EXPECT_EQ(menu.track(9000, {20, 20}, {}), 0);
}

TEST(RealDesktop, KeyAndButtonStateFollowTheApplication) {
    RecordingListener listener;
    Window form = Window::createForm(100, 100, &listener);
    form.show(true);
    QWidget* widget = static_cast<QWidget*>(form.nativeWidget());
    QTest::keyPress(widget, Qt::Key_A);
    EXPECT_EQ(IsKeyDown('A'), 1);
    QTest::keyRelease(widget, Qt::Key_A);
    EXPECT_EQ(IsKeyDown('A'), 0);
    QTest::mousePress(widget->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(IsKeyDown(plat::vk::LeftButton), 1);
    QTest::mouseRelease(widget->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(IsKeyDown(plat::vk::LeftButton), 0);
    form.destroy();
}

TEST(RealDesktop, DroppedFilesArriveAsLocalPaths) {
    struct DropListener : RecordingListener {
        std::vector<WideText> paths;
        void onFilesDropped(const Window&, const std::vector<WideText>& dropped) override { paths = dropped; }
    } listener;
    Window form = Window::createForm(100, 100, &listener);
    form.acceptFileDrops(true);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/a b.txt"), QUrl("https://example.com/x"),
                  QUrl::fromLocalFile("/tmp/配图")});
    QWidget* target = static_cast<QWidget*>(form.nativeWidget());
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_EQ(listener.paths, (std::vector<WideText>{u"/tmp/a b.txt", u"/tmp/配图"}));
    form.destroy();
}

TEST(RealDesktop, LabelsDrawTextOnTheirBackground) {
    Window form = Window::createForm(100, 60, nullptr);
    Window label = Window::createChild(plat::WindowKind::Label, form, 0, 0, 100, 40, 1,
                                       plat::style::Visible | plat::style::ThinBorder, nullptr);
    label.setBackgroundColour(0x00FFFF);  // yellow
    label.setTextColour(0xFF0000);        // blue
    label.setText(u"标签");
    label.setToolTip(u"提示");
    EXPECT_EQ(static_cast<QWidget*>(label.nativeWidget())->toolTip(), QStringLiteral("提示"));
    const plat::Bitmap picture = label.capture();
    ASSERT_EQ(picture.width(), 100);
    EXPECT_EQ(picture.colourAt(0, 0), 0x000000u);  // the thin border
    EXPECT_EQ(picture.colourAt(90, 30), 0x00FFFFu);
    int blueish = 0;
    for (int y = 1; y < 39; ++y)
        for (int x = 1; x < 60; ++x)
            if (plat::BlueOf(picture.colourAt(x, y)) > 128 && plat::RedOf(picture.colourAt(x, y)) < 128)
                ++blueish;
    EXPECT_GT(blueish, 10);
    form.destroy();
}

TEST(RealDesktop, SandboxIsOffOnlyForRoot) {
    EXPECT_EQ(qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"), ::geteuid() == 0);
    // Without the sandbox the engine starts no zygote either.
    EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-zygote"), ::geteuid() == 0);
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("微软雅黑"))).family(), QStringLiteral("Noto Sans CJK SC"));
}

// One look for every tooltip; asking again for the same look leaves the widgets alone (a new style
// sheet polishes every widget of the application again).
TEST(RealDesktop, ToolTipLookIsSetOnlyWhenItChanges) {
    struct StyleChanges : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::StyleChange) ++count;
            return false;
        }
    } changes;
    Window form = Window::createForm(100, 60, nullptr);
    form.show(true);
    plat::InitToolTips(0x0000FF, 4);
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipText), QColor(255, 0, 0));
    static_cast<QWidget*>(form.nativeWidget())->installEventFilter(&changes);
    plat::InitToolTips(0x0000FF, 4);
    EXPECT_EQ(changes.count, 0);
    plat::InitToolTips(0x008000, 3);
    EXPECT_GT(changes.count, 0);
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipText), QColor(0, 128, 0));
    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("padding: 3px")));
    form.destroy();
}

// The zygote goes only with the sandbox, and a flag the user gave is kept as given.
TEST(BrowserEngineFlags, NoZygoteOnlyWithoutTheSandbox) {
    struct Case {
        const char* flags;
        bool sandboxDisabled;
        const char* expected;
    };
    const Case cases[] = {
        {"", false, ""},
        {"", true, "--no-zygote"},
        {"--lang=de", true, "--lang=de --no-zygote"},
        {"--lang=de ", true, "--lang=de --no-zygote"},
        {"--no-sandbox", false, "--no-sandbox --no-zygote"},
        {"--no-sandbox-and-more", false, "--no-sandbox-and-more"},
        {"--no-zygote", true, "--no-zygote"},
        {"--no-zygote-sandbox", true, "--no-zygote-sandbox --no-zygote"},
        {"--disable-gpu", false, "--disable-gpu"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::BrowserEngineFlags(c.flags, c.sandboxDisabled), c.expected)
            << "flags \"" << c.flags << "\" sandbox disabled " << c.sandboxDisabled;
}
