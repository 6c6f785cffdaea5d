// The boxes on a real screen too small for their design size, under a real window manager
// (openbox): each lies with its frame inside the work area, its buttons' centres find them, and
// real keys from the X server (xdotool) close it. The windows_boxes_under_window_manager test runs
// these on a 1366 x 768 screen; without an X server, xdotool or a window manager they are skipped.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/program_texts.h"
#include "input_box_test_support.h"
#include "pictures/picture_display_window.h"
#include "platform/application.h"
#include "platform/forms.h"
#include "platform/outside_world.h"
#include "platform/system_helpers.h"
#include "platform/ui_dump.h"
#include "support/picture_difference.h"
#include "support/platform_test_application.h"
#include "support/time_factor.h"
#include "support/wait_for.h"
#include "upgrade/upgrade_window.h"
#include "util/object_stream.h"
#include "util/text_codec.h"
#include "widgets/colour_chooser.h"
#include "widgets/window_helpers.h"
#include "windows/code_input_box.h"
#include "windows/input_box.h"

namespace {

const WideText DisclaimerCaption = u"《Quorella》免责声明。仅显示一次，请注意查看";
const WideText ReferencePrompt =
    u"如果需要参考指定文档或新闻素材来创作，则这里输入文档内容（不需要请清空）：";

QWidget* Native(const plat::Window& window) {
    return static_cast<QWidget*>(window.nativeWidget());
}

plat::Rect ToRect(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

bool Within(const plat::Rect& inner, const plat::Rect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string Describe(const plat::Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// The window with the frame the window manager gave it.
plat::Rect FrameOf(QWidget* widget) {
    return ToRect(widget->windowHandle()->frameGeometry());
}

void RunCommand(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

void Keys(const std::string& keys) {
    RunCommand("xdotool key " + keys);
}

// What the X server shows in the box's area: its content (text, lines, a grid of colours), not the
// black of a window nobody painted nor one flat colour. Counted on every second pixel.
struct ScreenLook {
    int greyLevels = 0;
    double blackBlocks = 0;  // share of 8 x 8 blocks wholly black, which no box's content fills
};

ScreenLook LookOnScreen(QWidget* box) {
    const QRect area = box->geometry();
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    std::vector<bool> seen(256, false);
    ScreenLook look;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2) {
            const int grey = qGray(shot.pixel(x, y));
            look.greyLevels += !seen[grey];
            seen[grey] = true;
        }
    int blocks = 0;
    int black = 0;
    for (int top = 0; top + 8 <= shot.height(); top += 8)
        for (int left = 0; left + 8 <= shot.width(); left += 8) {
            bool all = true;
            for (int y = top; y < top + 8 && all; ++y)
                for (int x = left; x < left + 8 && all; ++x) all = (shot.pixel(x, y) & 0xFFFFFF) == 0;
            ++blocks;
            black += all;
        }
    look.blackBlocks = blocks ? double(black) / blocks : 1;
    return look;
}

// `textured`: the box shows text or a grid; a window with an empty picture or a bar at zero is plain
// by design and only must not stay black.
void ExpectDrawnOnScreen(QWidget* box, bool textured) {
    ScreenLook look;
    const bool drawn = PumpUntil(
        [&] {
            look = LookOnScreen(box);
            return (!textured || look.greyLevels > 12) && look.blackBlocks < 0.02;
        },
        5000);
    EXPECT_TRUE(drawn) << box->windowTitle().toStdString() << ": " << look.greyLevels << " grey levels, "
                       << look.blackBlocks * 100 << " % black blocks";
}

// Shown, framed (unless frameless), active, settled inside the work area and drawn on the screen: the
// window manager places a box it framed, and the program moves it once more if its real frame needs
// it.
void ExpectFittedAndActive(QWidget* box, bool framed, bool textured = true) {
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(box, static_cast<int>(test_support::ScaledMs(5000))));
    if (framed) {
        ASSERT_TRUE(PumpUntil([&] { return !box->windowHandle()->frameMargins().isNull(); }, 5000));
    }
    const plat::Rect area = plat::WorkArea();
    PumpUntil([&] { return Within(FrameOf(box), area); }, 2000);
    EXPECT_TRUE(Within(FrameOf(box), area)) << Describe(FrameOf(box)) << " in " << Describe(area);
    ExpectDrawnOnScreen(box, textured);
}

// The control's centre lies in the work area and the platform's hit test there finds it.
void ExpectReachable(const plat::Window& form, const plat::Window& control, const WideText& name) {
    const plat::Rect r = control.windowRect();
    const plat::Rect centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2, (r.left + r.right) / 2 + 1,
                            (r.top + r.bottom) / 2 + 1};
    EXPECT_TRUE(Within(centre, plat::WorkArea())) << ToUtf8(name) << " at " << Describe(r);
    for (const auto& [covered, by] :
         plat::CoveredControls(form, {{name, u"rg_KorvaneAnNiu1", control, {}, {}}}))
        ADD_FAILURE() << ToUtf8(covered) << " is covered by \"" << ToUtf8(by) << "\"";
}

// Answers the next question box with real keys from inside its own loop: it appears inside the
// handler of the key that closes the box, so the test cannot wait for it outside.
class QuestionAnswer {
public:
    explicit QuestionAnswer(std::string keys) : keys_(std::move(keys)) {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!question || !question->isActiveWindow()) return;
            poll_.stop();
            asked = FromQt(question->text());
            Keys(keys_);
        });
        poll_.start(20);
    }
    [[nodiscard]] bool answered() const { return !poll_.isActive(); }
    WideText asked;

