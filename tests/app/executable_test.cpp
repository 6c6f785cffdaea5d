// The built workbench as a process: data folder, seams and exit status.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/websocket.hpp>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app_test_support.h"
#include "support/folder_snapshot.h"
#include "support/loopback_http_server.h"
#include "support/own_addresses.h"
#include "support/relay_child.h"
#include "support/time_factor.h"
#include "support/websocket_peer.h"
#include "util/folder_lock.h"
#include "workbench_process.h"

namespace {

using test_support::OwnLoopbackPort;

using workbench_process::SettingsBytes;
using workbench_process::Workbench;

// A missing runtime library: one box logged instead of shown, exit status 255.
TEST_F(Workbench, MissingLibraryEndsWith255AfterOneBox) {
    const pid_t pid = start({{"QUORELLA_TEST_MISSING_LIBRARY", "libx.so"},
                             {"QUORELLA_DIALOG_LOG", at("dialogs.jsonl").string()},
                             {"QUORELLA_UI_DUMP", at("dump").string()}});
    EXPECT_EQ(waitFor(pid, 60), 255);
    EXPECT_EQ(read("dialogs.jsonl"),
              "{\"caption\": \"运行时异常\", \"text\": \"俘获到异常,代码值为: -1, 描述为: "
              "载入运行时所需要的外部动态链接库文件\\\"libx.so\\\"失败!\", \"flags\": 16}\n");
    EXPECT_FALSE(exists("dump.json"));
}

// The window is dumped when the loop is first idle; SIGTERM closes it like its close box and the
// process ends with 0.
TEST_F(Workbench, DumpsAndEndsOnSigterm) {
    for (const char* factor : {"1", "1.5"}) {
        std::filesystem::remove(at("上次打开时间.time"));
        std::filesystem::remove(at("dump.json"));
        const pid_t first = start({{"QUORELLA_UI_DUMP", at("dump").string()},
                                   {"QUORELLA_DPI_SCALE", factor},
                                   {"QUORELLA_DIALOG_LOG", at("dialogs.jsonl").string()}});
        ASSERT_TRUE(waitForFile("dump.json", 60)) << factor;
        const std::string stamp = read("上次打开时间.time");
        EXPECT_EQ(stamp.size(), 4u);
        const std::string dump = read("dump.json");
        EXPECT_NE(dump.find("\"title\": \"Korvane·Quorella v1.16.0.0 支持 DeepSeek\""), std::string::npos)
            << dump;
        const char* client =
            std::string(factor) == "1" ? "\"client\": [1320, 720]" : "\"client\": [1980, 1080]";
        EXPECT_NE(dump.find(client), std::string::npos) << dump;
        EXPECT_TRUE(exists("dump.png"));

        ::kill(first, SIGTERM);
        EXPECT_EQ(waitFor(first, 60), 0) << factor;
    }
    // The fresh data folder's first start answered the disclaimer through the dialog log; the
    // second start showed none.
    const std::string dialogs = read("dialogs.jsonl");
    const std::string caption = "\"caption\": \"《Quorella》免责声明。仅显示一次，请注意查看\"";
    const size_t found = dialogs.find(caption);
    EXPECT_NE(found, std::string::npos) << dialogs;
    EXPECT_EQ(dialogs.find(caption, found + 1), std::string::npos) << dialogs;
}

// The dump tells when it was taken and whether the editor's page is ready; the workbench writes one
// line when the page becomes ready, and a dump taken later shows the same moment.
TEST_F(Workbench, TellsWhenTheEditorBecameReady) {
    const pid_t pid = start(
        {{"QUORELLA_UI_DUMP", at("dump").string()}, {"QUORELLA_DIALOG_LOG", at("dialogs.jsonl").string()}},
        "stderr.txt");
    ASSERT_TRUE(waitForFile("dump.json", 60));
    ASSERT_TRUE(workbench_process::WaitForText(at("stderr.txt"), "quorella: editor ready, ", 60))
        << read("stderr.txt");
    const std::string early = read("stderr.txt");
    const size_t from = early.find("quorella: editor ready, ");
    const std::string line = early.substr(from, early.find('\n', from) - from);
    const long long readyMs = std::atoll(line.c_str() + std::strlen("quorella: editor ready, "));
    EXPECT_GT(readyMs, 0) << line;
    EXPECT_NE(line.find(" ms after start"), std::string::npos) << line;

    std::filesystem::remove(at("dump.json"));
    ::kill(pid, SIGUSR1);
    ASSERT_TRUE(waitForFile("dump.json", 60));
    ::kill(pid, SIGTERM);
    EXPECT_EQ(waitFor(pid, 60), 0);
    const auto dump = nlohmann::json::parse(read("dump.json"));
    EXPECT_GE(dump.at("msSinceStart").get<long long>(), readyMs);
    bool found = false;
    for (const auto& control : dump.at("controls")) {
        if (control.at("name") != "ArticleEditor") continue;
        found = true;
        EXPECT_EQ(control.at("ready"), true);
        EXPECT_EQ(control.at("readyMsSinceStart").get<long long>(), readyMs);
    }
    EXPECT_TRUE(found);
    const std::string log = read("stderr.txt");
    EXPECT_EQ(log.find("editor ready", log.find("editor ready") + 1), std::string::npos) << "one line only";
}

// A start within a second of the last one, while that start still holds the data folder (here the
// test holds it), ends at once with 0: no window, no dump, no box. A loaded machine may take seconds
// to reach the guard, so the last start stays a moment ago all along: the stamp is renewed (whole,
// by a rename) every 50 ms until the program has ended. That a refused start leaves the stamp
// alone is the guard's own test.
TEST_F(Workbench, SecondStartWithinASecondEndsQuietly) {
    FolderLock firstStart;
    ASSERT_EQ(firstStart.Acquire(wide("")), FolderLock::Outcome::Held);
    std::atomic<bool> ended{false};
    std::thread lastStart([this, &ended] {
        while (!ended) {
            put("上次打开时间.time.new", StampBytes(::time(nullptr)));
            std::error_code failed;
            std::filesystem::rename(at("上次打开时间.time.new"), at("上次打开时间.time"), failed);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    const pid_t pid = start(
        {{"QUORELLA_UI_DUMP", at("dump").string()}, {"QUORELLA_DIALOG_LOG", at("dialogs.jsonl").string()}});
    const int status = waitFor(pid, 10);
    ended = true;
    lastStart.join();
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(exists("dump.json"));
    EXPECT_EQ(read("dialogs.jsonl"), "");
}

// Two starts of one data folder at the same moment (a double-click): one workbench, and the other
// start ends with 0, quietly or with the box that names the folder in use, whichever of them wins.
TEST_F(Workbench, TwoStartsAtOnceGiveOneWorkbench) {
    for (int round = 1; round <= 3; ++round) {
        std::filesystem::remove(at("上次打开时间.time"));
        KilledAtScopeEnd started;
        pid_t pids[2];
        for (int i = 0; i < 2; ++i) {
            const std::string own = std::to_string(i);
            std::filesystem::remove(at("dump" + own + ".json"));
            std::filesystem::remove(at("dialogs" + own + ".jsonl"));
            pids[i] = started(start({{"QUORELLA_UI_DUMP", at("dump" + own).string()},
                                     {"QUORELLA_DIALOG_LOG", at("dialogs" + own + ".jsonl").string()}}));
        }
        // The one that did not come up ends by itself; the other shows its window.
        int ended = -1;
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(test_support::ScaledMs(60'000));
        while (ended < 0 && std::chrono::steady_clock::now() < until) {
            for (int i = 0; i < 2 && ended < 0; ++i) {
                int status = 0;
                if (::waitpid(pids[i], &status, WNOHANG) == pids[i]) {
                    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
                    ended = i;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_GE(ended, 0) << "round " << round << ": both starts still run";
        const int running = 1 - ended;
        EXPECT_TRUE(waitForFile("dump" + std::to_string(running) + ".json", 60)) << "round " << round;
        EXPECT_FALSE(exists("dump" + std::to_string(ended) + ".json")) << "round " << round;
        const std::string said = read("dialogs" + std::to_string(ended) + ".jsonl");
        EXPECT_TRUE(said.empty() || said.find("本程序已经在运行") != std::string::npos) << said;
        ::kill(pids[running], SIGTERM);
        EXPECT_EQ(waitFor(pids[running], 60), 0) << "round " << round;
    }
}

// A second workbench on a data folder in use: one box that says so, status 0, and not a byte of the
// folder written (every file and the listing compared), also after a cleaner removed every hidden
// file from the folder. The first is held still meanwhile, so that whatever changes is the second's
// doing; it comes through the second's request to come forward alive. After a kill -9 of the first,
// a start works again: the kernel let the folder go.
TEST_F(Workbench, ASecondWorkbenchOnTheFolderIsRefusedAndWritesNothing) {
    const test_support::TestFolder logs;
    KilledAtScopeEnd started;
    const pid_t first = started(start(
        {{"QUORELLA_UI_DUMP", at("dump").string()}, {"QUORELLA_DIALOG_LOG", logs.file("first.jsonl")}}));
    ASSERT_TRUE(waitForFile("dump.json", 60));
    ASSERT_EQ(::kill(first, SIGSTOP), 0);
    // The start guard would refuse a start within a second of the first without a word.
    std::filesystem::remove(at("上次打开时间.time"));
    for (const auto& entry : std::filesystem::directory_iterator(root_))
        if (entry.path().filename().string().starts_with(".")) std::filesystem::remove_all(entry.path());
    const auto before = test_support::FolderSnapshot(root_);

    const pid_t second = started(start({{"QUORELLA_DIALOG_LOG", logs.file("second.jsonl")}}));
    EXPECT_EQ(waitFor(second, 60), 0);
    std::ifstream logged(logs.file("second.jsonl"));
    const std::string dialogs{std::istreambuf_iterator<char>(logged), std::istreambuf_iterator<char>()};
    EXPECT_EQ(dialogs,
              "{\"caption\": \"信息:\", \"text\": \"本程序已经在运行，并且正在使用这个数据文件夹：\\r\\n" +
                  root_.string() +
                  "\\r\\n同一个数据文件夹同时只能打开一个本程序，以免两边保存时互相覆盖。"
                  "请切换到已经打开的窗口继续使用。\", \"flags\": 262208}\n");
    EXPECT_EQ(test_support::FolderSnapshot(root_), before);

    // The first goes on after the request: it still answers a dump.
    ASSERT_EQ(::kill(first, SIGCONT), 0);
    std::filesystem::remove(at("dump.json"));
    ::kill(first, SIGUSR1);
    EXPECT_TRUE(waitForFile("dump.json", 60));
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, WNOHANG), 0) << "the first ended by signal " << WTERMSIG(status);

    ::kill(first, SIGKILL);
    EXPECT_EQ(waitFor(first, 60), 1000);
    std::filesystem::remove(at("dump.json"));
    const pid_t third = started(start(
        {{"QUORELLA_UI_DUMP", at("dump").string()}, {"QUORELLA_DIALOG_LOG", logs.file("third.jsonl")}}));
    ASSERT_TRUE(waitForFile("dump.json", 60)) << "the start after a kill -9 made no window";
    ::kill(third, SIGTERM);
    EXPECT_EQ(waitFor(third, 60), 0);
}

// Values written by one run come back in the next run's window; a run without a change leaves
// the settings file byte for byte, with its modification time.
TEST_F(Workbench, SettingsComeBackAndAnUnchangedRunWritesNothing) {
    const WideText rs(1, u'\x1E');
    put("软件配置.ini",
        SettingsBytes(WideText(u"[免责声明]\r\n已显示=真\r\n"
                               u"[创作主题]\r\n组合框AI=23\r\n组合框主标题.内容=春天的标题\r\n"
                               u"[开始创作]\r\n组合框创作要求.内容=第一行") +
                      rs +
                      u"第二行\r\n"
                      u"[AI定义]\r\nKorvane选中框目标受众=真\r\n"
                      u"Korvane组合框角色身份自定义=自己输入的角色\r\n"
                      u"组合框角色身份.内容=自己输入的角色\r\n"
                      u"[主界面]\r\n服务器地址=" +
                      ownRelayHost() + u"\r\n组合框选择语言.内容=日语\r\n隐藏左侧=0\r\n扩大编辑区=1\r\n"));
    // The first run takes the values in and writes every key of the list back.
    const pid_t first = start({{"QUORELLA_UI_DUMP", at("first").string()}});
    ASSERT_TRUE(waitForFile("first.json", 60));
    ::kill(first, SIGTERM);
    ASSERT_EQ(waitFor(first, 60), 0);
    const std::string written = read("软件配置.ini");
    const WideText text = FromUtf16LeBytes(std::string_view(written).substr(2));
    for (const char16_t* line :
         {u"组合框AI=23", u"组合框主标题.内容=春天的标题", u"Korvane选中框目标受众=真",
          u"Korvane组合框角色身份自定义=自己输入的角色", u"隐藏左侧=0", u"扩大编辑区=1",
          u"组合框选择语言.内容=日语", u"Korvane选中框生成文章时使用大纲=", u"组合框字数="})
        EXPECT_TRUE(text.contains(line)) << ToUtf8(line);
    EXPECT_TRUE(text.contains(u"组合框创作要求.内容=第一行" + WideText(rs) + u"第二行"));

    struct stat before {};
    ASSERT_EQ(::stat(at("软件配置.ini").c_str(), &before), 0);
    std::filesystem::remove(at("上次打开时间.time"));
    const pid_t second = start({{"QUORELLA_UI_DUMP", at("second").string()}});
    ASSERT_TRUE(waitForFile("second.json", 60));
    const nlohmann::json dump = nlohmann::json::parse(read("second.json"));
    std::map<std::string, nlohmann::json> controls;
    for (const auto& control : dump["controls"]) controls[control["name"].get<std::string>()] = control;
    EXPECT_EQ(controls["ModelBox"]["selectedIndex"], 23);
    EXPECT_EQ(controls["MainTitleBox"]["text"], "春天的标题");
    EXPECT_EQ(controls["RequirementsBox"]["text"], "第一行\r\n第二行");
    EXPECT_EQ(controls["AudienceCheck"]["checked"], true);
    EXPECT_EQ(controls["RoleBox"]["selectedIndex"], 1);
    EXPECT_EQ(controls["RoleBox"]["text"], "自己输入的角色");
    EXPECT_EQ(controls["RoleBox"]["items"][1], "自己输入的角色");
    EXPECT_EQ(controls["LanguageBox"]["text"], "日语");
    ::kill(second, SIGTERM);
    ASSERT_EQ(waitFor(second, 60), 0);
    struct stat after {};
    ASSERT_EQ(::stat(at("软件配置.ini").c_str(), &after), 0);
    EXPECT_EQ(read("软件配置.ini"), written);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// Signals while the start sequence waits for the first connect: SIGUSR1 (the dump seam) leaves the
// program running; SIGTERM closes the window like its close box, so the settings are saved whole
// and the exit status is 0. The stopped connection looks no address up afterwards: the end never
// waits on the network, and the saved settings stay as the close wrote them.
TEST_F(Workbench, SignalsWhileTheFirstConnectWaits) {
    // Takes the connection and never answers the WebSocket handshake, so the first connect waits.
    const OwnLoopbackPort relay(1992, OwnLoopbackPort::Mode::Hold, OwnLoopbackPort::AnyHost);
    ASSERT_TRUE(relay.held());
    // Records the look-ups of the relay's address in its info file (and the banner's news).
    const test_support::LoopbackHttpServer webHost(
        [](const test_support::ReceivedRequest&, int) { return test_support::ServerReply::text("", 404); });
    const auto lookUps = [&webHost] {
        const auto requests = webHost.requests();
        return std::count_if(requests.begin(), requests.end(),
                             [](const test_support::ReceivedRequest& r) { return r.target == "/qxr.txt"; });
    };
    const WideText host = FromUtf8(relay.host());
    put("软件配置.ini", SettingsBytes(u"[免责声明]\r\n已显示=真\r\n[主界面]\r\n服务器地址=" + host +
                                      u"\r\n[创作主题]\r\n组合框主标题.内容=春天的标题\r\n"));
    const pid_t pid = start({{"QUORELLA_UI_DUMP", at("dump").string()},
                             {"QUORELLA_DIALOG_LOG", at("dialogs.jsonl").string()},
                             {"QUORELLA_WEB_HOST", webHost.url("/")}});
    ASSERT_TRUE(relay.waitForConnection(60));
    ::kill(pid, SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "ended by signal " << WTERMSIG(status);
    // Before the close none is due: the first connect waits up to 10 s, and only a failed one looks up.
    const auto lookUpsBeforeTheClose = lookUps();
    ::kill(pid, SIGTERM);
    EXPECT_EQ(waitFor(pid, 60), 0);
    // A request the ended program made is on its way to the server at most.
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(test_support::ScaledMs(1000));
    while (lookUps() == lookUpsBeforeTheClose && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(lookUps(), lookUpsBeforeTheClose) << "the relay's address was looked up after the close";

    const std::string written = read("软件配置.ini");
    ASSERT_GT(written.size(), 2u);
    EXPECT_EQ(written.substr(0, 2), "\xFF\xFE");
    const WideText text = FromUtf16LeBytes(std::string_view(written).substr(2));
    // Read back and written with every key of the window's list.
    for (const WideText& line : {u"服务器地址=" + host, WideText(u"组合框主标题.内容=春天的标题"),
                                 WideText(u"Korvane选中框生成文章时使用大纲="), WideText(u"组合框字数=")})
        EXPECT_TRUE(text.contains(line)) << ToUtf8(line);
    EXPECT_TRUE(text.endsWith(u"\r\n"));
}

// Every early moment of a start, each signal: SIGUSR1 and SIGUSR2 (another start's request to come
// forward) leave the program running (they are ignored before the main window exists); SIGTERM, SIGHUP (a
// closed terminal) and SIGINT end it with status 0, the settings whole (untouched, or saved by the close).
// The moments count from the program's first own code, which catches all four before any framework is set up:
// before it, while the loader places the libraries (from a few hundred ms to seconds on a busy machine), a
// signal still has its default action.
TEST_F(Workbench, SignalsInTheFirstSecond) {
    const OwnLoopbackPort relay(1992, OwnLoopbackPort::Mode::Hold, OwnLoopbackPort::AnyHost);
    ASSERT_TRUE(relay.held());
    const std::string settings =
        SettingsBytes(u"[免责声明]\r\n已显示=真\r\n[主界面]\r\n服务器地址=" + FromUtf8(relay.host()) +
                      u"\r\n[创作主题]\r\n组合框主标题.内容=春天的标题\r\n");
    struct Row {
        int signal;
        int afterMs;  // after the program catches its signals
    };
    std::vector<Row> rows;
    for (const int signal : {SIGUSR1, SIGUSR2, SIGTERM, SIGHUP, SIGINT})
        for (const int afterMs : {0, 300, 1000}) rows.push_back({signal, afterMs});
    for (const Row& row : rows) {
        std::filesystem::remove(at("上次打开时间.time"));
        put("软件配置.ini", settings);
        const int connectionsBefore = relay.connections();
        const pid_t pid = start({{"QUORELLA_UI_DUMP", at("dump").string()},
                                 {"QUORELLA_DIALOG_LOG", at("dialogs.jsonl").string()}});
        EXPECT_TRUE(waitUntilCatching(pid, 60)) << row.signal << " at " << row.afterMs;
        // A moment after that one: a span let pass on purpose, not a deadline.
        std::this_thread::sleep_for(std::chrono::milliseconds(row.afterMs));
        ::kill(pid, row.signal);
        if (row.signal == SIGUSR1 || row.signal == SIGUSR2) {
            // Still starting: it reaches the first connect, and ends on SIGTERM as usual.
            EXPECT_TRUE(relay.waitForConnection(60, connectionsBefore)) << row.afterMs;
            int status = 0;
            EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "signal " << row.signal << " at " << row.afterMs
                                                           << " ms ended it by signal " << WTERMSIG(status);
            ::kill(pid, SIGTERM);
        }
        EXPECT_EQ(waitFor(pid, 60), 0) << "signal " << row.signal << " at " << row.afterMs << " ms";
        const std::string written = read("软件配置.ini");
        ASSERT_GT(written.size(), 2u) << row.signal << " at " << row.afterMs;
        EXPECT_EQ(written.substr(0, 2), "\xFF\xFE");
        const WideText text = FromUtf16LeBytes(std::string_view(written).substr(2));
        EXPECT_TRUE(text.contains(u"组合框主标题.内容=春天的标题")) << row.signal << " at " << row.afterMs;
        EXPECT_TRUE(text.endsWith(u"\r\n")) << row.signal << " at " << row.afterMs;
        for (const auto& entry : std::filesystem::directory_iterator(root_))
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

// A stored article's pictures: one in the picture folder by its file:/// address, and named pipes
// without a writer inside and outside the folder. The page never opens a pipe, SIGTERM ends the
// program within seconds with status 0, and the article is saved with every address as written.
TEST_F(Workbench, StoredPictureAddressesSurviveAndPipesNeverHoldTheEnd) {
    std::filesystem::create_directories(at("配图"));
    std::filesystem::create_directories(at("elsewhere"));
    put("配图/x.png", std::string("\x89PNG\r\n\x1a\n", 8));
    ASSERT_EQ(::mkfifo(at("配图/pipe.png").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(at("elsewhere/pipe.png").c_str(), 0600), 0);
    const std::vector<std::string> addresses = {"file://" + at("配图/x.png").string(),
                                                at("配图/pipe.png").string(),
                                                at("elsewhere/pipe.png").string()};
    std::string article = "<p>管道和图片</p>";
    for (const auto& address : addresses) article += "<p><img src=\"" + address + "\" /></p>";
    std::filesystem::create_directories(at("ini"));
    put("ini/[开始创作]文章内容", ToUtf16LeBytes(FromUtf8(article)));
    const pid_t pid = start(
        {{"QUORELLA_UI_DUMP", at("dump").string()}, {"QUORELLA_DIALOG_LOG", at("dialogs.jsonl").string()}},
        "stderr.txt");
    ASSERT_TRUE(waitForFile("dump.json", 60));
    ASSERT_TRUE(workbench_process::WaitForText(at("stderr.txt"), "quorella: editor ready", 60));
    const auto sent = std::chrono::steady_clock::now();
    ::kill(pid, SIGTERM);
    EXPECT_EQ(waitFor(pid, 60), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - sent,
              std::chrono::milliseconds(test_support::ScaledMs(20'000)));
    const WideText stored = FromUtf16LeBytes(read("ini/[开始创作]文章内容"));
    for (const auto& address : addresses)
        EXPECT_TRUE(stored.contains(u"<img src=\"" + FromUtf8(address) + u"\" />")) << address << "\n"
                                                                                    << ToUtf8(stored);
}

// Completes the WebSocket upgrade on the relay port of a loopback address of its own, then sends
// pings as fast as the way takes them and never reads: the client's answers, its close frame
// included, find the way full.
class FloodingRelay {
public:
    [[nodiscard]] const std::string& host() const { return peer_.host(); }
    // The way of an upgraded connection has stayed full for half a second: the client no longer
    // takes the pings, its answers being stuck behind the ones this side never reads.
    [[nodiscard]] bool stalled() const {
        const int64_t since = stalledSinceMs_.load();
        return since != 0 && NowMs() - since >= 500;
    }

private:
    void flood(test_support::OwnWebSocketPeer::Stream& ws, const std::atomic<bool>& stopping) {
        boost::beast::error_code ec;
        const int raw = ws.next_layer().native_handle();
        ws.next_layer().non_blocking(true, ec);
        // Unmasked ping frames of the largest control payload, back to back.
        const std::string frame = "\x89\x7D" + std::string(125, 'p');
        size_t offset = 0;
        while (!stopping) {
            const ssize_t sent = ::send(raw, frame.data() + offset, frame.size() - offset, MSG_NOSIGNAL);
            if (sent > 0) {
                offset = (offset + static_cast<size_t>(sent)) % frame.size();
                stalledSinceMs_ = 0;
            } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (stalledSinceMs_.load() == 0) stalledSinceMs_ = NowMs();
                pollfd p{raw, POLLOUT, 0};
                ::poll(&p, 1, 50);
            } else {
                return;  // the client has gone
            }
        }
    }

    static int64_t NowMs() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    std::atomic<int64_t> stalledSinceMs_{0};  // 0 while the pings go out
    // Last: it goes first, before what its thread uses.
    test_support::OwnWebSocketPeer peer_{[this](auto& ws, const auto& stopping) { flood(ws, stopping); }};
};

// Completes the WebSocket upgrade of the first connection on the relay port of a loopback address of
// its own and ends it with an orderly close; later connections are taken and never answered. The
// workbench's reconnect chain starts with the close.
class ClosingRelay {
public:
    [[nodiscard]] const std::string& host() const { return peer_.host(); }
    [[nodiscard]] bool closed() const { return closed_; }

private:
    std::atomic<bool> closed_{false};
    test_support::OwnWebSocketPeer peer_{
        [this](test_support::OwnWebSocketPeer::Stream& ws, const std::atomic<bool>&) {
            boost::beast::error_code ec;
            ws.close(boost::beast::websocket::close_code::normal, ec);
            closed_ = true;
        },
        [this] { return !closed_; }};
};

class WorkbenchWithItsRelay : public Workbench {
protected:
    // The workbench connecting to `host` on the relay port (and to `webHost` for its info file and
    // news, when given), with a stored article; SIGTERM once `ready` holds (within a minute, scaled)
    // and at least 15 s after the start, as a user closes a while after it. It ends promptly (by
    // itself, sooner than the end's guard on a quiet machine) with status 0, its settings and its
    // article whole.
    void expectQuickEnd(const std::string& host, const std::function<bool()>& ready,
                        const std::string& webHost = {}) {
        put("软件配置.ini",
            "\xFF\xFE" +
                ToUtf16LeBytes(u"[免责声明]\r\n已显示=真\r\n[主界面]\r\n服务器地址=" + FromUtf8(host) +
                               u"\r\n[创作主题]\r\n组合框主标题.内容=春天的标题\r\n"));
        std::filesystem::create_directories(at("ini"));
        constexpr int Paragraphs = 30;
        const auto paragraphText = [](int i) { return u"第" + WideText::number(i) + u"段春天的文字"; };
        WideText article;
        for (int i = 1; i <= Paragraphs; ++i) article += u"<p>" + paragraphText(i) + u"</p>";
        put("ini/[开始创作]文章内容", ToUtf16LeBytes(article));
        std::vector<std::pair<std::string, std::string>> environment = {
            {"QUORELLA_DIALOG_LOG", at("dialogs.jsonl").string()}};
        if (!webHost.empty()) environment.emplace_back("QUORELLA_WEB_HOST", webHost);
        const auto started = std::chrono::steady_clock::now();
        const pid_t pid = start(environment, "stderr.txt");
        const auto until = started + std::chrono::milliseconds(test_support::ScaledMs(60'000));
        const auto aWhileAfterTheStart = started + std::chrono::seconds(15);
        while (!(ready() && std::chrono::steady_clock::now() >= aWhileAfterTheStart) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const bool wasReady = ready();
        const auto sent = std::chrono::steady_clock::now();
        ::kill(pid, SIGTERM);
        EXPECT_EQ(waitFor(pid, 60), 0);
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
        std::printf("the end took %lld ms\n", static_cast<long long>(took.count()));
        ASSERT_TRUE(wasReady);
        EXPECT_TRUE(workbench_process::EndedPromptly(read("stderr.txt"), took));
        const std::string written = read("软件配置.ini");
        ASSERT_GT(written.size(), 2u);
        EXPECT_EQ(written.substr(0, 2), "\xFF\xFE");
        const WideText text = FromUtf16LeBytes(std::string_view(written).substr(2));
        for (const WideText& line : {u"服务器地址=" + FromUtf8(host),
                                     WideText(u"组合框主标题.内容=春天的标题"), WideText(u"组合框字数=")})
            EXPECT_TRUE(text.contains(line)) << ToUtf8(line);
        EXPECT_TRUE(text.endsWith(u"\r\n"));
        const WideText stored = FromUtf16LeBytes(read("ini/[开始创作]文章内容"));
        for (int i = 1; i <= Paragraphs; ++i)
            EXPECT_TRUE(stored.contains(paragraphText(i)))
                << "paragraph " << i << " lost: " << ToUtf8(stored);
    }

    // A relay of the test's own on the relay port of a loopback host of its own, its web host on a
    // port of its choosing.
    std::unique_ptr<test_support::RelayChild> startRelay(const test_support::TestFolder& folder,
                                                         std::string& host) {
        std::unique_ptr<test_support::RelayChild> relay;
        for (int attempt = 0; attempt < 10 && !(relay && relay->running()); ++attempt) {
            host = test_support::OwnLoopbackHost();
            relay = std::make_unique<test_support::RelayChild>(
                folder, R"({"bindAddress": ")" + host + R"(", "relayPort": 1992, "httpPort": 0})");
        }
        return relay;
    }
};

// The relay freezes (SIGSTOP) while the connection is open: the close frame is never answered, and
// the end does not wait for it.
TEST_F(WorkbenchWithItsRelay, EndsSoonWhenTheRelayIsFrozen) {
    const test_support::TestFolder folder;
    std::string host;
    const std::unique_ptr<test_support::RelayChild> relay = startRelay(folder, host);
    ASSERT_TRUE(relay->running());
    expectQuickEnd(host, [&] {
        // Open once the version check has arrived; then the relay stops.
        if (relay->framesWithCommand(8).empty()) return false;
        relay->pause();
        return true;
    });
}

// The web host takes the banner's news request (2 s after the start) and never answers: the end
// does not wait for the fetch, which its own limits would let run for two minutes.
TEST_F(WorkbenchWithItsRelay, EndsSoonWhenItsWebHostNeverAnswers) {
    const test_support::TestFolder folder;
    std::string host;
    const std::unique_ptr<test_support::RelayChild> relay = startRelay(folder, host);
    ASSERT_TRUE(relay->running());
    const OwnLoopbackPort webHost(0, OwnLoopbackPort::Mode::Hold);
    ASSERT_TRUE(webHost.held());
    expectQuickEnd(
        host, [&] { return webHost.connections() > 0; }, webHost.url());
}

// The relay and its web host (one process) freeze once the connection is open; SIGTERM comes 15 s
// after the start, while the banner's news or the reconnect's info file waits on the web host. The end waits
// neither on the relay nor on the web host, and once the relay answers again the next start with the same
// data folder comes up as usual.
TEST_F(WorkbenchWithItsRelay, EndsSoonWhenTheRelayAndItsWebHostAreFrozen) {
    const test_support::TestFolder folder;
    std::string host;
    const std::unique_ptr<test_support::RelayChild> relay = startRelay(folder, host);
    ASSERT_TRUE(relay->running());
    const std::string webHost = "http://" + host + ":" + std::to_string(relay->httpPort()) + "/";
    bool frozen = false;
    expectQuickEnd(
        host,
        [&] {
            if (!frozen && !relay->framesWithCommand(8).empty()) {
                relay->pause();
                frozen = true;
            }
            return frozen;
        },
        webHost);

    relay->resume();
    const pid_t second = start({{"QUORELLA_UI_DUMP", at("second").string()},
                                {"QUORELLA_DIALOG_LOG", at("dialogs.jsonl").string()},
                                {"QUORELLA_WEB_HOST", webHost}});
    EXPECT_TRUE(waitForFile("second.json", 60));
    ::kill(second, SIGTERM);
    EXPECT_EQ(waitFor(second, 60), 0);
}

// The relay ends the open connection and the reconnect chain looks the relay's address up in the
// info file, which the web host never answers; the end comes meanwhile. The cut look-up starts no
// connect, and the end waits for nothing.
TEST_F(WorkbenchWithItsRelay, EndsSoonWhileTheReconnectLooksTheRelayUp) {
    const ClosingRelay relay;
    ASSERT_FALSE(relay.host().empty());
    const OwnLoopbackPort webHost(0, OwnLoopbackPort::Mode::Hold);
    ASSERT_TRUE(webHost.held());
    // The banner's news takes one connection, the info file of the reconnect the next.
    expectQuickEnd(
        relay.host(), [&] { return relay.closed() && webHost.connections() >= 2; }, webHost.url());
}

// The start waits on the network: the relay takes the connection and never answers the handshake,
// and meanwhile the banner's news waits on a web host that never answers. A SIGTERM then ends the
// program as soon as at any later moment.
TEST_F(WorkbenchWithItsRelay, EndsSoonWhileTheStartWaitsOnTheNetwork) {
    const OwnLoopbackPort relay(1992, OwnLoopbackPort::Mode::Hold, OwnLoopbackPort::AnyHost);
    ASSERT_TRUE(relay.held());
    const OwnLoopbackPort webHost(0, OwnLoopbackPort::Mode::Hold);
    ASSERT_TRUE(webHost.held());
    expectQuickEnd(
        relay.host(), [&] { return relay.connections() > 0 && webHost.connections() > 0; }, webHost.url());
}

// A relay that floods pings and never reads: the pongs and the close frame find no room, and the
// end does not wait for them.
TEST_F(WorkbenchWithItsRelay, EndsSoonWhenTheRelayFloodsAndNeverReads) {
    const FloodingRelay relay;
    ASSERT_FALSE(relay.host().empty());
    expectQuickEnd(relay.host(), [&] { return relay.stalled(); });
}

}  // namespace
