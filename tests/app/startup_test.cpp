#include "app/startup.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "app/system_function_table.h"
#include "app_test_support.h"
#include "platform/fake/fake_outside_world.h"
#include "platform/forms.h"
#include "support/folder_snapshot.h"
#include "support/own_relay_addresses.h"
#include "support/platform_test_application.h"
#include "support/time_factor.h"
#include "util/folder_lock.h"
#include "util/globals.h"
#include "widgets/control_states.h"

namespace {

using test_support::FolderSnapshot;

// Every start runs on a data folder of its own, with a scripted outside world.
class StartSequence : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        ::setenv("QUORELLA_DATA_DIR", at("").c_str(), 1);
        startup.hooks().exitProcess = [this](int code) { exitCodes.push_back(code); };
        startup.hooks().debuggerPresent = [] { return false; };
    }
    void TearDown() override {
        SetSystemFunctionOverrideForTesting({}, {});
        plat::SetDpiScaleForTesting(0);
        startup.MainWindow.Destroy();
        ::unsetenv("QUORELLA_DATA_DIR");
        TempFolderTest::TearDown();
    }
    [[nodiscard]] QWidget* form() const {
        return static_cast<QWidget*>(startup.MainWindow.window().nativeWidget());
    }

    plat::FakeOutsideWorld world;
    rg_startup_class startup;
    std::vector<int> exitCodes;
};

// An error that escapes the sequence is shown once, without owner and with the error icon, and
// ends the process with -1; no window is made.
TEST_F(StartSequence, EscapedErrorsEndTheProcessAfterOneBox) {
    struct Case {
        const char* name;
        std::function<void(rg_startup_class&)> arrange;
        const char16_t* text;
    };
    const Case cases[] = {
        {"missing library", [](rg_startup_class&) { SetSystemFunctionOverrideForTesting("libx.so", {}); },
         u"俘获到异常,代码值为: -1, 描述为: 载入运行时所需要的外部动态链接库文件\"libx.so\"失败!"},
        {"missing function",
         [](rg_startup_class&) { SetSystemFunctionOverrideForTesting("libc.so.6", "NoSuchFunction"); },
         u"俘获到异常,代码值为: -1, 描述为: "
         u"在外部动态链接库\"libc.so.6\"中未找到所需要的输出函数\"NoSuchFunction\"!"},
        {"other exception",
         [](rg_startup_class& s) {
             s.hooks().handleUpgradeCommandLine = []() -> int32_t { throw std::runtime_error("boom"); };
         },
         u"程序在运行时抛出了未被管理的异常"},
    };
    for (const Case& c : cases) {
        world.messageBoxes.clear();
        exitCodes.clear();
        SetSystemFunctionOverrideForTesting({}, {});
        c.arrange(startup);
        EXPECT_EQ(startup.RunGuarded(), 0) << c.name;
        ASSERT_EQ(world.messageBoxes.size(), 1u) << c.name;
        EXPECT_EQ(world.messageBoxes[0].caption, u"运行时异常") << c.name;
        EXPECT_EQ(world.messageBoxes[0].text, c.text) << c.name;
        EXPECT_EQ(world.messageBoxes[0].flags, plat::message_box::IconError) << c.name;
        EXPECT_EQ(exitCodes, std::vector<int>{-1}) << c.name;
        EXPECT_FALSE(startup.MainWindow.WindowExists()) << c.name;
    }
}

// Under a debugger the error reaches the debugger: no box, no exit.
TEST_F(StartSequence, DebuggerSeesTheErrorItself) {
    startup.hooks().debuggerPresent = [] { return true; };
    SetSystemFunctionOverrideForTesting("libx.so", {});
    EXPECT_THROW(startup.RunGuarded(), RuntimeError);
    EXPECT_TRUE(world.messageBoxes.empty());
    EXPECT_TRUE(exitCodes.empty());
}