private:
    static WideText FromQt(const QString& text) { return FromUtf8(text.toStdString()); }
    std::string keys_;
    QTimer poll_;
};

class BoxesUnderWindowManager : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs a real X server";
        if (std::system("command -v xdotool > /dev/null") != 0) GTEST_SKIP() << "needs xdotool";
        if (std::system("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'") != 0)
            GTEST_SKIP() << "needs a window manager";
    }
    void TearDown() override { useFactor(0); }
    static void useFactor(double factor) {
        plat::SetDpiScaleForTesting(factor);
        ResetScaleByDpiForTesting();
    }
};

// The disclaimer of a first start at factor 1.5 (1326 x 915 by design): its frame inside the work
// area, "关闭" found at its centre; Esc, Enter, Tab and Enter, the window manager's Alt+F4 and a
// click on "关闭" each close it.
TEST_F(BoxesUnderWindowManager, DisclaimerFitsAndKeysCloseIt) {
    useFactor(1.5);
    rg_KorvaneShuRuKuangLei& box = SharedInputBox();
    for (const char* way : {"key Escape", "key Return", "key Tab Return", "key alt+F4", "click"}) {
        SCOPED_TRACE(way);
        const int32_t result = input_box_test::WhileShown(
            [&] { return box.ShowModal(DisclaimerText, {}, DisclaimerCaption); },
            [&] {
                ExpectFittedAndActive(Native(box.form()), true);
                const plat::Window& close = box.controls().cancelButton.surface().window();
                EXPECT_EQ(box.controls().cancelButton.GetText(), u"关闭");
                ExpectReachable(box.form(), close, u"关闭");
                if (std::string(way) == "click") {
                    const plat::Rect r = close.windowRect();
                    // From elsewhere: a --sync move to where the pointer already is waits for a
                    // motion that never comes.
                    RunCommand("xdotool mousemove 0 0 mousemove --sync " +
                               std::to_string((r.left + r.right) / 2) + " " +
                               std::to_string((r.top + r.bottom) / 2) + " click 1");
                } else {
                    RunCommand("xdotool " + std::string(way));
                }
                EXPECT_TRUE(PumpUntil([&] { return !box.WindowExists(); }, 5000));
            },
            [&] { return box.form(); });
        EXPECT_EQ(result, 0);
    }
}

