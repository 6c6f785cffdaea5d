// Start-up against its yardsticks, each a fresh process started the same way (the platform plugin
// of the environment, offscreen unless set): the workbench on a fresh data folder to its first idle
// and to its editor page being ready, a bare Qt window to its first idle, a bare QWebEngineView to
// a blank local page loaded. Times are the programs' own "ms since the process started".
// Repetitions are interleaved so that a busy machine weighs on all of them alike; a table of
// medians and ratios follows the results. The workbench's relay and web host are loopback addresses
// the bench holds, where a connect is refused at once (as with no relay running), never a relay
// someone else runs on the default ports. Stopped (Ctrl+C, SIGTERM), the bench ends the programs it
// started before it ends.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_environment.h"
#include "bench/stop_signals.h"
#include "tests/support/own_addresses.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::map<std::string, std::vector<double>>& Samples() {
    static std::map<std::string, std::vector<double>> samples;
    return samples;
}

// A started program whose stdout and stderr come through one pipe.
class Child {
public:
    Child(const std::string& program, const std::vector<std::pair<std::string, std::string>>& environment) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        const pid_t bench = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            bench::EndWithBenchmark(bench);
            ::dup2(fds[1], 1);
            ::dup2(fds[1], 2);
            ::close(fds[0]);
            ::close(fds[1]);
            if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", bench::OffscreenPlatform(), 1);
            for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
            ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~Child() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }

    // The first output line that starts with `prefix`, within `timeoutMs`; none once the bench is
    // asked to stop.
    std::optional<std::string> lineStartingWith(const std::string& prefix, int timeoutMs) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!bench::StopRequested()) {
            for (size_t eol; (eol = buffer_.find('\n')) != std::string::npos;) {
                std::string line = buffer_.substr(0, eol);
                buffer_.erase(0, eol + 1);
                if (line.rfind(prefix, 0) == 0) return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0 || !readSome(static_cast<int>(std::min<long long>(left, 100)))) return std::nullopt;
        }
        return std::nullopt;
    }
    // Polls `ready` every 5 ms while draining the output, within `timeoutMs`.
    template <typename Ready>
    bool waitUntil(Ready ready, int timeoutMs) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!ready()) {
            if (Clock::now() > end || bench::StopRequested()) return false;
            readSome(5);
        }
        return true;
    }
    // The exit status, -1 for a signal or a time-out.
    int exitStatus(int timeoutMs) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < end && !bench::StopRequested()) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            readSome(10);
        }
        return -1;
    }
    void terminate() { ::kill(pid_, SIGTERM); }
    [[nodiscard]] bool started() const { return pid_ > 0; }

