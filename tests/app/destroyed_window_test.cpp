// The built workbench ended with an edit typed into its article with real keys: its main window
// destroyed by another X client (xdotool windowclose: a bare XDestroyWindow, no close request), a
// signal to its whole process group (a closed terminal, a logout), its page's process killed before
// a close. The program saves the typed edit as its close does and ends.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>

#include <QImage>
#include <QRect>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "screen_workbench.h"

namespace {

using screen_test::Clock;
using screen_test::commandOutput;
using screen_test::screenArea;

class TypedEditWorkbench : public screen_test::ScreenWorkbench {
protected:
    // The X window of the workbench's main window.
    std::string mainWindowId() {
        const auto until = Clock::now() + std::chrono::milliseconds(test_support::ScaledMs(30000));
        while (Clock::now() < until) {
            const std::string ids = commandOutput("xdotool search --all --onlyvisible --pid " +
                                                  std::to_string(pid_) + " --name Quorella 2>/dev/null");
            if (!ids.empty()) return ids.substr(0, ids.find('\n'));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }
    // Pixels that differ between two pictures of one size.
    static int changedPixels(const QImage& a, const QImage& b) {
        int changed = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) changed += a.pixel(x, y) != b.pixel(x, y);
        return changed;
    }
    // The exit status once the process ended (-1 while it runs after `seconds`); `took` how long.
    int waitForStatus(int seconds, std::chrono::milliseconds& took) {
        const auto from = Clock::now();
        const auto until = from + std::chrono::milliseconds(test_support::ScaledMs(seconds * 1000));
        while (Clock::now() < until) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from);
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }

    // A start on a stored article with an edit typed into it with real keys, the page showing it
    // (seen on the screen unless `ownScreen`: a display of the test's own that this process does not
    // read); the main window's X window.
    std::string openAndType(bool ownProcessGroup = false, bool ownScreen = false) {
        writeSettings(true);
        std::filesystem::create_directories(at("ini"));
        put("ini/[开始创作]文章内容", StoredArticle);
        // The start guard would end a start within a second of the last (a row before) without a word.
        std::filesystem::remove(at("上次打开时间.time"));
        // Qt's complaints about the X window (its errors are debug lines), to be read afterwards.
        ::setenv("QT_LOGGING_RULES", "qt.qpa.xcb.debug=true", 1);
        start(ownProcessGroup);
        ::unsetenv("QT_LOGGING_RULES");
        waitForTheEditor();
        waitForFirstDump();
        const std::optional<nlohmann::json> dump = dumpWhen([](const nlohmann::json& d) {
            const auto editor = control(d, "ArticleEditor");
            return editor && (*editor)["shown"] == true;
        });
        if (!dump) return {};
        const QRect editor = clientRect(*dump, "ArticleEditor").translated(formOrigin(*dump));
        const std::string id = mainWindowId();
        if (editor.isEmpty() || id.empty()) return {};
        // The pointer comes from elsewhere: a synchronous move to where it already is (a previous
        // start left it there) waits for xdotool's time limit. Then the caret to the article's
        // end, and the edit.
        if (std::system("xdotool mousemove 0 0") != 0) return {};
        clickAt(editor.center());
        if (std::system("xdotool key --clearmodifiers ctrl+End") != 0) return {};
        const QImage before = ownScreen ? QImage() : screenArea(editor);
        if (std::system("xdotool type --delay 30 'TypedEdit42'") != 0) return {};
        // Far more pixels than a blinking caret.
        const auto drawn = Clock::now() + std::chrono::milliseconds(test_support::ScaledMs(20000));
        while (!ownScreen && changedPixels(before, screenArea(editor)) < 150 && Clock::now() < drawn)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!ownScreen && changedPixels(before, screenArea(editor)) < 150) return {};
        // The page tells the program its article once the typing paused: from then on the edit
        // outlives the page's process.
        const auto told = [](const nlohmann::json& d) {
            const auto article = control(d, "ArticleEditor");
            return article && (*article)["pageArticle"].is_string() &&
                   (*article)["pageArticle"].get<std::string>().find("TypedEdit42") != std::string::npos;
        };
        if (!dumpWhen(told)) return {};
        return id;
    }
    // What the process wrote on stderr: no word of the end's last-resort guard, nor of the window
    // it lost.
    void expectAnOrderlyEnd() {
        const std::string errors = read("stderr.txt");
        EXPECT_TRUE(workbench_process::NotEndedByTheGuard(errors));
        EXPECT_EQ(errors.find("XCB error"), std::string::npos) << errors;
    }

    // The process of the page's renderer, a child of the workbench; empty when none runs.
    std::string rendererPid() {
        const std::string renderer =
            commandOutput("pgrep -P " + std::to_string(pid_) + " -f -- --type=renderer");
        return renderer.substr(0, renderer.find('\n'));
    }
    // The article stored holds the typed edit at its place, and the rest of the article whole.
    void expectTheTypedEditStored() {
        const WideText stored = FromUtf16LeBytes(read("ini/[开始创作]文章内容"));
        EXPECT_TRUE(stored.contains(u"第一段文字")) << ToUtf8(stored);
        EXPECT_TRUE(stored.contains(u"第二段文字TypedEdit42")) << ToUtf8(stored);
    }

    const std::string StoredArticle = ToUtf16LeBytes(u"<p>第一段文字</p><p>第二段文字</p>");
};

