// The built workbench as a process of a test: its own data folder, relay and web host addresses,
// and waits for what it writes.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app_test_support.h"
#include "support/own_addresses.h"
#include "support/time_factor.h"

namespace workbench_process {

using test_support::OwnLoopbackPort;

// Variables of a started workbench, by name.
using Environment = std::vector<std::pair<std::string, std::string>>;

// The offscreen desktop the tests were given (a variant with a screen of its own), else Qt's own.
inline std::string OffscreenPlatform() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return platform && std::string_view(platform).starts_with("offscreen") ? platform : "offscreen";
}

// How a started workbench begins its life besides its environment.
struct StartOptions {
    // Runs in the child before the program starts; false ends the child with status 125.
    std::function<bool()> beforeStart;
    // The workbench leads a process group of its own, as a terminal's foreground job does.
    bool ownProcessGroup = false;
};

// Starts the built workbench with `environment` set and the variables named in `unset` removed
// from what it would take over from the test; its standard error goes to `errorPath` when given
// (status 126 when that file cannot be written). Returns its pid.
inline pid_t StartWorkbench(const Environment& environment, const std::string& errorPath = {},
                            std::initializer_list<const char*> unset = {}, const StartOptions& options = {}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (options.ownProcessGroup) ::setpgid(0, 0);
        if (!errorPath.empty() && !std::freopen(errorPath.c_str(), "w", stderr)) ::_exit(126);
        for (const char* name : unset) ::unsetenv(name);
        for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
        if (options.beforeStart && !options.beforeStart()) ::_exit(125);
        ::execl(QUORELLA_EXE, QUORELLA_EXE, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Either side may come first.
    if (pid > 0 && options.ownProcessGroup) ::setpgid(pid, pid);
    return pid;
}

// The settings file's bytes for `lines`.
inline std::string SettingsBytes(const WideText& lines) {
    return "\xFF\xFE" + ToUtf16LeBytes(lines);
}

// The exit status of the started workbench, 1000 when a signal ended it, or -1 (the process
// killed) when it still runs after `milliseconds` (already scaled by the caller).
inline int WaitForExit(pid_t pid, int64_t milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 1000;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

// Waits until `file` holds `text` (a line the workbench writes on its standard error), within
// `seconds` on a quiet machine.
inline bool WaitForText(const std::filesystem::path& file, std::string_view text, int seconds) {
    const auto holds = [&] {
        std::ifstream in(file, std::ios::binary);
        const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        return content.find(text) != std::string::npos;
    };
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(test_support::ScaledMs(int64_t{seconds} * 1000));
    while (!holds() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return holds();
}

// The end's guard, the last resort, ends an end that has not finished this long after it was asked
// for, and says so on standard error. This is its time on a quiet machine: under a test time
// factor the program waits that many times longer, so that a slow end on a busy machine does not
// pass for a stuck one.
inline constexpr std::chrono::milliseconds GuardQuietTime{5000};

// The process ended by itself: the end's guard did not have to cut it short. `errorOutput`: what
// it wrote on standard error.
inline testing::AssertionResult NotEndedByTheGuard(const std::string& errorOutput) {
    if (errorOutput.find("the end's guard ended the process") == std::string::npos)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "ended by the end's guard:\n" << errorOutput;
}

// A prompt end: by itself, not by the end's guard (which says so when it cuts an end short, and
// which any end that waits on something it must not runs into), and `took` (from the signal to
// the exit) shorter than the guard's time at the test's time factor, as long as the program gives
// its guard. A busy machine's slow teardown is no fault: what fails is the guard doing the work.
inline testing::AssertionResult EndedPromptly(const std::string& errorOutput,
                                              std::chrono::milliseconds took) {
    testing::AssertionResult byItself = NotEndedByTheGuard(errorOutput);
    if (!byItself) return byItself << "after " << took.count() << " ms";
    const std::chrono::milliseconds guard{test_support::ScaledMs(GuardQuietTime.count())};
    if (took < guard) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the end took " << took.count() << " ms, as long as the guard's "
                                       << guard.count() << " ms at this time factor";
}

class Workbench : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        ASSERT_TRUE(refusingRelay_.held());
        ASSERT_TRUE(refusingWebHost_.held());
    }

    // A relay host of this test's own where a connect is refused at once, for the settings.
    [[nodiscard]] WideText ownRelayHost() const { return FromUtf8(refusingRelay_.host()); }

    // Starts quorella with the data folder and the given extra variables; returns its pid.
    // With `errorLog`, the process's stderr goes to that file of the data folder. `beforeStart` runs
    // in the new process before the program does (false ends it with status 125). The offscreen
    // platform unless the variables name one.
    // The workbench never meets a relay or web host someone else started (a user's relay on
    // 127.0.0.1:1992 and 1993): its web host is an address this test holds, and so is its relay
    // host unless the test wrote settings of its own (and its web host, unless it gave one).
    pid_t start(Environment environment, const std::string& errorLog = {},
                const std::function<bool()>& beforeStart = {}) {
        if (!exists("软件配置.ini"))
            put("软件配置.ini", SettingsBytes(u"[主界面]\r\n服务器地址=" + ownRelayHost() + u"\r\n"));
        environment.emplace_back("QUORELLA_DATA_DIR", at("").string());
        const bool ownWebHost = std::any_of(environment.begin(), environment.end(), [](const auto& variable) {
            return variable.first == "QUORELLA_WEB_HOST";
        });
        if (!ownWebHost) environment.emplace_back("QUORELLA_WEB_HOST", refusingWebHost_.url());
        const bool ownPlatform =
            std::any_of(environment.begin(), environment.end(),
                        [](const auto& variable) { return variable.first == "QT_QPA_PLATFORM"; });
        if (!ownPlatform) environment.emplace_back("QT_QPA_PLATFORM", OffscreenPlatform());
        return StartWorkbench(environment, errorLog.empty() ? std::string() : at(errorLog).string(), {},
                              {.beforeStart = beforeStart, .ownProcessGroup = false});
    }
    // The exit status, or -1 when the process is still running after `seconds`.
    static int waitFor(pid_t pid, int seconds) {
        return WaitForExit(pid, test_support::ScaledMs(seconds * 1000));
    }
    // Waits until the process catches SIGUSR1, SIGUSR2, SIGTERM, SIGHUP and SIGINT (its SigCgt mask shows
    // them). Meanwhile the framework must not be set up yet: once the program runs (before, the
    // forked copy of this test holds its plug-ins), no sample may find a platform plug-in mapped
    // (read first) while the signals are not caught (read after it).
    static bool waitUntilCatching(pid_t pid, int seconds) {
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(test_support::ScaledMs(seconds * 1000));
        const std::filesystem::path program = std::filesystem::canonical(QUORELLA_EXE);
        while (std::chrono::steady_clock::now() < until) {
            std::error_code unreadable;
            if (std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", unreadable) !=
                program) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            const bool framework = mapsHold(pid, "/platforms/libq");
            if (catchesAll(pid)) return true;
            EXPECT_FALSE(framework) << "the platform plug-in was loaded before the signals were caught";
            if (framework) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }
    static bool catchesAll(pid_t pid) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("SigCgt:", 0) != 0) continue;
            const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
            bool all = true;
            for (const int s : {SIGUSR1, SIGUSR2, SIGTERM, SIGHUP, SIGINT})
                all = all && ((caught >> (s - 1)) & 1u) != 0;
            return all;
        }
        return false;
    }
    // Whether the process has a file mapped whose path holds `part`.
    static bool mapsHold(pid_t pid, const std::string& part) {
        std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
        std::string line;
        while (std::getline(maps, line))
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    // Waits until the file exists (the dump is written when the loop is first idle); a JSON file
    // until it is whole, since the program writes it in place.
    bool waitForFile(const std::string& name, int seconds) {
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(test_support::ScaledMs(seconds * 1000));
        const bool json = name.ends_with(".json");
        while (std::chrono::steady_clock::now() < until) {
            const std::string content = exists(name) ? read(name) : std::string();
            if (!content.empty() && (!json || nlohmann::json::accept(content))) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

private:
    const OwnLoopbackPort refusingRelay_{1992, OwnLoopbackPort::Mode::Refuse, OwnLoopbackPort::AnyHost};
    const OwnLoopbackPort refusingWebHost_;
};

}  // namespace workbench_process
