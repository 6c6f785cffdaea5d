// The built workbench on a real X server with a real window manager, looked at by the pixels the
// screen shows (read back from the X server): its boxes are real boxes, shown and drawn, not
// answered by the dialog log. Skipped elsewhere; the app_screen_* tests run these under Xvfb with
// openbox (and once more with a compositor).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dialog_log.h"
#include "screen_workbench.h"
#include "support/own_addresses.h"
#include "support/time_factor.h"
#include "support/wait_for.h"
#include "util/text_codec.h"

namespace {

using namespace screen_test;

class ScreenWindows : public ScreenWorkbench {
protected:
    // What the screen shows in the part of the window titled `title` that `part` picks from its
    // rectangle, read until `ready` holds for it (a box draws some time after it is mapped, and the
    // window manager may still move it), or as last read when the time is up; null when the window
    // never showed.
    QImage shownOnceReady(const std::string& title, const std::function<QRect(const QRect&)>& part,
                          const std::function<bool(const QImage&)>& ready, int seconds = 20) {
        const auto until = Clock::now() + std::chrono::milliseconds(test_support::ScaledMs(seconds * 1000));
        QImage shown;
        do {
            if (const std::optional<QRect> box = windowTitled(title, 5)) {
                shown = screenArea(part(*box));
                if (ready(shown)) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (Clock::now() < until);
        return shown;
    }
    // Answers the box titled `box` with Enter once it holds the keyboard (the window manager may pass
    // the focus on a moment after the box became active); the process `pid` that showed it then ends with 0.
    void answerAndAwait(const std::string& box, pid_t pid) {
        ASSERT_TRUE(WaitFor(
            [&] {
                const std::string search = "xdotool search --onlyvisible --name '^" + box + "$'";
                commandOutput(search + " windowactivate --sync 2>/dev/null");
                return commandOutput("xdotool getwindowfocus getwindowname 2>/dev/null") == box + "\n";
            },
            30'000));
        ASSERT_EQ(std::system("xdotool key --clearmodifiers Return"), 0);
        int status = -1;
        EXPECT_TRUE(WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 30'000));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
};

// The disclaimer of a first start: a real box, in front, its text drawn on its grey text area.
TEST_F(ScreenWindows, TheFirstStartsDisclaimerShowsItsText) {
    writeSettings(false);
    start();
    const std::string title = "《Quorella》免责声明。仅显示一次，请注意查看";
    ASSERT_TRUE(windowTitled(title)) << "no disclaimer on the screen";
    // Drawn some time after it is mapped; a box that never draws stays black (or shows what lies
    // behind).
    const auto textArea = [](const QRect& box) { return box.adjusted(10, 10, -10, -box.height() / 3); };
    const auto drawnWithText = [](const QImage& shown) {
        const Look look = lookOf(shown);
        return look.shareOf(0xECECEC) > 0.5 && look.dark > 500 && look.blackBlocks < 0.02 &&
               look.greyLevels > 20;
    };
    const Look look = lookOf(shownOnceReady(title, textArea, drawnWithText));
    EXPECT_GT(look.shareOf(0xECECEC), 0.5) << "the view-only text area's grey";
    EXPECT_GT(look.dark, 500) << "the disclaimer's text";
    EXPECT_LT(look.blackBlocks, 0.02);
    EXPECT_GT(look.greyLevels, 20);
}

// A message box ("改变标题" without a relay) and the reference document's input box: both drawn over
// what they cover, with their text.
TEST_F(ScreenWindows, AMessageBoxAndAnInputBoxShowTheirText) {
    writeSettings(true);
    start();
    waitForFirstDump();
    const std::optional<nlohmann::json> dump = dumpWhen([](const nlohmann::json& d) {
        const auto card = control(d, "RelayHolder");
        return card && (*card)["shown"] == true;
    });
    ASSERT_TRUE(dump);
    const QPoint origin = formOrigin(*dump);

    // The banner's last item, "参考文档..", at the form's right edge, opens the reference document.
    const QRect banner = clientRect(*dump, "BrandBanner");
    struct Case {
        QPoint click;
        const char* title;
    };
    for (const Case c : {Case{clientRect(*dump, "ChangeTitleButton").center(), "改变标题失败"},
                         Case{QPoint(banner.right() - 85, banner.center().y()), "输入："}}) {
        const QImage before = screenArea(QGuiApplication::primaryScreen()->geometry());
        clickAt(origin + c.click);
        ASSERT_TRUE(windowTitled(c.title)) << c.title;
        // Compared with what the screen showed there before, wherever the box is by then.
        QRect box;
        const auto whole = [&box](const QRect& r) { return box = r; };
        const auto drawnWithText = [&before, &box](const QImage& shown) {
            const Look look = lookOf(shown);
            return ChangedShare(shown, before.copy(box)) > 0.3 && look.dark > 100 &&
                   look.blackBlocks < 0.02 && look.greyLevels > 20;
        };
        const QImage shown = shownOnceReady(c.title, whole, drawnWithText);
        const Look look = lookOf(shown);
        EXPECT_GT(ChangedShare(shown, before.copy(box)), 0.3) << c.title << ": the box left what it covers";
        EXPECT_GT(look.dark, 100) << c.title << ": its text";
        EXPECT_LT(look.blackBlocks, 0.02) << c.title;
        EXPECT_GT(look.greyLevels, 20) << c.title;
        ASSERT_EQ(std::system("xdotool key --clearmodifiers Escape"), 0);
        // Closed by Esc where the box takes it; else by its close box through the window manager.
        if (windowTitled(c.title, 2)) {
            ASSERT_EQ(std::system(("xdotool search --onlyvisible --name '^" + std::string(c.title) +
                                   "$' windowclose 2>/dev/null || true")
                                      .c_str()),
                      0);
        }
    }
}

// A second start on the data folder: its box, drawn with its text, says that the folder is in use;
// once it is answered, the second has ended with 0 and the first's window, minimised before (and
// back behind the box from the moment the second knew it runs), is on the screen and active.
TEST_F(ScreenWindows, ASecondStartSaysTheFolderIsInUseAndBringsTheFirstForward) {
    writeSettings(true);
    start();
    waitForFirstDump();
    const std::string main = "Korvane·Quorella v1.16.0.0 支持 DeepSeek";
    ASSERT_TRUE(windowTitled(main));
    ASSERT_EQ(
        std::system(("xdotool search --onlyvisible --name '^" + main + "$' windowminimize --sync").c_str()),
        0);
    // The start guard would end a start within a second of the first without a word.
    std::filesystem::remove(at("上次打开时间.time"));
    KilledAtScopeEnd started;
    const pid_t second = started(launch("second-stderr.txt"));
    ASSERT_GT(second, 0);

    const std::string box = "信息:";
    ASSERT_TRUE(windowTitled(box)) << "no box on the screen";
    // Its text area, away from the edges.
    const auto textArea = [](const QRect& r) { return r.adjusted(10, 10, -10, -r.height() / 3); };
    const auto drawnWithText = [](const QImage& shown) {
        const Look look = lookOf(shown);
        return look.dark > 100 && look.blackBlocks < 0.02 && look.greyLevels > 20;
    };
    const Look look = lookOf(shownOnceReady(box, textArea, drawnWithText));
    EXPECT_GT(look.dark, 100) << "the box's text";
    EXPECT_LT(look.blackBlocks, 0.02);
    EXPECT_GT(look.greyLevels, 20);
    ASSERT_NO_FATAL_FAILURE(answerAndAwait(box, second));

    EXPECT_TRUE(windowTitled(main, 30)) << "the first window did not come back";
    EXPECT_TRUE(WaitFor(
        [&] { return commandOutput("xdotool getactivewindow getwindowname 2>/dev/null") == main + "\n"; },
        30'000))
        << "active: " << commandOutput("xdotool getactivewindow getwindowname 2>/dev/null");
}

// The second start's box is drawn at the display factor, as every box is: at 1.5 its text, buttons and
// icon make it at least half as tall again as at 1 (the box shows before any window of its own
// program exists).
TEST_F(ScreenWindows, ASecondStartsBoxIsDrawnAtTheDisplayFactor) {
    writeSettings(true);
    start();
    waitForFirstDump();
    const std::string box = "信息:";
    std::vector<QSize> sizes;
    for (const char* factor : {"1", "1.5"}) {
        SCOPED_TRACE(factor);
        // The start guard would end a start within a second of the last without a word.
        std::filesystem::remove(at("上次打开时间.time"));
        // The second start takes the factor from the environment it inherits.
        const std::string kept = std::getenv("QUORELLA_DPI_SCALE") ? std::getenv("QUORELLA_DPI_SCALE") : "";
        ::setenv("QUORELLA_DPI_SCALE", factor, 1);
        KilledAtScopeEnd started;
        const pid_t second = started(launch(std::string("second-") + factor + ".txt"));
        if (kept.empty())
            ::unsetenv("QUORELLA_DPI_SCALE");
        else
            ::setenv("QUORELLA_DPI_SCALE", kept.c_str(), 1);
        ASSERT_GT(second, 0);
        // Read once it has its final size: drawn with its text.
        const auto drawnWithText = [](const QImage& shown) {
            const Look look = lookOf(shown);
            return look.dark > 100 && look.blackBlocks < 0.02 && look.greyLevels > 20;
        };
        QRect shownAt;
        (void)shownOnceReady(
            box, [&shownAt](const QRect& r) { return shownAt = r; }, drawnWithText);
        ASSERT_TRUE(shownAt.isValid()) << "no box on the screen";
        sizes.push_back(shownAt.size());
        ASSERT_NO_FATAL_FAILURE(answerAndAwait(box, second));
    }
    // Qt wraps a box's text at 500 pixels whatever the font, so the larger text takes more lines.
    EXPECT_GE(sizes[1].width(), sizes[0].width()) << sizes[0].width() << " -> " << sizes[1].width();
    EXPECT_GE(sizes[1].height(), sizes[0].height() * 13 / 10)
        << sizes[0].height() << " -> " << sizes[1].height();
}

// The windows the window manager stacks, bottom first (their client windows' ids).
std::vector<unsigned long> stackedWindows() {
    const std::string listed = commandOutput("xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null");
    std::vector<unsigned long> ids;
    for (size_t at = listed.find("0x"); at != std::string::npos; at = listed.find("0x", at + 2))
        ids.push_back(std::strtoul(listed.c_str() + at, nullptr, 16));
    return ids;
}

// The id of the shown window titled `title`, 0 when there is none.
unsigned long windowIdTitled(const std::string& title) {
    return std::strtoul(
        commandOutput("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null | head -n 1")
            .c_str(),
        nullptr, 10);
}

// A second start while the first still waits on the user in its first start's disclaimer, another
// program in front: the first comes forward at once, its main window and the disclaimer in front of
// that program, and the second's box shows in front of them all, kept above every window and
// active. Once the box is answered, the first's disclaimer is the active window.
TEST_F(ScreenWindows, ASecondStartDuringTheFirstsDisclaimerShowsItsBoxInFront) {
    writeSettings(false);
    start();
    const std::string disclaimer = "《Quorella》免责声明。仅显示一次，请注意查看";
    const std::string main = "Korvane·Quorella v1.16.0.0 支持 DeepSeek";
    ASSERT_TRUE(windowTitled(disclaimer)) << "no disclaimer on the screen";
    ASSERT_TRUE(windowTitled(main)) << "no main window behind the disclaimer";
    const auto active = [] { return commandOutput("xdotool getactivewindow getwindowname 2>/dev/null"); };
    // Another program's window (the test's own) takes the focus from the workbench.
    QWidget other;
    other.setWindowTitle("another program");
    other.setGeometry(0, 0, 300, 200);
    other.show();
    ASSERT_TRUE(WaitFor(
        [&] {
            QCoreApplication::processEvents();
            commandOutput(
                "xdotool search --onlyvisible --name '^another program$' windowactivate --sync "
                "2>/dev/null");
            return active() == "another program\n";
        },
        30'000))
        << "active: " << active();
    std::filesystem::remove(at("上次打开时间.time"));
    KilledAtScopeEnd started;
    const pid_t second = started(launch("second-stderr.txt"));
    ASSERT_GT(second, 0);
    const std::string box = "信息:";
    ASSERT_TRUE(windowTitled(box)) << "no box on the screen";

    // Bottom first: where each window lies in the window manager's stack, -1 when it is not there.
    const auto place = [](const std::vector<unsigned long>& stack, unsigned long id) {
        const auto at = std::find(stack.begin(), stack.end(), id);
        return at == stack.end() ? -1 : static_cast<int>(at - stack.begin());
    };
    const unsigned long boxId = windowIdTitled(box);
    const unsigned long disclaimerId = windowIdTitled(disclaimer);
    const unsigned long mainId = windowIdTitled(main);
    const unsigned long otherId = windowIdTitled("another program");
    std::vector<unsigned long> stack;
    const bool inFront = WaitFor(
        [&] {
            QCoreApplication::processEvents();
            stack = stackedWindows();
            return active() == box + "\n" && place(stack, boxId) == static_cast<int>(stack.size()) - 1 &&
                   place(stack, disclaimerId) > place(stack, mainId) &&
                   place(stack, mainId) > place(stack, otherId) && place(stack, otherId) >= 0;
        },
        30'000);
    EXPECT_TRUE(inFront) << "active: " << active() << "stack, bottom first: box " << place(stack, boxId)
                         << ", disclaimer " << place(stack, disclaimerId) << ", main window "
                         << place(stack, mainId) << ", another program " << place(stack, otherId) << " of "
                         << stack.size();
    EXPECT_NE(commandOutput("xprop -id " + std::to_string(boxId) + " _NET_WM_STATE 2>/dev/null")
                  .find("_NET_WM_STATE_ABOVE"),
              std::string::npos)
        << "the box is not kept above other windows";
    ASSERT_NO_FATAL_FAILURE(answerAndAwait(box, second));

    EXPECT_TRUE(WaitFor(
        [&] {
            QCoreApplication::processEvents();
            return active() == disclaimer + "\n";
        },
        30'000))
        << "active: " << active();
}

// What the screen shows of the main window is what the window holds: the relay's card over the
// creation row drawn whole, also when two dumps were asked for at the window's first idle.
TEST_F(ScreenWindows, TheMainWindowShowsWhatItHolds) {
    for (const bool dumpsAtFirstIdle : {false, true}) {
        SCOPED_TRACE(dumpsAtFirstIdle ? "two dumps at the first idle" : "left alone");
        std::filesystem::remove(at("dump.json"));
        std::filesystem::remove(at("上次打开时间.time"));
        writeSettings(true);
        start();
        waitForFirstDump();
        if (dumpsAtFirstIdle) {
            ::kill(pid_, SIGUSR1);
            ::kill(pid_, SIGUSR1);
        }
        // The first connect failed at once (nothing listens there): the card offers to try again.
        waitForTheEditor();
        // The screen catches up with what the window holds some time after the dump; a window
        // that still changed after its dump is dumped again. Stale pixels stay at rest: they never
        // catch up.
        double cardChanged = 1;
        double windowChanged = 1;
        const auto until = Clock::now() + std::chrono::milliseconds(test_support::ScaledMs(30'000));
        do {
            const std::optional<nlohmann::json> rested = dumpWhen([](const nlohmann::json& d) {
                const auto card = control(d, "RelayHolder");
                return card && (*card)["shown"] == true;
            });
            ASSERT_TRUE(rested) << "the card never showed";
            const QImage held(QString::fromStdString(at("dump.png").string()));
            ASSERT_FALSE(held.isNull());
            const QPoint origin = formOrigin(*rested);
            const QRect card = clientRect(*rested, "RelayHolder");
            ASSERT_FALSE(card.isEmpty());
            // Everything below the banner (whose logo moves) and above the editor (the browser's).
            const QRect banner = clientRect(*rested, "BrandBanner");
            const QRect editor = clientRect(*rested, "ArticleEditor");
            const QRect between(0, banner.bottom() + 1, held.width(), editor.top() - banner.bottom() - 1);
            const auto caughtUp = Clock::now() + std::chrono::milliseconds(test_support::ScaledMs(5000));
            do {
                cardChanged = ChangedShare(screenArea(card.translated(origin)),
                                           held.copy(card).convertToFormat(QImage::Format_RGB32));
                windowChanged = ChangedShare(screenArea(between.translated(origin)),
                                             held.copy(between).convertToFormat(QImage::Format_RGB32));
                if (cardChanged < 0.02 && windowChanged < 0.02) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            } while (Clock::now() < caughtUp);
        } while ((cardChanged >= 0.02 || windowChanged >= 0.02) && Clock::now() < until);
        EXPECT_LT(cardChanged, 0.02) << "the card on the screen";
        EXPECT_LT(windowChanged, 0.02) << "the window's pixels on the screen";
        ::kill(pid_, SIGTERM);
        ASSERT_TRUE(waitForExit(60));
    }
}

}  // namespace
