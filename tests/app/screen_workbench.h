#pragma once
// The built workbench started on the test's X server (with a data folder, a web host and a relay
// address of the test's own), read through its UI dump and the pixels the screen shows, and driven
// with the real pointer and keys (xdotool). Skipped where there is no real X server or no xdotool.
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
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app_test_support.h"
#include "platform/dialog_log.h"
#include "support/own_addresses.h"
#include "support/picture_difference.h"
#include "support/relay_child.h"
#include "support/time_factor.h"
#include "util/text_codec.h"
#include "workbench_process.h"

namespace screen_test {

using Clock = std::chrono::steady_clock;

// The words a shell command printed.
inline std::string commandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        ::pclose(pipe);
    }
    return out;
}

// The screen as the X server holds it: other programs' windows included.
inline QImage screenArea(const QRect& area) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// What an area shows, in numbers that tell a drawn box from a black, an empty or a transparent one.
struct Look {
    double shareOf(QRgb colour) const { return total ? double(counts(colour)) / total : 0; }
    int counts(QRgb colour) const {
        int n = 0;
        for (const QRgb p : pixels) n += (p & 0xFFFFFF) == (colour & 0xFFFFFF);
        return n;
    }
    int dark = 0;            // text: grey level below 100
    double blackBlocks = 0;  // share of 8 x 8 blocks wholly black: what text never fills
    int greyLevels = 0;      // distinct grey levels
    int total = 0;
    std::vector<QRgb> pixels;
};

inline Look lookOf(const QImage& image) {
    Look look;
    std::vector<bool> seen(256, false);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int grey = qGray(p);
            look.dark += grey < 100;
            if (!seen[grey]) ++look.greyLevels;
            seen[grey] = true;
            look.pixels.push_back(p);
        }
    look.total = image.width() * image.height();
    int blocks = 0;
    int black = 0;
    for (int top = 0; top + 8 <= image.height(); top += 8)
        for (int left = 0; left + 8 <= image.width(); left += 8) {
            ++blocks;
            bool all = true;
            for (int y = top; y < top + 8 && all; ++y)
                for (int x = left; x < left + 8 && all; ++x) all = (image.pixel(x, y) & 0xFFFFFF) == 0;
            black += all;
        }
    look.blackBlocks = blocks ? double(black) / blocks : 0;
    return look;
}

using test_support::ChangedShare;