class DestroyedWindow : public TypedEditWorkbench {};

// An edit typed into the stored article, then the window destroyed: the process ends at once with
// status 0 and the article it kept is the edited one, whole. A process living on without its
// window would later write its article over what a second start saved.
TEST_F(DestroyedWindow, SavesTheTypedEditAndEnds) {
    const std::string id = openAndType();
    ASSERT_FALSE(id.empty()) << "no main window or the typed edit never showed";
    ASSERT_EQ(std::system(("xdotool windowclose " + id).c_str()), 0);
    std::chrono::milliseconds took{};
    const int status = waitForStatus(10, took);
    EXPECT_EQ(status, 0) << "-1: still running without its window";
    if (status >= 0)
        std::printf("[          ] ended %lld ms after the destroy\n", static_cast<long long>(took.count()));
    expectTheTypedEditStored();
    expectAnOrderlyEnd();
}

// The page's renderer is gone when the window is destroyed: the article as the page last told it
// is saved, nothing is asked (the window cannot stay), and the program ends.
TEST_F(DestroyedWindow, AGonePageStillGivesTheTypedEditAndNothingIsAsked) {
    const std::string id = openAndType();
    ASSERT_FALSE(id.empty()) << "no main window or the typed edit never showed";
    const std::string renderer = rendererPid();
    ASSERT_FALSE(renderer.empty()) << "no renderer";
    ASSERT_EQ(std::system(("kill -KILL " + renderer).c_str()), 0);
    ASSERT_EQ(std::system(("xdotool windowclose " + id).c_str()), 0);
    std::chrono::milliseconds took{};
    EXPECT_EQ(waitForStatus(10, took), 0) << "-1: still running without its window, or a box asks";
    expectTheTypedEditStored();
    expectAnOrderlyEnd();
}

// The ways a session ends while the user is away from its window: a signal to the whole process
// group (a terminal closed with the workbench in it, a logout), which ends the browser's helper
// processes at the same moment; the page's process killed, then the desktop's close (Alt+F4). The
// typed edit is stored all the same, nothing is asked, and the program ends at once with status 0
// without its end's guard.
class EndWithTypedEdit : public TypedEditWorkbench {};