// A self-upgrade step ends the start at once: no window, stamp and settings untouched.
TEST_F(StartSequence, UpgradeStepEndsWithoutWindow) {
    startup.hooks().handleUpgradeCommandLine = [] { return 1; };
    put("软件配置.ini", "\xFF\xFE");
    EXPECT_EQ(startup.RunGuarded(), 1);
    EXPECT_FALSE(startup.MainWindow.WindowExists());
    EXPECT_FALSE(exists("上次打开时间.time"));
    EXPECT_NE(GlobalSettings.Path, wide("软件配置.ini"));
    EXPECT_TRUE(world.messageBoxes.empty());
}

// A stamp of a start that no longer runs (killed a moment ago, say) refuses nothing: a start that
// holds the folder comes up whatever the stamp says, and renews it.
TEST_F(StartSequence, AStampOfAStartThatEndedRefusesNothing) {
    constexpr int64_t Now = 1'765'000'000;
    for (const int64_t stamp : {Now, Now - 1, Now - 60}) {
        put("上次打开时间.time", StampBytes(stamp));
        rg_startup_class fresh;
        fresh.hooks().debuggerPresent = [] { return false; };
        fresh.hooks().nowSeconds = [] { return Now; };
        EXPECT_EQ(fresh.RunGuarded(), 1) << stamp;
        EXPECT_TRUE(fresh.MainWindow.WindowExists()) << "no window " << Now - stamp << " s after the stamp";
        EXPECT_FALSE(fresh.StartRefused());
        EXPECT_EQ(read("上次打开时间.time"), StampBytes(Now)) << stamp;
        fresh.MainWindow.Destroy();
    }
}

// Another workbench on the data folder (a fork of this test): holds the folder and notes every
// signal it gets until it is told to end (SIGTERM).
class FolderHolder {
public:
    explicit FolderHolder(const WideText& folder) {
        int pipe[2];
        if (::pipe(pipe) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(pipe[0]);
            sigset_t wanted;
            sigemptyset(&wanted);
            sigaddset(&wanted, SIGUSR2);
            sigaddset(&wanted, SIGTERM);
            ::sigprocmask(SIG_BLOCK, &wanted, nullptr);
            FolderLock lock;
            char noted = lock.Acquire(folder) == FolderLock::Outcome::Held ? 'H' : '-';
            for (;;) {
                [[maybe_unused]] const ssize_t written = ::write(pipe[1], &noted, 1);
                const int signal = ::sigwaitinfo(&wanted, nullptr);
                if (signal == SIGTERM) ::_exit(0);
                noted = signal == SIGUSR2 ? 'F' : '?';
            }
        }
        ::close(pipe[1]);
        notes_ = pipe[0];
        char held = 0;
        held_ = ::read(notes_, &held, 1) == 1 && held == 'H';
    }
    FolderHolder(const FolderHolder&) = delete;
    FolderHolder& operator=(const FolderHolder&) = delete;
    ~FolderHolder() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (notes_ >= 0) ::close(notes_);
    }
    [[nodiscard]] bool held() const { return held_; }
    [[nodiscard]] pid_t pid() const { return pid_; }
    // Whether it noted a request to come forward by now (waiting a scaled moment for the note of
    // one sent already).
    bool askedToComeForward() {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(test_support::ScaledMs(5000));
        while (noted_.find('F') == std::string::npos && std::chrono::steady_clock::now() < until) {
            pollfd note{notes_, POLLIN, 0};
            if (::poll(&note, 1, 20) != 1) continue;
            char c = 0;
            if (::read(notes_, &c, 1) != 1) break;
            noted_ += c;
        }
        return noted_.find('F') != std::string::npos;
    }
    // Ends it; what it noted since it took the folder ("F" for each request to come forward). Signals a
    // process has pending reach it lowest number first, so one sent before the SIGTERM is noted.
    std::string end() {
        ::kill(pid_, SIGTERM);
        char c = 0;
        while (::read(notes_, &c, 1) == 1) noted_ += c;
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return noted_;
    }

