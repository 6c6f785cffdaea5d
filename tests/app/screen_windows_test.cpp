// The built workbench on a real X server with a real window manager, looked at by the pixels the
// screen shows (read back from the X server): its boxes are real boxes, shown and drawn, not
// answered by the dialog log. Skipped elsewhere; the app_screen_* tests run these under Xvfb with
// openbox (and once more with a compositor).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
#include "util/text_codec.h"

namespace {

using namespace screen_test;

class ScreenWindows : public ScreenWorkbench {};

// The disclaimer of a first start: a real box, in front, its text drawn on its grey text area.
TEST_F(ScreenWindows, TheFirstStartsDisclaimerShowsItsText) {
    writeSettings(false);
    start();
    const std::optional<QRect> box = windowTitled("《Quorella》免责声明。仅显示一次，请注意查看");
    ASSERT_TRUE(box) << "no disclaimer on the screen";
    // Drawn once it is mapped; a box that never draws stays black (or shows what lies behind).
    std::this_thread::sleep_for(std::chrono::milliseconds(test_support::ScaledMs(1500)));
    const QRect textArea = box->adjusted(10, 10, -10, -box->height() / 3);
    const Look look = lookOf(screenArea(textArea));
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
        const std::optional<QRect> box = windowTitled(c.title);
        ASSERT_TRUE(box) << c.title;
        std::this_thread::sleep_for(std::chrono::milliseconds(test_support::ScaledMs(1500)));
        const QImage shown = screenArea(*box);
        const Look look = lookOf(shown);
        EXPECT_GT(changedShare(shown, before.copy(*box)), 0.3) << c.title << ": the box left what it covers";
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
        std::this_thread::sleep_for(std::chrono::milliseconds(test_support::ScaledMs(1500)));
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
        EXPECT_LT(changedShare(screenArea(card.translated(origin)),
                               held.copy(card).convertToFormat(QImage::Format_RGB32)),
                  0.02)
            << "the card on the screen";
        // Everything below the banner (whose logo moves) and above the editor (the browser's).
        const QRect banner = clientRect(*rested, "BrandBanner");
        const QRect editor = clientRect(*rested, "ArticleEditor");
        const QRect between(0, banner.bottom() + 1, held.width(), editor.top() - banner.bottom() - 1);
        EXPECT_LT(changedShare(screenArea(between.translated(origin)),
                               held.copy(between).convertToFormat(QImage::Format_RGB32)),
                  0.02)
            << "the window's pixels on the screen";
        ::kill(pid_, SIGTERM);
        ASSERT_TRUE(waitForExit(60));
    }
}

}  // namespace