TEST_F(EndWithTypedEdit, TheTypedEditIsStored) {
    struct Case {
        const char* end;
        std::function<void(pid_t workbench, const std::string& renderer)> act;
    };
    const Case cases[] = {
        {"SIGHUP to the process group",
         [](pid_t workbench, const std::string&) { ::kill(-workbench, SIGHUP); }},
        {"SIGTERM to the process group",
         [](pid_t workbench, const std::string&) { ::kill(-workbench, SIGTERM); }},
        {"the page's process killed, then Alt+F4",
         [](pid_t, const std::string& renderer) {
             ASSERT_EQ(std::system(("kill -KILL " + renderer).c_str()), 0);
             ASSERT_EQ(std::system("xdotool key --clearmodifiers alt+F4"), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        ASSERT_FALSE(openAndType(true).empty()) << "no main window or the typed edit never showed";
        const std::string renderer = rendererPid();
        ASSERT_FALSE(renderer.empty()) << "no renderer";
        c.act(pid_, renderer);
        std::chrono::milliseconds took{};
        EXPECT_EQ(waitForStatus(15, took), 0) << "-1: still running, or a box asks";
        if (pid_ > 0) {
            ::kill(-pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        expectTheTypedEditStored();
        expectAnOrderlyEnd();
        // The next row's start is seen in files of its own.
        std::filesystem::remove(at("stderr.txt"));
        std::filesystem::remove(at("dump.json"));
    }
}

// Steady typing, a key every 100 ms for 10 s, the page's process killed 50 ms after the last key,
// then SIGTERM: the page told the program its article while the keys kept coming, so no more than
// about the last second's keys are missing from the stored article (the keys a busy machine had not
// yet brought to the page count among them).
TEST_F(EndWithTypedEdit, SteadyTypingIsToldWhileItGoesOn) {
    ASSERT_FALSE(openAndType(true).empty()) << "no main window or the typed edit never showed";
    const std::string renderer = rendererPid();
    ASSERT_FALSE(renderer.empty()) << "no renderer";
    std::string burst;
    for (int i = 0; i < 100; ++i) burst += static_cast<char>('a' + i % 26);
    // xdotool waits half its delay after each press and each release.
    ASSERT_EQ(std::system(("xdotool type --delay 200 " + burst).c_str()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(std::system(("kill -KILL " + renderer).c_str()), 0);
    ::kill(pid_, SIGTERM);
    std::chrono::milliseconds took{};
    EXPECT_EQ(waitForStatus(15, took), 0) << "-1: still running, or a box asks";
    const std::string stored = ToUtf8(FromUtf16LeBytes(read("ini/[开始创作]文章内容")));
    const std::string anchor = "第二段文字TypedEdit42";
    const size_t at = stored.find(anchor);
    ASSERT_NE(at, std::string::npos) << stored;
    size_t kept = 0;
    while (kept < burst.size() && at + anchor.size() + kept < stored.size() &&
           stored[at + anchor.size() + kept] == burst[kept])
        ++kept;
    const size_t lastSecond = static_cast<size_t>(test_support::ScaledMs(1000) / 100);
    EXPECT_GE(kept + lastSecond, burst.size())
        << kept << " of " << burst.size() << " keys stored: " << stored;
    expectAnOrderlyEnd();
}

// The banner's "参考文档" box open with text typed into it with real keys when the session ends (the
// main window's close box, a signal to the whole process group): the box goes without a question,
// the program ends by itself with status 0, and the reference holds what was typed, as the box's
// "确定" would have kept it.
TEST_F(EndWithTypedEdit, TheReferenceTypedIntoItsOpenBoxIsKept) {
    struct Case {
        const char* end;
        std::function<void(pid_t workbench, const std::string& mainWindow)> act;
    };
    const Case cases[] = {
        {"the main window's close box",
         [](pid_t, const std::string& mainWindow) {
             ASSERT_EQ(
                 std::system(("xdotool windowactivate --sync " + mainWindow + " key --clearmodifiers alt+F4")
                                 .c_str()),
                 0);
         }},
        {"SIGTERM to the process group",
         [](pid_t workbench, const std::string&) { ::kill(-workbench, SIGTERM); }},
        {"SIGHUP to the process group",
         [](pid_t workbench, const std::string&) { ::kill(-workbench, SIGHUP); }},
    };
    const std::string referenceFile = "ini/[开始创作]参考文档";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        writeSettings(true);
        std::filesystem::create_directories(at("ini"));
        put(referenceFile, ToUtf16LeBytes(u"参考甲"));
        // The start guard would end a start within a second of the last without a word.
        std::filesystem::remove(at("上次打开时间.time"));
        start(true);
        waitForTheEditor();
        waitForFirstDump();
        if (HasFatalFailure()) return;
        // The first activation is behind the window once its relay card shows.
        const std::optional<nlohmann::json> dump = dumpWhen([](const nlohmann::json& d) {
            const auto card = control(d, "RelayHolder");
            return card && (*card)["shown"] == true;
        });
        ASSERT_TRUE(dump);
        const std::string mainWindow = mainWindowId();
        ASSERT_FALSE(mainWindow.empty());
        ASSERT_EQ(std::system("xdotool mousemove 0 0"), 0);
        // The banner's last item, "参考文档..", at the form's right edge.
        const QRect banner = clientRect(*dump, "BrandBanner");
        clickAt(formOrigin(*dump) + QPoint(banner.right() - 85, banner.center().y()));
        const std::optional<QRect> box = windowTitled("输入：");
        ASSERT_TRUE(box) << "the reference box never showed";
        // Into its text area, which fills the middle, at the text's end.
        clickAt(box->center());
        ASSERT_EQ(std::system("xdotool key --clearmodifiers ctrl+End"), 0);
        const QImage before = screenArea(*box);
        ASSERT_EQ(std::system("xdotool type --delay 30 'RefTyped42'"), 0);
        const auto drawn = Clock::now() + std::chrono::milliseconds(test_support::ScaledMs(20000));
        while (changedPixels(before, screenArea(*box)) < 100 && Clock::now() < drawn)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_GE(changedPixels(before, screenArea(*box)), 100) << "the typed text never showed";

        const auto from = Clock::now();
        c.act(pid_, mainWindow);
        std::chrono::milliseconds took{};
        const int status = waitForStatus(15, took);
        took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from);
        EXPECT_EQ(status, 0) << "-1: still running, or a box asks";
        if (pid_ > 0) {
            ::kill(-pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        } else {
            std::printf("[          ] %s: ended %lld ms after it\n", c.end,
                        static_cast<long long>(took.count()));
            EXPECT_TRUE(workbench_process::EndedPromptly(read("stderr.txt"), took));
        }
        expectAnOrderlyEnd();
        EXPECT_EQ(read(referenceFile), ToUtf16LeBytes(u"参考甲RefTyped42"))
            << ToUtf8(FromUtf16LeBytes(read(referenceFile)));
        std::filesystem::remove(at("stderr.txt"));
        std::filesystem::remove(at("dump.json"));
    }
}

// A display server of the test's own under a window manager, which the test can take away from the
// workbench while the test's own display stays.
class OwnDisplay {
public:
    ~OwnDisplay() {
        for (pid_t pid : {windowManager_, server_})
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
    }
    // ":N", or empty when no server or window manager came up.
    std::string start() {
        int fds[2];
        if (::pipe(fds) != 0) return {};
        server_ = ::fork();
        if (server_ == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten",
                     "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        const auto until = Clock::now() + std::chrono::milliseconds(test_support::ScaledMs(30000));
        pollfd wait{fds[0], POLLIN, 0};
        char c = 0;
        while (Clock::now() < until && ::poll(&wait, 1, 100) >= 0) {
            if (!(wait.revents & (POLLIN | POLLHUP))) continue;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        ::close(fds[0]);
        if (number.empty() || c != '\n') return {};
        name_ = ":" + number;
        windowManager_ = ::fork();
        if (windowManager_ == 0) {
            ::setenv("DISPLAY", name_.c_str(), 1);
            ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const auto managed = Clock::now() + std::chrono::milliseconds(test_support::ScaledMs(30000));
        while (Clock::now() < managed) {
            if (commandOutput("xprop -display " + name_ + " -root _NET_SUPPORTING_WM_CHECK 2>/dev/null")
                    .find("window id") != std::string::npos)
                return name_;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }
    // The server gone, as a crashed or killed X server goes.
    void kill() {
        ::kill(server_, SIGKILL);
        ::waitpid(server_, nullptr, 0);
        server_ = -1;
    }

private:
    pid_t server_ = -1;
    pid_t windowManager_ = -1;
    std::string name_;
};

// While the workbench runs, what its close would store is kept on the disk within seconds of a
// change: a SIGKILL (the out-of-memory killer, a crash) or a lost display server loses no more than
// the last seconds of typing. An idle workbench writes nothing, and a file the user froze is left as
// it is.
class KeptWhileRunning : public TypedEditWorkbench {
protected:
    static constexpr const char* ArticleFile = "ini/[开始创作]文章内容";

    // Waits until the stored file `relative` holds `text`; false at the deadline.
    bool waitForStored(const std::string& relative, const WideText& text, int seconds = 30) {
        const auto until = Clock::now() + std::chrono::milliseconds(test_support::ScaledMs(seconds * 1000));
        do {
            if (FromUtf16LeBytes(read(relative)).contains(text)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (Clock::now() < until);
        return false;
    }
    // The first file of the data folder (or a folder in it) that is written, made, replaced, removed
    // or changed within `milliseconds`; empty when none is. What the test itself has the workbench
    // write there (its standard error, its UI dump) does not count.
    std::string firstWriteWithin(int64_t milliseconds) {
        const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (watch < 0) return "inotify unavailable";
        constexpr uint32_t changes =
            IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM | IN_ATTRIB;
        std::map<int, std::string> folders;
        folders[::inotify_add_watch(watch, at("").c_str(), changes)] = "";
        for (const auto& entry : std::filesystem::recursive_directory_iterator(at("")))
            if (entry.is_directory())
                folders[::inotify_add_watch(watch, entry.path().c_str(), changes)] =
                    std::filesystem::relative(entry.path(), at("")).string() + "/";
        std::string written;
        const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
        alignas(inotify_event) char buffer[4096];
        while (written.empty() && Clock::now() < until) {
            pollfd wait{watch, POLLIN, 0};
            ::poll(&wait, 1, 100);
            const ssize_t n = ::read(watch, buffer, sizeof buffer);
            for (ssize_t at = 0; n > 0 && at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const std::string name = folders[event->wd] + (event->len ? event->name : "");
                if (written.empty() && name != "stderr.txt" && !name.starts_with("dump")) written = name;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        ::close(watch);
        return written;
    }
    void killTheWorkbench() {
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
};

// A word typed with real keys is on the disk within seconds; the workbench idle for several of its
// keeping periods writes nothing; then SIGKILL: the stored article holds the word.
TEST_F(KeptWhileRunning, TheTypedWordOutlivesASigkillAndAnIdleWorkbenchWritesNothing) {
    ASSERT_FALSE(openAndType(true).empty()) << "no main window or the typed edit never showed";
    EXPECT_TRUE(waitForStored(ArticleFile, u"第二段文字TypedEdit42"))
        << "the stored article never took the typed word: " << ToUtf8(FromUtf16LeBytes(read(ArticleFile)));
    const std::string written = firstWriteWithin(test_support::ScaledMs(10000));
    EXPECT_EQ(written, "") << "an idle workbench wrote";
    killTheWorkbench();
    expectTheTypedEditStored();
}

// A long article (about 1 MB) typed into without a pause, faster than its page paints, and the
// workbench killed while the keys still come: the article on the disk took typed keys while they
// came (the page tells a long article while typing goes on, and each telling is kept), and after the
// SIGKILL it holds the article whole with at least the keys it held before the kill.
TEST_F(KeptWhileRunning, KeysTypedIntoALongArticleAreKeptWhileTheyCome) {
    WideText article;
    for (int paragraph = 0; article.size() < 1024 * 1024; ++paragraph)
        article += u"<p>第" + WideText::number(paragraph) + u"段" + WideText(180, u'文') + u"</p>";
    article += u"<p>末段文字</p>";
    writeSettings(true);
    std::filesystem::create_directories(at("ini"));
    put(ArticleFile, ToUtf16LeBytes(article));
    std::filesystem::remove(at("上次打开时间.time"));
    start(true);
    waitForTheEditor();
    waitForFirstDump();
    const std::optional<nlohmann::json> dump = dumpWhen([](const nlohmann::json& d) {
        const auto editor = control(d, "ArticleEditor");
        return editor && (*editor)["shown"] == true && (*editor)["pageArticle"].is_string() &&
               (*editor)["pageArticle"].get<std::string>().find("末段文字") != std::string::npos;
    });
    ASSERT_TRUE(dump) << "the article never showed";
    ASSERT_EQ(std::system("xdotool mousemove 0 0"), 0);
    clickAt(clientRect(*dump, "ArticleEditor").translated(formOrigin(*dump)).center());
    ASSERT_EQ(std::system("xdotool key --clearmodifiers ctrl+End"), 0);
    // Keys 30 ms apart for about 20 s (longer on a slow machine), typed by a process of the test's own.
    const std::string keys(static_cast<size_t>(std::max<int64_t>(660, test_support::ScaledMs(660))), 'q');
    const pid_t typist = ::fork();
    if (typist == 0) {
        ::execlp("xdotool", "xdotool", "type", "--delay", "30", keys.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(typist, 0);
    const auto typing = [typist] { return ::waitpid(typist, nullptr, WNOHANG) == 0; };
    const auto kept = [this] {
        const WideText stored = FromUtf16LeBytes(read(ArticleFile));
        return std::count(stored.begin(), stored.end(), u'q');
    };
    int64_t keptBeforeTheKill = 0;
    while (typing() && keptBeforeTheKill < 20) {
        keptBeforeTheKill = kept();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const bool stillTyping = typing();
    killTheWorkbench();
    ::kill(typist, SIGKILL);
    ::waitpid(typist, nullptr, 0);
    EXPECT_TRUE(stillTyping) << "the typed keys reached the disk only once the typing ended: "
                             << keptBeforeTheKill << " kept";
    const WideText stored = FromUtf16LeBytes(read(ArticleFile));
    EXPECT_TRUE(stored.contains(u"第0段") && stored.contains(u"末段文字q")) << stored.size() << " code units";
    EXPECT_GE(std::count(stored.begin(), stored.end(), u'q'), keptBeforeTheKill);
}

// The display server killed after a word was typed and kept: the workbench loses its display and
// ends, and the stored article holds the word.
TEST_F(KeptWhileRunning, TheTypedWordOutlivesALostDisplay) {
    OwnDisplay display;
    const std::string name = display.start();
    if (name.empty()) GTEST_SKIP() << "no Xvfb with openbox of the test's own";
    const char* testDisplay = std::getenv("DISPLAY");
    const std::string ownDisplay = testDisplay ? testDisplay : "";
    // The workbench and xdotool on the test's own display.
    ::setenv("DISPLAY", name.c_str(), 1);
    const bool typed = !openAndType(true, true).empty();
    ::setenv("DISPLAY", ownDisplay.c_str(), 1);
    ASSERT_TRUE(typed) << "no main window or the typed edit never showed";
    EXPECT_TRUE(waitForStored(ArticleFile, u"第二段文字TypedEdit42"))
        << "the stored article never took the typed word: " << ToUtf8(FromUtf16LeBytes(read(ArticleFile)));
    display.kill();
    std::chrono::milliseconds took{};
    EXPECT_NE(waitForStatus(30, took), -1) << "still running without its display";
    if (pid_ > 0) killTheWorkbench();
    expectTheTypedEditStored();
}

// The stored article made read-only by the user: a word typed into it and a title typed, the title
// is kept within seconds, and the article file is left as it was, byte for byte and read-only.
TEST_F(KeptWhileRunning, AReadOnlyArticleIsLeftAsItIs) {
    std::filesystem::create_directories(at("ini"));
    put(ArticleFile, StoredArticle);
    std::filesystem::permissions(at(ArticleFile), std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::group_read |
                                                      std::filesystem::perms::others_read);
    ASSERT_FALSE(openAndType(true).empty()) << "no main window or the typed edit never showed";
    const std::optional<nlohmann::json> dump = dumpWhen([](const nlohmann::json& d) {
        const auto title = control(d, "MainTitleBox");
        return title && (*title)["shown"] == true;
    });
    ASSERT_TRUE(dump) << "no title box";
    clickAt(clientRect(*dump, "MainTitleBox").translated(formOrigin(*dump)).center());
    ASSERT_EQ(std::system("xdotool key --clearmodifiers ctrl+a BackSpace"), 0);
    ASSERT_EQ(std::system("xdotool type --delay 30 'TitleTyped42'"), 0);
    EXPECT_TRUE(waitForStored("软件配置.ini", u"TitleTyped42"))
        << "the typed title was never kept: " << ToUtf8(FromUtf16LeBytes(read("软件配置.ini")));
    killTheWorkbench();
    EXPECT_EQ(read(ArticleFile), StoredArticle) << ToUtf8(FromUtf16LeBytes(read(ArticleFile)));
    EXPECT_EQ(std::filesystem::status(at(ArticleFile)).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                  std::filesystem::perms::others_read);
}

}  // namespace
