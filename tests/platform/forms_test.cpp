#include "platform/forms.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/application.h"
#include "platform/captioned_form.h"
#include "platform/dialog_log.h"
#include "platform/edit_box.h"
#include "platform/outside_world.h"
#include "platform/picture_form.h"
#include "platform/system_helpers.h"
#include "platform/ui_dump.h"
#include "recording_listener.h"
#include "support/native_input.h"
#include "support/wait_for.h"
#include "util/text_codec.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ScratchFolder {
    fs::path path = fs::temp_directory_path() / ("quorella_forms_" + std::to_string(::getpid()));
    ScratchFolder() { fs::create_directories(path); }
    ~ScratchFolder() { fs::remove_all(path); }
};

// A captioned form has the asked client size, a title bar with the asked boxes, and a close box
// that asks the listener; Esc is not a close request.
TEST(CaptionedForm, ClientSizeFlagsAndClosing) {
    class Refusing : public plat::WindowListener {
    public:
        bool onClosing(const plat::Window&) override { return ++asked > 1; }
        int asked = 0;
    } listener;
    plat::Window form =
        plat::CreateCaptionedForm(320, 200, &listener, plat::FormOptions{true, false, true, true});
    auto* widget = static_cast<QWidget*>(form.nativeWidget());
    ASSERT_NE(widget, nullptr);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.clientRect().width(), 320);
    EXPECT_EQ(form.clientRect().height(), 200);
    EXPECT_TRUE(widget->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(widget->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(widget->windowFlags() & Qt::FramelessWindowHint);
    plat::MoveFormClientTo(form, 30, 40);
    EXPECT_EQ(widget->geometry().topLeft(), QPoint(30, 40));
    form.show(true);
    plat::CloseForm(form);
    EXPECT_TRUE(form.exists());
    plat::CloseForm(form);
    EXPECT_FALSE(form.exists());
    EXPECT_EQ(listener.asked, 2);
}

// A form keeps its size and centre when it fits the work area with its frame, moved only as far as
// its frame needs; in a direction where it does not fit it fills the work area with its frame.
// The main window's design size at factors 1, 1.5 and 2 on common screens.
TEST(CaptionedForm, PlacementFitsTheWorkArea) {
    struct Case {
        const char* name;
        int width;
        int height;
        plat::Rect area;
        plat::Rect client;
    };
    const plat::FrameMargins frame{4, 28, 4, 4};
    const plat::Rect wide{0, 0, 1920, 1200};
    const plat::Rect small{0, 0, 1366, 768};
    const Case cases[] = {
        {"1x on 1920x1200: centred", 1320, 720, wide, {300, 240, 1620, 960}},
        {"1.5x on 1920x1200: full width, centred height", 1980, 1080, wide, {4, 60, 1916, 1140}},
        {"2x on 1920x1200: the whole work area", 2640, 1440, wide, {4, 28, 1916, 1196}},
        {"1x on 1366x768: centred across, the caption kept on the screen",
         1320,
         720,
         small,
         {23, 28, 1343, 748}},
        {"1.5x on 1366x768", 1980, 1080, small, {4, 28, 1362, 764}},
        {"2x on 1366x768", 2640, 1440, small, {4, 28, 1362, 764}},
        {"a panel above and left of the work area", 1320, 720, {100, 50, 1380, 818}, {104, 78, 1376, 798}},
        {"exactly fitting with the frame", 1912, 1168, wide, {4, 28, 1916, 1196}},
        {"no work area known", 1320, 720, {}, {0, 0, 1320, 720}},
    };
    for (const Case& c : cases) {
        const plat::Rect placed = plat::PlaceFormClient(c.width, c.height, c.area, frame);
        EXPECT_EQ(placed, c.client) << c.name << ": " << placed.left << "," << placed.top << " "
                                    << placed.width() << "x" << placed.height();
        if (c.area.width() <= 0) continue;
        // Client and frame inside the work area.
        EXPECT_GE(placed.left - frame.left, c.area.left) << c.name;
        EXPECT_GE(placed.top - frame.top, c.area.top) << c.name;
        EXPECT_LE(placed.right + frame.right, c.area.right) << c.name;
        EXPECT_LE(placed.bottom + frame.bottom, c.area.bottom) << c.name;
    }
}

// Centred on an owner instead of the work area: moved only as far as the frame needs to lie inside
// the work area, and in a direction where the form does not fit, as large as the work area allows.
TEST(CaptionedForm, PlacementAroundAnOwner) {
    struct Case {
        const char* name;
        int width;
        int height;
        plat::Rect around;
        plat::Rect client;
    };
    const plat::FrameMargins frame{4, 28, 4, 4};
    const plat::Rect area{0, 0, 1366, 768};
    const Case cases[] = {
        {"centred on the owner", 400, 300, {100, 100, 900, 700}, {300, 250, 700, 550}},
        {"owner in the bottom right corner", 400, 300, {1200, 600, 1366, 768}, {962, 464, 1362, 764}},
        {"owner over the top left corner", 200, 100, {-300, -250, 100, 50}, {4, 28, 204, 128}},
        {"the input box at 1.5 over the main window", 1326, 915, {20, 20, 1340, 740}, {17, 28, 1343, 764}},
    };
    for (const Case& c : cases) {
        const plat::Rect placed = plat::PlaceFormClient(c.width, c.height, area, frame, c.around);
        EXPECT_EQ(placed, c.client) << c.name << ": " << placed.left << "," << placed.top << " "
                                    << placed.width() << "x" << placed.height();
    }
}

TEST(CaptionedForm, WorkAreaLiesOnTheScreen) {
    const plat::Rect area = plat::WorkArea();
    const plat::Rect screen = plat::ScreenRect({});
    EXPECT_GT(area.width(), 0);
    EXPECT_GE(area.left, screen.left);
    EXPECT_LE(area.right, screen.right);
}

// A secondary form (input box, picture window) that nobody placed opens centred on the work area
// when no window is active, else on the active window, kept inside the work area; one placed before
// it is shown stays where it was put.
TEST(SecondaryForm, OpensCentredOnItsOwner) {
    const std::pair<const char*, std::function<plat::Window()>> makers[] = {
        {"captioned", [] { return plat::CreateCaptionedForm(200, 100, nullptr); }},
        {"picture", [] { return plat::CreatePictureForm(200, 100, nullptr); }},
    };
    const plat::Rect area = plat::WorkArea();
    ASSERT_GT(area.width(), 400);
    ASSERT_GT(area.height(), 300);
    for (const auto& [name, make] : makers) {
        SCOPED_TRACE(name);
        ASSERT_EQ(QApplication::activeWindow(), nullptr);
        plat::Window lone = make();
        lone.show(true);
        EXPECT_EQ(lone.windowRect().left, area.left + (area.width() - 200) / 2);
        EXPECT_EQ(lone.windowRect().top, area.top + (area.height() - 100) / 2);
        lone.destroy();

        plat::Window owner = plat::Window::createForm(400, 300, nullptr);
        plat::MoveFormClientTo(owner, area.left + 100, area.top + 80);
        ASSERT_TRUE(test_support::ShowActive(owner));
        plat::Window centred = make();
        centred.show(true);
        EXPECT_EQ(centred.windowRect().left, area.left + 200);
        EXPECT_EQ(centred.windowRect().top, area.top + 180);
        centred.destroy();

        // An owner hanging over the work area's corner: the form stays on the work area.
        plat::MoveFormClientTo(owner, area.left - 300, area.top - 250);
        ASSERT_TRUE(test_support::ShowActive(owner));
        plat::Window inside = make();
        inside.show(true);
        // (The desktop's frame, if any, may push it in a little further.)
        EXPECT_GE(inside.windowRect().left, area.left);
        EXPECT_GE(inside.windowRect().top, area.top);
        EXPECT_LT(inside.windowRect().left, area.left + 20);
        EXPECT_LT(inside.windowRect().top, area.top + 40);
        inside.destroy();

        plat::Window placed = make();
        plat::MoveFormClientTo(placed, area.left + 7, area.top + 9);
        placed.show(true);
        EXPECT_EQ(placed.windowRect().left, area.left + 7);
        EXPECT_EQ(placed.windowRect().top, area.top + 9);
        placed.destroy();
        owner.destroy();
        QApplication::processEvents();
    }
}

// Keys that no control takes go to the form as in a dialog: Esc closes a box as its close box does
// (its onClosing may refuse), Enter clicks its default button at the button's centre, except where
// the focus is in an editable multi-line text, which takes Enter as a line break. A key that a
// control takes, Ctrl+Enter, a hidden default button or a form that Esc does not close: nothing.
TEST(DialogKeys, EscClosesTheBoxAndEnterClicksItsDefaultButton) {
    class Box : public plat::WindowListener {
    public:
        bool onClosing(const plat::Window&) override {
            ++asked;
            return agree;
        }
        int asked = 0;
        bool agree = false;
    } box;
    class KeyTaker : public plat::WindowListener {
    public:
        bool onKey(const plat::Window&, const plat::KeyEvent&) override { return true; }
    } taker;
    RecordingListener button;
    plat::Window form = plat::CreateCaptionedForm(400, 300, &box);
    plat::Window ok = plat::Window::createChild(plat::WindowKind::Container, form, 300, 250, 80, 30, 1,
                                                plat::style::Visible, &button);
    plat::EditBox text, readOnly, line;
    ASSERT_TRUE(
        text.create(form, 10, 10, 200, 100, 2, plat::style::Visible | plat::edit_style::Multiline, nullptr));
    ASSERT_TRUE(readOnly.create(form, 10, 120, 200, 50, 3, plat::style::Visible | plat::edit_style::Multiline,
                                nullptr));
    readOnly.setReadOnly(true);
    ASSERT_TRUE(line.create(form, 10, 180, 200, 24, 4, plat::style::Visible, nullptr));
    plat::Window taking = plat::Window::createChild(plat::WindowKind::Container, form, 220, 10, 50, 50, 5,
                                                    plat::style::Visible, &taker);
    plat::SetDefaultButton(form, ok);
    ASSERT_TRUE(test_support::ShowActive(form));

    const auto clicks = [&] { return std::count(button.log.begin(), button.log.end(), "[1] ldown 40,15"); };
    const auto press = [](const plat::Window& at, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* host = test_support::widgetOf(at);
        QWidget* target = host->focusProxy() ? host->focusProxy() : host;
        target->setFocus();
        QTest::keyClick(target, key, modifiers);
    };
    struct Case {
        const char* name;
        plat::Window at;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        long clicks;
        int asked;
    };
    const Case cases[] = {
        {"Enter in an editable text is a line break", text.window(), Qt::Key_Return, {}, 0, 0},
        {"Enter in a read-only text", readOnly.window(), Qt::Key_Return, {}, 1, 0},
        {"Enter in a one-line field", line.window(), Qt::Key_Enter, Qt::KeypadModifier, 1, 0},
        {"Ctrl+Enter", line.window(), Qt::Key_Return, Qt::ControlModifier, 0, 0},
        {"Esc that a control takes", taking, Qt::Key_Escape, {}, 0, 0},
        {"Esc in an editable text", text.window(), Qt::Key_Escape, {}, 0, 1},
    };
    for (const Case& c : cases) {
        const long clicksBefore = clicks();
        const int askedBefore = box.asked;
        press(c.at, c.key, c.modifiers);
        EXPECT_EQ(clicks() - clicksBefore, c.clicks) << c.name;
        EXPECT_EQ(box.asked - askedBefore, c.asked) << c.name;
    }
    EXPECT_NE(text.text().find(u"\n"), WideText::npos);
    EXPECT_EQ(button.log.back(), "[1] lup 40,15");
    ok.show(false);
    press(line.window(), Qt::Key_Return);
    EXPECT_EQ(clicks(), 2);
    box.agree = true;
    press(line.window(), Qt::Key_Escape);
    EXPECT_FALSE(form.exists());

    plat::Window plain = plat::Window::createForm(200, 100, nullptr);
    plat::EditBox field;
    ASSERT_TRUE(field.create(plain, 5, 5, 100, 24, 1, plat::style::Visible, nullptr));
    ASSERT_TRUE(test_support::ShowActive(plain));
    press(field.window(), Qt::Key_Escape);
    EXPECT_TRUE(plain.exists());
    plain.destroy();
    QApplication::processEvents();
}

// With the log variable, a box is written as a JSON line and answered from the scripted list, then
// OK (Yes for a question); nothing is shown.
TEST(DialogLog, LogsAndAnswersInsteadOfShowing) {
    ScratchFolder folder;
    const fs::path log = folder.path / "dialogs.jsonl";
    ::setenv(plat::DialogLogVariable, log.c_str(), 1);
    ::setenv(plat::DialogAnswersVariable, "2,7", 1);
    using namespace plat::message_box;
    EXPECT_EQ(ShowMessageBox(u"第一\r\n\"引号\"\\", OkCancel | IconInformation, u"信息:"), IdCancel);
    EXPECT_EQ(ShowMessageBox(u"是否？", YesNo | IconQuestion, u"问"), IdNo);
    EXPECT_EQ(ShowMessageBox(u"再问？", YesNoCancel, u"问"), IdYes);
    EXPECT_EQ(ShowMessageBox(u"好", Ok, u"信息:"), IdOk);
    ::unsetenv(plat::DialogLogVariable);
    ::unsetenv(plat::DialogAnswersVariable);
    EXPECT_EQ(readFile(log),
              "{\"caption\": \"信息:\", \"text\": \"第一\\r\\n\\\"引号\\\"\\\\\", \"flags\": 65}\n"
              "{\"caption\": \"问\", \"text\": \"是否？\", \"flags\": 36}\n"
              "{\"caption\": \"问\", \"text\": \"再问？\", \"flags\": 3}\n"
              "{\"caption\": \"信息:\", \"text\": \"好\", \"flags\": 0}\n");
    EXPECT_FALSE(plat::LogDialogInsteadOfShowing(u"a", u"b", 0).has_value());
}

// The dump names every listed control with its parent's name, its rectangle in the parent and its
// own and effective visibility; the picture is the captured form.
TEST(UiDump, WritesTreeAndPicture) {
    ScratchFolder folder;
    RecordingListener listener;
    plat::Window form = plat::CreateCaptionedForm(200, 100, &listener, {});
    form.setText(u"窗口 \"一\"");
    plat::MoveFormClientTo(form, 10, 20);
    form.show(true);
    plat::Window popup = plat::Window::createChild(plat::WindowKind::Container, form, 5, 6, 50, 40, 7,
                                                   plat::style::Visible, nullptr);
    plat::Window inside = plat::Window::createChild(plat::WindowKind::Label, popup, 1, 2, 10, 8, 8,
                                                    plat::style::Visible, nullptr);
    popup.show(false);
    const WideText prefix = FromUtf8((folder.path / "dump").string());
    ASSERT_TRUE(plat::WriteUiDump(
        prefix, form, {{u"Popup", u"ShapeBox", popup, {}}, {u"Boxes[1]", u"TextLabel", inside, u"字"}}));
    std::string json = readFile(folder.path / "dump.json");
    // When the dump was taken, in ms since the process started: a test process started a while ago.
    const std::string taken = "{\"msSinceStart\": ";
    ASSERT_EQ(json.compare(0, taken.size(), taken), 0) << json;
    const size_t end = json.find(", ", taken.size());
    ASSERT_NE(end, std::string::npos) << json;
    EXPECT_GE(std::stoll(json.substr(taken.size(), end - taken.size())), 0) << json;
    json.replace(0, end + 2, "{");
    EXPECT_EQ(json,
              "{\"form\": {\"title\": \"窗口 \\\"一\\\"\", \"client\": [200, 100], \"position\": [10, 20]}, "
              "\"controls\": [\n"
              "  {\"name\": \"Popup\", \"class\": \"ShapeBox\", \"id\": 7, \"parent\": \"\", \"rect\": [5, "
              "6, 50, 40], "
              "\"visible\": false, \"shown\": false, \"enabled\": true, \"text\": \"\"},\n"
              "  {\"name\": \"Boxes[1]\", \"class\": \"TextLabel\", \"id\": 8, \"parent\": \"Popup\", "
              "\"rect\": [1, 2, 10, "
              "8], \"visible\": true, \"shown\": false, \"enabled\": true, \"text\": \"字\"}\n"
              "]}\n");
    EXPECT_EQ(plat::Bitmap::fromFile(prefix + u".png").width(), 200);
    form.destroy();
}

// A window between a control and the control around it that the dump does not list (a layer) is
// passed over: the control is given in the listed one, the layer's offset added.
TEST(UiDump, AControlOnALayerIsGivenInTheControlAroundIt) {
    ScratchFolder folder;
    RecordingListener listener;
    plat::Window form = plat::CreateCaptionedForm(200, 100, &listener, {});
    form.show(true);
    plat::Window banner = plat::Window::createChild(plat::WindowKind::Container, form, 5, 6, 150, 60, 7,
                                                    plat::style::Visible, nullptr);
    plat::Window layer = plat::Window::createChild(plat::WindowKind::Container, banner, 3, 4, 140, 50, 0,
                                                   plat::style::Visible, nullptr);
    plat::Window logo = plat::Window::createChild(plat::WindowKind::Label, layer, 20, 10, 30, 20, 8,
                                                  plat::style::Visible, nullptr);
    const WideText prefix = FromUtf8((folder.path / "dump").string());
    ASSERT_TRUE(plat::WriteUiDump(
        prefix, form, {{u"Banner", u"ShapeBox", banner, {}}, {u"Banner.Logo", u"PictureBox", logo, {}}}));
    const std::string json = readFile(folder.path / "dump.json");
    EXPECT_NE(json.find("{\"name\": \"Banner\", \"class\": \"ShapeBox\", \"id\": 7, \"parent\": \"\", "
                        "\"rect\": [5, 6, 150, 60]"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("{\"name\": \"Banner.Logo\", \"class\": \"PictureBox\", \"id\": 8, \"parent\": "
                        "\"Banner\", \"rect\": [23, 14, 30, 20]"),
              std::string::npos)
        << json;
    form.destroy();
}

// Signals reach the handler on the UI thread through the message loop.
TEST(ProcessSignals, ReachTheHandlerOnTheUiThread) {
    int seen = 0;
    bool onUiThread = false;
    plat::WatchProcessSignals([&](int signalNumber) {
        seen = signalNumber;
        onUiThread = plat::IsUiThread();
    });
    std::raise(SIGUSR1);
    EXPECT_TRUE(
        QTest::qWaitFor([&seen] { return seen != 0; }, static_cast<int>(test_support::ScaledMs(5000))));
    EXPECT_EQ(seen, SIGUSR1);
    EXPECT_TRUE(onUiThread);
    plat::WatchProcessSignals({});
}

// A request to come forward is answered once this program's windows are in front: the same signal
// back to the asking copy, queued with the answer's value, so that the asking start's own box goes in
// front of them.
TEST(ProcessSignals, ARequestToComeForwardIsAnsweredOnceInFront) {
    plat::WatchProcessSignals({});
    sigset_t answer;
    sigemptyset(&answer);
    sigaddset(&answer, SIGUSR2);
    const timespec limit{static_cast<time_t>(test_support::ScaledMs(10'000) / 1000), 0};
    sigset_t previous;
    // Blocked from the fork on, so that the answer waits in the asking copy.
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &answer, &previous), 0);
    const pid_t asking = ::fork();
    if (asking == 0) {
        ::kill(::getppid(), SIGUSR2);
        siginfo_t info{};
        const bool answered = ::sigtimedwait(&answer, &info, &limit) == SIGUSR2 && info.si_code == SI_QUEUE &&
                              info.si_value.sival_int == 1;
        ::_exit(answered ? 0 : 1);
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ASSERT_GT(asking, 0);
    int status = 0;
    EXPECT_TRUE(QTest::qWaitFor([&] { return ::waitpid(asking, &status, WNOHANG) == asking; },
                                static_cast<int>(test_support::ScaledMs(20'000))));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the request was never answered";
}

// Another start's request to come forward goes only to a copy of this very program: a process that
// runs another program (whose SIGUSR2 would end it) is left alone, and so is this one.
TEST(ProcessSignals, TheRequestToComeForwardReachesOnlyACopyOfThisProgram) {
    sigset_t request;
    sigemptyset(&request);
    sigaddset(&request, SIGUSR2);
    sigset_t previous;
    // Blocked from the fork on, so that the request waits in the copy for its question.
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &request, &previous), 0);
    const pid_t copy = ::fork();
    if (copy == 0) {
        const timespec limit{60, 0};
        ::_exit(::sigtimedwait(&request, nullptr, &limit) == SIGUSR2 ? 0 : 1);
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ASSERT_GT(copy, 0);
    const pid_t other = ::fork();
    if (other == 0) {
        ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(other, 0);
    // Until its exec the other is a copy too.
    const auto sameFile = [](const std::string& a, const std::string& b) {
        struct stat first {};
        struct stat second {};
        return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
               first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    };
    ASSERT_TRUE(WaitFor([&] { return sameFile("/proc/" + std::to_string(other) + "/exe", "/bin/sleep"); }));

    EXPECT_FALSE(plat::AskCopyToComeForward(other));
    EXPECT_FALSE(plat::AskCopyToComeForward(::getpid()));
    EXPECT_FALSE(plat::AskCopyToComeForward(0));
    EXPECT_TRUE(plat::AskCopyToComeForward(copy));
    int status = 0;
    ASSERT_EQ(::waitpid(copy, &status, 0), copy);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the copy got no request";
    EXPECT_EQ(::waitpid(other, &status, WNOHANG), 0) << "the other program ended";
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
}

}  // namespace
