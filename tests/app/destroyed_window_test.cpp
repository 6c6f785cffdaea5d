// The built workbench's main window destroyed by another X client (xdotool windowclose: a bare
// XDestroyWindow, no close request): the program saves as its close does and ends.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QImage>
#include <QRect>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "screen_workbench.h"

namespace {

using screen_test::Clock;
using screen_test::commandOutput;
using screen_test::screenArea;

class DestroyedWindow : public screen_test::ScreenWorkbench {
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
    std::string openAndType() {
        writeSettings(true);
        std::filesystem::create_directories(at("ini"));
        put("ini/[开始创作]文章内容", StoredArticle);
        // Qt's complaints about the X window (its errors are debug lines), to be read afterwards.
        ::setenv("QT_LOGGING_RULES", "qt.qpa.xcb.debug=true", 1);
        start();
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
        return id;
    }
    // What the process wrote on stderr: no word of the end's last-resort guard, nor of the window
    // it lost.
    void expectAnOrderlyEnd() {
        const std::string errors = read("stderr.txt");
        EXPECT_TRUE(workbench_process::NotEndedByTheGuard(errors));
        EXPECT_EQ(errors.find("XCB error"), std::string::npos) << errors;
    }

    const std::string StoredArticle = ToUtf16LeBytes(u"<p>第一段文字</p><p>第二段文字</p>");
};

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
    const WideText stored = FromUtf16LeBytes(read("ini/[开始创作]文章内容"));
    EXPECT_TRUE(stored.contains(u"第一段文字")) << ToUtf8(stored);
    EXPECT_TRUE(stored.contains(u"第二段文字TypedEdit42")) << ToUtf8(stored);
    expectAnOrderlyEnd();
}

// The page's renderer is gone when the window is destroyed: the article cannot be read, the close
// asks as it does, and whatever the answer (here "no", which would keep a window that still
// existed) the program ends and the stored article stays byte for byte.
TEST_F(DestroyedWindow, AnUnreadableArticleKeepsTheStoredOneAndEnds) {
    const std::string id = openAndType();
    ASSERT_FALSE(id.empty()) << "no main window or the typed edit never showed";
    const std::string renderer = commandOutput("pgrep -P " + std::to_string(pid_) + " -f -- --type=renderer");
    ASSERT_FALSE(renderer.empty()) << "no renderer";
    ASSERT_EQ(std::system(("kill -KILL " + renderer.substr(0, renderer.find('\n'))).c_str()), 0);
    ASSERT_EQ(std::system(("xdotool windowclose " + id).c_str()), 0);
    ASSERT_TRUE(windowTitled("信息:", 30)) << "the close did not ask";
    ASSERT_EQ(std::system("xdotool key --clearmodifiers Escape"), 0);
    std::chrono::milliseconds took{};
    EXPECT_EQ(waitForStatus(10, took), 0) << "-1: still running without its window";
    EXPECT_EQ(read("ini/[开始创作]文章内容"), StoredArticle);
    expectAnOrderlyEnd();
}

}  // namespace