private:
    bool readSome(int timeoutMs) {
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return !(p.revents & POLLHUP) && timeoutMs > 0;
        char chunk[4096];
        const ssize_t n = ::read(out_, chunk, sizeof chunk);
        if (n <= 0) return false;
        buffer_.append(chunk, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    bool reaped_ = false;
    std::string buffer_;
};

// The number after the first blank of a line such as "idle 123".
double NumberAfterBlank(const std::string& line) {
    const size_t blank = line.find(' ');
    return blank == std::string::npos ? -1 : std::atof(line.c_str() + blank + 1);
}

void Record(benchmark::State& state, const std::string& name, double ms) {
    state.SetIterationTime(ms / 1000.0);
    Samples()[name].push_back(ms);
}

void RunYardstick(benchmark::State& state, const char* program, const char* word, const char* name) {
    for (auto _ : state) {
        if (bench::StopRequested()) {
            state.SkipWithError("stopped");
            return;
        }
        Child child(program, {});
        const auto line = child.lineStartingWith(word, 60000);
        const int status = child.exitStatus(60000);
        if (!line || status != 0) {
            state.SkipWithError("no answer or a bad exit");
            return;
        }
        Record(state, name, NumberAfterBlank(*line));
    }
}

void BM_BareQtWindowFirstIdle(benchmark::State& state) {
    RunYardstick(state, QUORELLA_BARE_WINDOW, "idle ", "bare window idle");
}

void BM_BareWebEngineViewBlankPage(benchmark::State& state) {
    RunYardstick(state, QUORELLA_BARE_BROWSER, "ready ", "bare browser ready");
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The workbench on a fresh data folder, closed afterwards as by its close box, which must end it
// with 0. With `dump` its first idle is read from the dump taken then (the dump's own cost, a
// capture and a PNG, is not counted but delays what follows); without, its editor's readiness from
// its log line.
void RunWorkbench(benchmark::State& state, bool dump) {
    static const test_support::OwnLoopbackPort relay(1992, test_support::OwnLoopbackPort::Mode::Refuse,
                                                     test_support::OwnLoopbackPort::AnyHost);
    static const test_support::OwnLoopbackPort webHost;
    for (auto _ : state) {
        if (bench::StopRequested()) {
            state.SkipWithError("stopped");
            return;
        }
        char pattern[] = "/tmp/quorella_start_XXXXXX";
        if (!::mkdtemp(pattern)) {
            state.SkipWithError("no temporary folder");
            return;
        }
        const fs::path folder = pattern;
        bench::WriteRelayHostSetting(folder, relay.host());
        std::vector<std::pair<std::string, std::string>> environment = {
            {"QUORELLA_DATA_DIR", folder.string()},
            {"QUORELLA_DIALOG_LOG", (folder / "dialogs.jsonl").string()},
            {"QUORELLA_WEB_HOST", webHost.url()}};
        if (dump) environment.emplace_back("QUORELLA_UI_DUMP", (folder / "dump").string());
        double ms = -1;
        int status = -1;
        {
            Child child(QUORELLA_WORKBENCH, environment);
            if (dump) {
                if (child.waitUntil([&] { return !ReadFile(folder / "dump.json").empty(); }, 60000)) {
                    const std::string json = ReadFile(folder / "dump.json");
                    const size_t at = json.find("\"msSinceStart\": ");
                    if (at != std::string::npos) ms = std::atof(json.c_str() + at + 16);
                }
            } else {
                const std::string readyPrefix = "quorella: editor ready, ";
                if (const auto ready = child.lineStartingWith(readyPrefix, 60000))
                    ms = std::atof(ready->c_str() + readyPrefix.size());
            }
            child.terminate();
            status = child.exitStatus(60000);
        }
        fs::remove_all(folder);
        if (ms < 0 || status != 0) {
            state.SkipWithError("no dump or readiness, or a bad exit");
            return;
        }
        Record(state, dump ? "workbench first idle" : "workbench editor ready", ms);
    }
}

void BM_WorkbenchFirstIdle(benchmark::State& state) {
    RunWorkbench(state, true);
}

void BM_WorkbenchEditorReady(benchmark::State& state) {
    RunWorkbench(state, false);
}

constexpr int Rounds = 7;
BENCHMARK(BM_BareQtWindowFirstIdle)
    ->Iterations(1)
    ->Repetitions(Rounds)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWebEngineViewBlankPage)
    ->Iterations(1)
    ->Repetitions(Rounds)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkbenchFirstIdle)
    ->Iterations(1)
    ->Repetitions(Rounds)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkbenchEditorReady)
    ->Iterations(1)
    ->Repetitions(Rounds)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

double Median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void PrintMedians() {
    auto& samples = Samples();
    std::printf("\nmedians (ms since process start)\n");
    for (const auto& [name, values] : samples)
        std::printf("  %-24s %8.0f  (%zu runs)\n", name.c_str(), Median(values), values.size());
    const auto ratio = [&](const char* of, const char* to) {
        const double a = Median(samples[of]);
        const double b = Median(samples[to]);
        if (a > 0 && b > 0) std::printf("  %s / %s = %.2f\n", of, to, a / b);
    };
    ratio("workbench first idle", "bare window idle");
    ratio("workbench editor ready", "bare browser ready");
}

}  // namespace

int main(int argc, char** argv) {
    bench::CatchStopSignals();
    // Interleaved rounds unless the caller chose otherwise.
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::EndIfStopped();
    PrintMedians();
    return 0;
}