// The reference document's box at factor 1.5: inside the work area with "确定" and "取消" found at
// their centres. Enter in the text is a line break; Esc then asks as the close box does (Esc answers
// Cancel and the box stays, Enter answers OK and it closes); Esc with the text unchanged closes at
// once; Enter with the focus outside the text confirms.
TEST_F(BoxesUnderWindowManager, InputBoxFitsAndKeysGoTheCloseBoxWay) {
    useFactor(1.5);
    rg_KorvaneShuRuKuangLei& box = SharedInputBox();
    WideText document = u"参考";
    const auto show = [&] { return box.ShowModal(u"参考", ReferencePrompt, {}, &document); };
    const auto form = [&] { return box.form(); };

    int32_t result = input_box_test::WhileShown(
        show,
        [&] {
            ExpectFittedAndActive(Native(box.form()), true);
            ExpectReachable(box.form(), box.controls().okButton.surface().window(), u"确定");
            ExpectReachable(box.form(), box.controls().cancelButton.surface().window(), u"取消");
            Keys("End Return");
            ASSERT_TRUE(PumpUntil([&] { return box.textArea().GetText() != u"参考"; }, 5000));
            EXPECT_TRUE(box.WindowExists());

            QuestionAnswer cancel("Escape");
            Keys("Escape");
            ASSERT_TRUE(
                PumpUntil([&] { return cancel.answered() && !QApplication::activeModalWidget(); }, 5000));
            EXPECT_EQ(cancel.asked, u"内容已经修改，确认要放弃？");
            EXPECT_TRUE(box.WindowExists());

            QuestionAnswer ok("Return");
            Keys("Escape");
            EXPECT_TRUE(PumpUntil([&] { return !box.WindowExists(); }, 5000));
            EXPECT_EQ(ok.asked, u"内容已经修改，确认要放弃？");
        },
        form);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(document, u"参考");

    result = input_box_test::WhileShown(
        show,
        [&] {
            ExpectFittedAndActive(Native(box.form()), true);
            Keys("Escape");
            EXPECT_TRUE(PumpUntil([&] { return !box.WindowExists(); }, 5000));
        },
        form);
    EXPECT_EQ(result, 0);

    document.clear();
    result = input_box_test::WhileShown(
        show,
        [&] {
            ExpectFittedAndActive(Native(box.form()), true);
            box.controls().prompt.window().setFocus();
            Keys("Return");
            EXPECT_TRUE(PumpUntil([&] { return !box.WindowExists(); }, 5000));
        },
        form);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(document, u"参考");
}

// Sees the release of the key or button that the test sent through the X server: the press came
// before it, so once the release is here whatever the press would do has been done.
class ReleaseSeen : public QObject {
public:
    ReleaseSeen() { QCoreApplication::instance()->installEventFilter(this); }
    ~ReleaseSeen() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject* /*receiver*/, QEvent* event) override {
        seen |= event->type() == QEvent::KeyRelease || event->type() == QEvent::MouseButtonRelease;
        return false;
    }
};