private:
    pid_t pid_ = -1;
    int notes_ = -1;
    bool held_ = false;
    std::string noted_;
};

// A start on a data folder that another workbench holds: one information box naming the folder,
// kept above every window, the other asked to come forward before the box shows (not once it is
// answered), no window, and nothing written in the folder, the stamp included. A start the guard
// refuses first stays quiet as it always was.
TEST_F(StartSequence, AFolderInUseIsSaidAndNothingIsWritten) {
    constexpr int64_t Now = 1'765'000'000;
    startup.hooks().nowSeconds = [] { return Now; };
    struct Case {
        const char* name;
        int64_t stamp;
        bool told;
    };
    for (const Case c : {Case{"some time after the last start", Now - 60, true},
                         Case{"within a second of the last start", Now - 1, false}}) {
        world.messageBoxes.clear();
        put("上次打开时间.time", StampBytes(c.stamp));
        put("软件配置.ini", "\xFF\xFE" + ToUtf16LeBytes(u"[主界面]\r\n隐藏左侧=0\r\n"));
        FolderHolder other(wide(""));
        ASSERT_TRUE(other.held()) << c.name;
        std::optional<bool> askedBeforeTheBox;
        world.onMessageBox = [&](const auto&) { askedBeforeTheBox = other.askedToComeForward(); };
        const auto before = FolderSnapshot(root_);
        EXPECT_EQ(startup.RunGuarded(), 1) << c.name;
        world.onMessageBox = nullptr;
        EXPECT_FALSE(startup.MainWindow.WindowExists()) << c.name;
        EXPECT_NE(GlobalSettings.Path, wide("软件配置.ini")) << c.name;
        EXPECT_EQ(FolderSnapshot(root_), before) << c.name;
        EXPECT_EQ(other.end(), c.told ? "F" : "") << c.name;
        if (!c.told) {
            EXPECT_TRUE(world.messageBoxes.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(world.messageBoxes.size(), 1u) << c.name;
        EXPECT_EQ(world.messageBoxes[0].caption, u"信息:");
        EXPECT_EQ(world.messageBoxes[0].flags,
                  plat::message_box::Ok | plat::message_box::IconInformation | plat::message_box::Topmost);
        EXPECT_EQ(askedBeforeTheBox, std::optional<bool>(true)) << "the other was asked only after the box";
        const WideText text = world.messageBoxes[0].text;
        EXPECT_TRUE(text.contains(u"正在使用这个数据文件夹")) << ToUtf8(text);
        EXPECT_TRUE(text.contains(FromUtf8(root_.string() + "\r\n"))) << ToUtf8(text);
    }
    // Once the other ended, the folder is this start's.
    put("上次打开时间.time", StampBytes(Now - 60));
    EXPECT_EQ(startup.RunGuarded(), 1);
    EXPECT_TRUE(startup.MainWindow.WindowExists());
    EXPECT_TRUE(startup.HoldsDataFolder());
    EXPECT_EQ(read("上次打开时间.time"), StampBytes(Now));
}

// A data folder the start cannot lock (here a file where the folder should be) is no lock to pass
// by: one box that names it and the system's reason, no window, nothing written.
TEST_F(StartSequence, AFolderTheStartCannotLockIsSaidAndNothingIsWritten) {
    put("not a folder", "x");
    ::setenv("QUORELLA_DATA_DIR", at("not a folder").c_str(), 1);
    const auto before = FolderSnapshot(root_);
    startup.RunGuarded();
    EXPECT_TRUE(startup.StartRefused()) << "the start did not end as refused";
    EXPECT_FALSE(startup.MainWindow.WindowExists());
    EXPECT_FALSE(startup.HoldsDataFolder());
    EXPECT_NE(GlobalSettings.Path, wide("not a folder/软件配置.ini")) << "the settings were loaded";
    EXPECT_EQ(FolderSnapshot(root_), before);
    ASSERT_EQ(world.messageBoxes.size(), 1u);
    EXPECT_EQ(world.messageBoxes[0].flags, plat::message_box::Ok | plat::message_box::IconError);
    const WideText text = world.messageBoxes[0].text;
    EXPECT_TRUE(text.startsWith(u"无法锁定这个数据文件夹（")) << ToUtf8(text);
    EXPECT_TRUE(text.contains(FromUtf8(at("not a folder").string() + "\r\n"))) << ToUtf8(text);
}

// Folders beside the data folder that an earlier run wrote its work into, when its folder was taken
// from it ("<data folder>.未保存的副本-<time>"), are named in one box at the first activation, each
// at one start only; a file or a link of such a name, and another folder's copy, are none.
TEST_F(StartSequence, AnEarlierRunsCopyBesideTheFolderIsNamedOnce) {
    namespace fs = std::filesystem;
    const std::string base = root_.string() + ".未保存的副本-";
    const std::string older = base + "20261214-203015";
    const std::string newer = base + "20261215-093012-2";
    const std::string file = base + "20261215-093013";
    const std::string link = base + "20261215-093014";
    const std::string others = root_.string() + "x.未保存的副本-20261215-093012";
    struct Removed {
        std::vector<std::string> paths;
        ~Removed() {
            for (const auto& path : paths) fs::remove_all(path);
        }
    } removed{{older, newer, file, link, others}};
    for (const auto& folder : {older, newer, others}) fs::create_directories(folder);
    std::ofstream(file) << "x";
    fs::create_directory_symlink(older, link);

    const auto namedCopies = [this] {
        std::vector<WideText> named;
        for (const auto& box : world.messageBoxes)
            if (box.text.contains(u"未保存的副本")) named.push_back(box.text);
        return named;
    };
    for (int start = 1; start <= 2; ++start) {
        world.messageBoxes.clear();
        rg_startup_class fresh;
        fresh.hooks().debuggerPresent = [] { return false; };
        ASSERT_EQ(fresh.RunGuarded(), 1);
        ASSERT_TRUE(fresh.MainWindow.WindowExists());
        const std::vector<WideText> named = namedCopies();
        fresh.MainWindow.Destroy();
        if (start == 2) {
            EXPECT_TRUE(named.empty()) << "named again: " << ToUtf8(named.front());
            continue;
        }
        ASSERT_EQ(named.size(), 1u) << "no box named the copies";
        const WideText& text = named.front();
        EXPECT_TRUE(text.contains(FromUtf8(older + "\r\n" + newer + "\r\n"))) << ToUtf8(text);
        for (const auto& none : {file, link, others})
            EXPECT_FALSE(text.contains(FromUtf8(none))) << ToUtf8(text);
    }
}

// The form's client area is 1320 x 720 design pixels at the display factor, centred on the work
// area, or as much of that as the work area holds with the frame; its events ran once each in order, and the
// settings were loaded from the data folder (random bytes give empty settings, the start goes on).
TEST_F(StartSequence, CreatesTheMainWindowCentred) {
    put("软件配置.ini", std::string("\x13\x99\xFE\x00garbage\r\n[", 12));
    struct Case {
        double factor;
        int width;
        int height;
    };
    for (const Case c : {Case{1.0, 1320, 720}, Case{1.5, 1980, 1080}, Case{2.0, 2640, 1440}}) {
        std::filesystem::remove(at("上次打开时间.time"));
        plat::SetDpiScaleForTesting(c.factor);
        rg_startup_class fresh;
        fresh.hooks().debuggerPresent = [] { return false; };
        ASSERT_EQ(fresh.RunGuarded(), 1) << c.factor;
        const plat::Window& window = fresh.MainWindow.window();
        ASSERT_TRUE(window.exists()) << c.factor;
        // Where the design size does not fit the work area with the frame, the work area's room.
        const plat::Rect area = plat::WorkArea();
        const plat::FrameMargins frame = plat::ExpectedFormFrame();
        const int width = std::min(c.width, area.width() - frame.left - frame.right);
        const int height = std::min(c.height, area.height() - frame.top - frame.bottom);
        EXPECT_EQ(window.clientRect().width(), width) << c.factor;
        EXPECT_EQ(window.clientRect().height(), height) << c.factor;
        auto* widget = static_cast<QWidget*>(window.nativeWidget());
        // The first activation pumps messages (the relay connects), so the desktop has placed the
        // frame already and may have nudged it by its border.
        const int left = width < c.width ? area.left + frame.left : (area.left + area.right - width) / 2;
        const int top = height < c.height ? area.top + frame.top : (area.top + area.bottom - height) / 2;
        EXPECT_NEAR(widget->geometry().x(), left, 2) << c.factor;
        EXPECT_NEAR(widget->geometry().y(), top, 2) << c.factor;
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.text(), u"Korvane·Quorella v1.16.0.0 支持 DeepSeek");
        EXPECT_EQ(fresh.MainWindow.Counts().created, 1);
        EXPECT_EQ(fresh.MainWindow.Counts().firstActivated, 1);
        EXPECT_EQ(fresh.MainWindow.Counts().resized, 0);
        EXPECT_EQ(GlobalSettings.Path, wide("软件配置.ini"));
        EXPECT_EQ(read("上次打开时间.time").size(), 4u);
        EXPECT_FALSE(AboutText.empty());
        // The platform's own activation notice does not run the handler again.
        QApplication::processEvents();
        widget->activateWindow();
        QApplication::processEvents();
        EXPECT_EQ(fresh.MainWindow.Counts().firstActivated, 1);
    }
}

// What a save killed in the last run left half written (its process is gone) is removed at the
// start, beside the settings file and among the long values; the files themselves stay whole.
TEST_F(StartSequence, StartRemovesTheTemporaryFilesOfKilledSaves) {
    std::filesystem::create_directories(at("ini"));
    put("软件配置.ini", "\xFF\xFE" + ToUtf16LeBytes(u"[主界面]\r\n隐藏左侧=0\r\n"));
    put(".软件配置.ini.tmp-99999999-0", "\xFF\xFE[");
    put("ini/.[开始创作]文章内容.tmp-99999999-4", "<p>half");
    ASSERT_EQ(startup.RunGuarded(), 1);
    EXPECT_FALSE(exists(".软件配置.ini.tmp-99999999-0"));
    EXPECT_FALSE(exists("ini/.[开始创作]文章内容.tmp-99999999-4"));
    EXPECT_EQ(startup.MainWindow.LeftPaneHidden, 0);
}

// Esc does not close the main window; the close box does, and the destroy handler stops the relay
// client before saving.
TEST_F(StartSequence, EscKeepsTheWindowOpenAndClosingRunsTheDestroyHandler) {
    ASSERT_EQ(startup.RunGuarded(), 1);
    QWidget* widget = form();
    ASSERT_NE(widget, nullptr);
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(startup.MainWindow.WindowExists());
    // A size notice after the created handler reaches the layout.
    plat::Window handle = startup.MainWindow.window();
    handle.moveSize(plat::KeepPosition, plat::KeepPosition, 1000, 600);
    EXPECT_EQ(startup.MainWindow.Counts().resized, 1);
    plat::CloseForm(startup.MainWindow.window());
    QApplication::processEvents();
    EXPECT_FALSE(startup.MainWindow.WindowExists());
    EXPECT_EQ(startup.MainWindow.Counts().destroyed, 1);
    EXPECT_EQ(startup.MainWindow.RelayHolder.Connection.StopCount, 1);
}

}  // namespace