class ScreenWorkbench : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs a real X server";
        if (std::system("command -v xdotool > /dev/null") != 0) GTEST_SKIP() << "needs xdotool";
    }
    void TearDown() override {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            if (!waitForExit(30)) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
            }
        }
        TempFolderTest::TearDown();
    }

    // The settings file of a data folder: the disclaimer seen or not, the relay at an address of
    // our own, where nothing listens unless the test started its relay there (so a relay someone
    // runs on the default ports is never met).
    void writeSettings(bool disclaimerSeen, const std::string& relayHost = "127.0.0.1:1") {
        std::u16string text = u"[主界面]\r\n服务器地址=" + FromUtf8(relayHost) + u"\r\n";
        if (disclaimerSeen) text = u"[免责声明]\r\n已显示=真\r\n" + text;
        put("软件配置.ini", "\xFF\xFE" + ToUtf16LeBytes(WideText(text)));
    }
    // The built relay on a loopback host of the test's own, at the relay port the workbench uses;
    // its host, or empty when it could not start.
    std::string startRelay() {
        for (int attempt = 0; attempt < 10 && !(relay_ && relay_->running()); ++attempt) {
            relayHost_ = test_support::OwnLoopbackHost();
            relay_ = std::make_unique<test_support::RelayChild>(
                relayFolder_,
                R"({"bindAddress": ")" + relayHost_ + R"(", "relayPort": 1992, "httpPort": 0})");
        }
        return relay_ && relay_->running() ? relayHost_ : std::string();
    }

    // With `ownProcessGroup` the workbench leads a process group of its own, as a terminal's
    // foreground job does: a signal to the group reaches its browser's helper processes too.
    void start(bool ownProcessGroup = false) {
        pid_ = launch("stderr.txt", ownProcessGroup);
        ASSERT_GT(pid_, 0);
    }
    // Another start of the workbench on the same data folder, its stderr in `errorLog` there; its
    // pid, which the caller waits for.
    pid_t launch(const std::string& errorLog, bool ownProcessGroup = false) {
        // The maker's web host at a port the test holds: a web host someone runs on the default
        // address would otherwise hand out a relay that answers.
        workbench_process::Environment environment{{"QUORELLA_DATA_DIR", at("").string()},
                                                   {"QUORELLA_UI_DUMP", at("dump").string()},
                                                   {"QUORELLA_WEB_HOST", webHost_.url()},
                                                   {"QT_QPA_PLATFORM", "xcb"}};
        environment.insert(environment.end(), moreEnvironment_.begin(), moreEnvironment_.end());
        return workbench_process::StartWorkbench(
            environment, at(errorLog).string(),
            // Real boxes: the test program's own dialog log is not the workbench's. And what this
            // test program's own platform put into its environment: the workbench decides these
            // itself, as it does for a user.
            {plat::DialogLogVariable, plat::DialogAnswersVariable, "QT_QUICK_BACKEND",
             "QT_ENABLE_HIGHDPI_SCALING", "QTWEBENGINE_CHROMIUM_FLAGS", "QTWEBENGINE_DISABLE_SANDBOX"},
            {.beforeStart = {}, .ownProcessGroup = ownProcessGroup});
    }
    // The editor's page is up: the start, its first connect included, is behind the window.
    void waitForTheEditor() {
        ASSERT_TRUE(workbench_process::WaitForText(at("stderr.txt"), "quorella: editor ready", 60))
            << "what the start said:\n"
            << commandOutput("grep -v '^ ' '" + at("stderr.txt").string() + "' | tail -n 40")
            << "windows on the screen: "
            << commandOutput("xdotool search --onlyvisible --name '.' getwindowname %@");
    }
    // The first dump is written when the loop is first idle; only from then on does SIGUSR1 dump.
    void waitForFirstDump() {
        const auto until = Clock::now() + std::chrono::milliseconds(test_support::ScaledMs(60000));
        while (!exists("dump.json") && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(exists("dump.json"));
    }

    bool waitForExit(int seconds) {
        const auto until = Clock::now() + std::chrono::milliseconds(test_support::ScaledMs(seconds * 1000));
        while (Clock::now() < until) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // The frame-less client rectangle of the visible window whose title is `title`, on the screen.
    std::optional<QRect> windowTitled(const std::string& title, int seconds = 60) {
        const auto until = Clock::now() + std::chrono::milliseconds(test_support::ScaledMs(seconds * 1000));
        while (Clock::now() < until) {
            const std::string ids =
                commandOutput("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null");
            if (!ids.empty()) {
                const std::string id = ids.substr(0, ids.find('\n'));
                const std::string shell = commandOutput("xdotool getwindowgeometry --shell " + id);
                int x = 0, y = 0, width = 0, height = 0;
                for (const auto& [key, value] : std::vector<std::pair<std::string, int*>>{
                         {"X=", &x}, {"Y=", &y}, {"WIDTH=", &width}, {"HEIGHT=", &height}}) {
                    const size_t at = shell.find("\n" + key);
                    if (at != std::string::npos) *value = std::atoi(shell.c_str() + at + 1 + key.size());
                }
                if (width > 0 && height > 0) return QRect(x, y, width, height);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::nullopt;
    }

    // A fresh dump (SIGUSR1) once the window holds what `ready` wants; the dump's JSON.
    std::optional<nlohmann::json> dumpWhen(const std::function<bool(const nlohmann::json&)>& ready,
                                           int seconds = 60) {
        const auto until = Clock::now() + std::chrono::milliseconds(test_support::ScaledMs(seconds * 1000));
        while (Clock::now() < until) {
            std::filesystem::remove(at("dump.json"));
            ::kill(pid_, SIGUSR1);
            const auto written = Clock::now() + std::chrono::milliseconds(test_support::ScaledMs(10000));
            while (!exists("dump.json") && Clock::now() < written)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const nlohmann::json dump = nlohmann::json::parse(read("dump.json"), nullptr, false);
            if (!dump.is_discarded() && ready(dump)) return dump;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return std::nullopt;
    }

    static std::optional<nlohmann::json> control(const nlohmann::json& dump, const std::string& name) {
        for (const auto& c : dump["controls"])
            if (c["name"] == name) return c;
        return std::nullopt;
    }
    // A control's rectangle in the form's client area.
    static QRect clientRect(const nlohmann::json& dump, const std::string& name) {
        QRect r;
        for (std::optional<nlohmann::json> c = control(dump, name); c; c = control(dump, (*c)["parent"])) {
            const auto& rect = (*c)["rect"];
            if (r.isNull())
                r = QRect(rect[0], rect[1], rect[2], rect[3]);
            else
                r.translate(rect[0].get<int>(), rect[1].get<int>());
            if ((*c)["parent"] == "") break;
        }
        return r;
    }
    static QPoint formOrigin(const nlohmann::json& dump) {
        return QPoint(dump["form"]["position"][0], dump["form"]["position"][1]);
    }

    void clickAt(QPoint at) {
        ASSERT_EQ(std::system(("xdotool mousemove --sync " + std::to_string(at.x()) + " " +
                               std::to_string(at.y()) + " click 1")
                                  .c_str()),
                  0);
    }

    // Once the relay card is gone (the workbench connected), and with `articleShown` the article's
    // page shows too: the dump then. The pointer is moved away, since a synchronous move to where
    // it already is waits for xdotool's time limit.
    nlohmann::json dumpWhenConnected(bool articleShown) {
        waitForTheEditor();
        waitForFirstDump();
        const std::optional<nlohmann::json> dump = dumpWhen([articleShown](const nlohmann::json& d) {
            const auto card = control(d, "RelayHolder");
            const auto editor = control(d, "ArticleEditor");
            return (!card || (*card)["shown"] == false) &&
                   (!articleShown || (editor && (*editor)["shown"] == true));
        });
        EXPECT_TRUE(dump) << "the workbench never connected";
        EXPECT_EQ(std::system("xdotool mousemove 0 0"), 0);
        return dump.value_or(nlohmann::json{});
    }
    void clickOn(const nlohmann::json& dump, const std::string& name) {
        clickAt(formOrigin(dump) + clientRect(dump, name).center());
    }
    static void type(const std::string& words) {
        ASSERT_EQ(std::system(("xdotool type --delay 40 '" + words + "'").c_str()), 0);
    }
    // The article as the page last told it to the program.
    static std::string told(const nlohmann::json& dump) {
        const auto editor = control(dump, "ArticleEditor");
        return editor && (*editor)["pageArticle"].is_string() ? (*editor)["pageArticle"].get<std::string>()
                                                              : std::string();
    }
    static std::string caption(const nlohmann::json& dump, const std::string& name) {
        const auto c = control(dump, name);
        return c && (*c)["caption"].is_string() ? (*c)["caption"].get<std::string>() : std::string();
    }

    pid_t pid_ = -1;
    // Variables the next starts get besides the test's own.
    workbench_process::Environment moreEnvironment_;
    const test_support::OwnLoopbackPort webHost_;
    const test_support::TestFolder relayFolder_;
    std::unique_ptr<test_support::RelayChild> relay_;
    std::string relayHost_;
};

}  // namespace screen_test