// The screen's pixels in a window's client rectangle.
QImage ScreenOf(const plat::Window& window) {
    const plat::Rect r = window.clientRect();
    const plat::Point at = window.toScreen({0, 0});
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, at.x, at.y, r.width(), r.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

using test_support::ChangedShare;

// The input box's instruction list, opened with the real pointer, closes before its box: Esc
// closes the list and leaves the box, which the next Esc closes; a click in the text, or on the
// form's margin beside the list, where nothing takes the press or the focus, closes the list and
// nothing else. Nothing is chosen either way, though the pointer rests on a row, and nothing of the
// list stays in the pointer's way or on the screen.
TEST_F(BoxesUnderWindowManager, InstructionListClosesBeforeItsBox) {
    useFactor(1.0);
    rg_KorvaneShuRuKuangLei& box = SharedInputBox();
    rg_KorvaneZuGeKuang1& list = box.instructionList();
    const auto clickAt = [](const plat::Window& window, int x, int y) {
        const plat::Point at = window.toScreen({x, y});
        RunCommand("xdotool mousemove 0 0 mousemove --sync " + std::to_string(at.x) + " " +
                   std::to_string(at.y) + " click 1");
    };
    // What the pointer reaches of the box.
    const auto covered = [&] {
        InputBoxControls& c = box.controls();
        return plat::CoveredControls(box.form(), {{u"text", {}, box.textArea().window(), {}},
                                                  {u"list", {}, list.window(), {}},
                                                  {u"add", {}, box.addButton().window(), {}},
                                                  {u"modify", {}, box.modifyButton().window(), {}},
                                                  {u"delete", {}, box.deleteButton().window(), {}},
                                                  {u"ok", {}, c.okButton.window(), {}},
                                                  {u"cancel", {}, c.cancelButton.window(), {}},
                                                  {u"prompt", {}, c.prompt.window(), {}}});
    };
    enum class Close { Esc, ClickInText, ClickBeside };
    for (const Close how : {Close::Esc, Close::ClickInText, Close::ClickBeside}) {
        SCOPED_TRACE(how == Close::Esc           ? "Esc"
                     : how == Close::ClickInText ? "a click in the text"
                                                 : "a click beside the list");
        WideText text = u"文本";
        const int32_t result = input_box_test::WhileShown(
            [&] {
                return box.ShowModal(u"文本", u"说明：", u"指令", &text,
                                     u"第一条指令\r\n第二条指令\r\n第三条指令");
            },
            [&] {
                ExpectFittedAndActive(Native(box.form()), true);
                // The box drawn and at rest: two looks in a row agree (a caret may blink).
                QImage before = ScreenOf(box.form());
                ASSERT_TRUE(PumpUntil(
                    [&] {
                        const QImage now = ScreenOf(box.form());
                        const bool same = ChangedShare(now, before) < 0.001;
                        before = now;
                        return same;
                    },
                    5000))
                    << "the box never came to rest on the screen";
                const auto coveredBefore = covered();

                const plat::Window& face = list.visibleSurface().window();
                clickAt(face, face.clientRect().width() - list.FaceHeight / 4, list.FaceHeight / 2);
                ASSERT_TRUE(PumpUntil([&] { return list.ListOpen == 1; }, 5000)) << "the list never opened";
                // The pointer onto the second row, where a close that chooses would choose it.
                const plat::Point row =
                    face.toScreen({20, list.FaceHeight + list.RowHeight() + list.RowHeight() / 2});
                RunCommand("xdotool mousemove --sync " + std::to_string(row.x) + " " + std::to_string(row.y));
                ASSERT_TRUE(PumpUntil([&] { return list.HotRow == 1; }, 5000));
                const plat::Point listAt = list.window().posInParent();
                const QRect where(listAt.x, listAt.y, list.window().clientRect().width(),
                                  list.window().clientRect().height());
                ASSERT_GT(where.height(), list.FaceHeight);

                std::optional<ReleaseSeen> released(std::in_place);
                if (how == Close::Esc) {
                    Keys("Escape");
                } else if (how == Close::ClickInText) {
                    const plat::Window& area = box.textArea().window();
                    clickAt(area, area.clientRect().width() / 2, area.clientRect().height() - 10);
                } else {
                    // The form's own margin left of the list.
                    clickAt(box.form(), listAt.x / 2, listAt.y + list.FaceHeight / 2);
                }
                EXPECT_TRUE(PumpUntil([&] { return list.ListOpen == 0; }, 5000)) << "the list stayed open";
                // The box would close, or a row be chosen, on the press: wait until its release is
                // here and what it posted has run.
                EXPECT_TRUE(PumpUntil([&] { return released->seen || !box.WindowExists(); }, 5000));
                released.reset();
                ProcessPendingMessages();
                ASSERT_TRUE(box.WindowExists()) << "the box closed with the list";
                EXPECT_EQ(list.GetSelectedIndex(), -1) << "closing chose a row";
                EXPECT_EQ(list.window().clientRect().height(), list.FaceHeight);
                EXPECT_EQ(box.textArea().GetText(), u"文本");
                EXPECT_EQ(covered(), coveredBefore) << "something of the list is in the way";
                // On the screen the list's place shows again what it showed before.
                double changed = 1;
                PumpUntil(
                    [&] {
                        changed = ChangedShare(ScreenOf(box.form()).copy(where), before.copy(where));
                        return changed < 0.02;
                    },
                    5000);
                EXPECT_LT(changed, 0.02) << "the screen still shows something where the list was";
                Keys("Escape");
                EXPECT_TRUE(PumpUntil([&] { return !box.WindowExists(); }, 5000));
            },
            [&] { return box.form(); });
        EXPECT_EQ(result, 0);
    }
}

// The other boxes at a factor where their design size does not fit 1366 x 768 (or, for the message
// box, with a text too long for it): each opens with its frame inside the work area, and Esc closes
// it.
TEST_F(BoxesUnderWindowManager, OtherBoxesFitTheWorkAreaAndEscClosesThem) {
    // Checks the box while it is open, then presses Esc and waits until `gone`.
    const auto checkAndEscape = [](QWidget* box, bool framed, bool textured,
                                   const std::function<bool()>& gone,
                                   const std::function<void()>& alsoCheck = {}) {
        ExpectFittedAndActive(box, framed, textured);
        if (alsoCheck) alsoCheck();
        Keys("Escape");
        EXPECT_TRUE(PumpUntil(gone, 5000));
    };
    struct Row {
        const char* name;
        double factor;
        std::function<void()> run;
    };
    const Row rows[] = {
        {"colour chooser (1594 x 980)", 2.0,
         [&] {
             plat::Window anchor = plat::Window::createForm(120, 40, nullptr);
             plat::MoveFormClientTo(anchor, 20, 20);
             anchor.show(true);
             rg_KorvaneYanSeXuanZeChuangKouLei chooser;
             chooser.ShowNextTo(anchor, 0x336699);
             checkAndEscape(Native(chooser.form()), false, true, [&] { return !chooser.form().exists(); });
             EXPECT_EQ(chooser.chosenColour, -1);
             chooser.Destroy();
             anchor.destroy();
         }},
        {"picture display window (1532 x 912)", 2.0,
         [&] {
             rg_XianShiTuPianChuangKouLei window;
             window.SetCaption(u"文生图 (1024x768) ：测试");
             ASSERT_TRUE(window.Create());
             checkAndEscape(Native(window.window()), true, false, [&] { return !window.WindowExists(); });
         }},
        {"upgrade window (1500 x 185)", 2.5,
         [&] {
             // Idle: a stream whose start timer is off keeps the download from starting.
             rg_KorvaneZaiXianShengJiChuangKouLei window;
             ObjectStream saved;
             window.save(saved);
             ObjectStream edited;
             edited.writeInt32(0);  // the progress bar's position
             edited.writeInt32(0);  // the start timer's interval
             const ByteBuffer values = saved.bytes().mid(8);
             edited.writeRaw(values.data(), values.size());
             window.load(edited);
             ASSERT_TRUE(window.Create());
             plat::Window form = window.form();
             form.show(true);
             form.bringToFront();
             checkAndEscape(
                 Native(form), true, false, [&] { return !form.exists(); },
                 [&] {
                     // The bar keeps its right margin in the narrower form.
                     const plat::Window bar =
                         form.findChild(rg_KorvaneZaiXianShengJiChuangKouLei::ProgressBarId);
                     EXPECT_LT(bar.posInParent().x + bar.clientRect().width(), form.clientRect().width());
                 });
         }},
        {"message box with a long text", 1.0,
         [&] {
             WideText text;
             for (int i = 1; i <= 300; ++i)
                 text += u"第" + FromUtf8(std::to_string(i)) + u"行：说明文字。\r\n";
             QTimer::singleShot(0, [&] {
                 QPointer<QWidget> box;
                 ASSERT_TRUE(
                     PumpUntil([&] { return (box = QApplication::activeModalWidget()) != nullptr; }, 5000));
                 checkAndEscape(box, true, true, [&] { return !box || !box->isVisible(); });
             });
             EXPECT_EQ(
                 ShowMessageBox(text, plat::message_box::Ok | plat::message_box::IconInformation, u"信息:"),
                 plat::message_box::IdOk);
         }},
        {"code input box (1326 x 915)", 1.5,
         [&] {
             rg_KorvaneHuoHuaShuRuKuangLei box;
             const int32_t result = input_box_test::WhileShown(
                 [&] { return box.ShowModal(u"{\"answer\": 1}", u"模型的原始回答：", u"原始回答"); },
                 [&] {
                     checkAndEscape(Native(box.form()), true, true, [&] { return !box.form().exists(); });
                 },
                 [&] { return box.form(); });
             EXPECT_EQ(result, 0);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        useFactor(row.factor);
        row.run();
    }
}

}  // namespace
