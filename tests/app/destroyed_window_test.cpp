// The built workbench ended with an edit typed into its article with real keys: its main window
// destroyed by another X client (xdotool windowclose: a bare XDestroyWindow, no close request), a
// signal to its whole process group (a closed terminal, a logout), its page's process killed before
// a close. The program saves the typed edit as its close does and ends.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QImage>
#include <QRect>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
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

    // A start on a stored article with an edit typed into it with real keys, the page showing it;
    // the main window's X window.
    std::string openAndType(bool ownProcessGroup = false) {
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
        const QImage before = screenArea(editor);
        if (std::system("xdotool type --delay 30 'TypedEdit42'") != 0) return {};
        // Far more pixels than a blinking caret.
        const auto drawn = Clock::now() + std::chrono::milliseconds(test_support::ScaledMs(20000));
        while (changedPixels(before, screenArea(editor)) < 150 && Clock::now() < drawn)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (changedPixels(before, screenArea(editor)) < 150) return {};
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

}  // namespace
