// The built workbench with a hostile web host: its start's fetches (the relay's info file after the
// refused connect, the banner's two news files) stay bounded in requests and memory, the workbench
// stays usable, and its end is prompt.
#include "support/hostile_web_host.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app_test_support.h"
#include "support/loopback_http_server.h"
#include "support/time_factor.h"
#include "workbench_process.h"

namespace {

using test_support::LoopbackHttpServer;
using workbench_process::EndedPromptly;

// The files a start fetches from the web host.
constexpr const char* FetchedFiles[] = {"/qxr.txt", "/NewsInfo/icon.svg", "/NewsInfo/icon.txt"};

class HostileWebHost : public workbench_process::Workbench {
protected:
    // A start whose connect is refused at once (so the info file is looked up), the disclaimer
    // already shown, the web host at `webHost`; returns its pid.
    pid_t start(const std::string& webHost) {
        put("软件配置.ini",
            workbench_process::SettingsBytes(u"[免责声明]\r\n已显示=真\r\n[主界面]\r\n服务器地址=" +
                                             ownRelayHost() + u"\r\n"));
        std::filesystem::remove(at("上次打开时间.time"));
        std::filesystem::remove(at("dump.json"));
        return Workbench::start({{"QUORELLA_WEB_HOST", webHost},
                                 {"QUORELLA_UI_DUMP", at("dump").string()},
                                 {"QUORELLA_DIALOG_LOG", at("dialogs.jsonl").string()}},
                                "stderr.txt");
    }
    // The process's peak resident memory (VmHWM), in bytes.
    static int64_t PeakResidentBytes(pid_t pid) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
        return 0;
    }
    // The relay host the settings name.
    [[nodiscard]] WideText storedRelayHost() const {
        const std::string bytes = read("软件配置.ini");
        const WideText text =
            FromUtf16LeBytes(std::string_view(bytes).substr(std::min<size_t>(2, bytes.size())));
        const int at = text.indexOf(u"服务器地址=");
        if (at < 0) return {};
        const int end = text.indexOf(u"\r\n", at);
        return text.mid(at + 6, end < 0 ? -1 : end - at - 6);
    }

    struct Run {
        std::vector<test_support::ReceivedRequest> requests;
        int64_t peakBytes = 0;
        bool allFetched = false;
        bool dumpedAgain = false;
        int status = -1;
        std::chrono::milliseconds endMs{0};
        std::string errorOutput;
    };
    // Starts the workbench against `server`, lets its start's fetches end (waiting until each file
    // was asked for, then a moment more, in which a second round would show), asks for a fresh dump
    // (the workbench still answers), reads its peak memory and ends it with SIGTERM.
    Run runAgainst(const LoopbackHttpServer& server) {
        Run run;
        const pid_t pid = start(server.url("/"));
        const auto allAskedFor = [&server] {
            const auto requests = server.requests();
            return std::all_of(
                std::begin(FetchedFiles), std::end(FetchedFiles), [&requests](const char* file) {
                    return std::any_of(requests.begin(), requests.end(), [file](const auto& request) {
                        return request.target.starts_with(file);
                    });
                });
        };
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(test_support::ScaledMs(60'000));
        while (!allAskedFor() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        run.allFetched = allAskedFor();
        // A moment let pass on purpose: a fetch without limits would still be running, or asking again.
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        if (waitForFile("dump.json", 60)) {
            std::filesystem::remove(at("dump.json"));
            ::kill(pid, SIGUSR1);
            run.dumpedAgain = waitForFile("dump.json", 10);
        }
        run.requests = server.requests();
        run.peakBytes = PeakResidentBytes(pid);
        const auto sent = std::chrono::steady_clock::now();
        ::kill(pid, SIGTERM);
        run.status = waitFor(pid, 60);
        run.endMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
        run.errorOutput = read("stderr.txt");
        return run;
    }
};

// Against an ordinary host that has none of the files, then each hostile answer: every file is
// asked for in one round only (as many requests as the redirect limit lets through, or one), the
// peak memory stays near the ordinary start's, no host the hostile one offers is taken, the
// workbench still answers, and SIGTERM ends it promptly with 0.
TEST_F(HostileWebHost, TheStartStaysBoundedAndTheEndPrompt) {
    int64_t ordinaryPeak = 0;
    WideText relayHost;
    {
        const LoopbackHttpServer ordinary([](const test_support::ReceivedRequest&, int) {
            return test_support::ServerReply::text("", 404);
        });
        const Run run = runAgainst(ordinary);
        EXPECT_TRUE(run.allFetched);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(EndedPromptly(run.errorOutput, run.endMs));
        ordinaryPeak = run.peakBytes;
        relayHost = storedRelayHost();
    }
    ASSERT_GT(ordinaryPeak, 0);
    ASSERT_FALSE(relayHost.isEmpty());

    const auto content = [](const std::string& path) {
        if (path.starts_with("/qxr.txt")) return std::string("qxr:127.0.0.66");
        if (path.starts_with("/NewsInfo/icon.svg"))
            return std::string(
                "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"9\" height=\"9\"/></svg>");
        return std::string("**来自敌意主机的消息");
    };
    for (const test_support::HostileCase& c : test_support::HostileCases) {
        SCOPED_TRACE(c.name);
        const LoopbackHttpServer server(
            test_support::HostileHandler(c.answer, test_support::RedirectLimit, content));
        const Run run = runAgainst(server);
        EXPECT_TRUE(run.allFetched);
        for (const char* file : FetchedFiles) {
            const auto forFile =
                std::count_if(run.requests.begin(), run.requests.end(),
                              [file](const auto& request) { return request.target.starts_with(file); });
            EXPECT_EQ(forFile, c.requestsPerAddress()) << file;
        }
        EXPECT_LT(run.peakBytes, ordinaryPeak + (int64_t{64} << 20))
            << "peak " << (run.peakBytes >> 20) << " MiB, ordinary start " << (ordinaryPeak >> 20) << " MiB";
        EXPECT_TRUE(run.dumpedAgain);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(EndedPromptly(run.errorOutput, run.endMs));
        EXPECT_EQ(storedRelayHost(), relayHost);
    }
}

}  // namespace
