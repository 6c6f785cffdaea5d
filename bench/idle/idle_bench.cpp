// What an idle workbench costs: the CPU time of the workbench process (and, apart, of the browser
// engine's helper processes) over 30 s at rest, beside a bare QWebEngineView showing a static page
// of the same size. Run it on an X server, as a user sees the program:
//   xvfb-run -a -s "-screen 0 1920x1200x24" build/bench/quorella_idle_bench
// Rows: the workbench after its start with the editor shown, at factors 1 and 1.5, and with its
// banner's marquee stopped (a right click on the logo, with xdotool), the first two beside the plain
// Qt marquee (quorella_plain_marquee, running and stopped) measured over the same span, and the
// ratio of the two processes; with the outline
// view shown (a click on "生成大纲" with xdotool, answered by a relay the bench starts on a loopback
// address of its own, never one someone else runs on the default ports); with an input box open (the
// disclaimer of a first start, shown as a user sees it). Goal: about 1 % of one core or less, as the
// bare view. Stopped (Ctrl+C, SIGTERM), the bench ends the programs it started before it ends.
// QUORELLA_IDLE_SECONDS and QUORELLA_IDLE_SETTLE_SECONDS change the spans (30 s, 5 s);
// QUORELLA_IDLE_WORKBENCH names another workbench executable to measure.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_environment.h"
#include "bench/stop_signals.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Environment = std::vector<std::pair<std::string, std::string>>;

int SecondsFromEnvironment(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value ? std::atoi(value) : fallback;
}

// A started program whose output comes through one pipe.
class Child {
public:
    Child(const std::vector<std::string>& command, const Environment& environment) {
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
            ::setpgid(0, 0);
            for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
            std::vector<char*> argv;
            for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        out_ = fds[0];
        ::fcntl(out_, F_SETFL, O_NONBLOCK);
    }
    // SIGTERM, and after 10 s SIGKILL for the program and what it started (its process group).
    ~Child() {
        if (pid_ > 0) {
            if (!ended_) {
                ::kill(pid_, SIGTERM);
                for (int i = 0; i < 100 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            ::kill(-pid_, SIGKILL);
            if (!ended_) ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    [[nodiscard]] pid_t pid() const { return pid_; }
    [[nodiscard]] const std::string& output() const { return buffer_; }

    // Waits for an output line containing `word`, draining the output meanwhile; false when the
    // program ended first or the bench is asked to stop.
    bool waitForLine(const std::string& word, int timeoutMs) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < end && !bench::StopRequested()) {
            drain(100);
            if (buffer_.find(word) != std::string::npos) return true;
            if (!ended_ && pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == pid_) ended_ = true;
            if (ended_) {
                drain(0);
                return buffer_.find(word) != std::string::npos;
            }
        }
        return false;
    }
    // Lets the time pass, draining the output so that the program never blocks on it; returns early
    // when the bench is asked to stop.
    void idle(int milliseconds) {
        const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
        while (Clock::now() < end && !bench::StopRequested()) drain(100);
    }

private:
    void drain(int timeoutMs) {
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return;
        char chunk[4096];
        for (ssize_t n; (n = ::read(out_, chunk, sizeof chunk)) > 0;)
            buffer_.append(chunk, static_cast<size_t>(n));
        if (buffer_.size() > 1 << 20) buffer_.erase(0, buffer_.size() - (1 << 16));
    }

    pid_t pid_ = -1;
    bool ended_ = false;  // reaped
    int out_ = -1;
    std::string buffer_;
};

// Clock ticks of user and system time of one process.
long long CpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long utime = 0;
    long long stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) utime = std::atoll(field.c_str());
        if (i == 15) {
            stime = std::atoll(field.c_str());
            break;
        }
    }
    return utime + stime;
}

// The CPU time of one process in nanoseconds, its ended threads included, as the scheduler counts
// it. The clock ticks of /proc/PID/stat only sample which thread ran at each tick, too coarse for
// bursts of a few hundred microseconds; they serve where the process's CPU clock cannot be read.
long long CpuNanoseconds(pid_t pid) {
    clockid_t clock{};
    timespec time{};
    if (::clock_getcpuclockid(pid, &clock) == 0 && ::clock_gettime(clock, &time) == 0)
        return time.tv_sec * 1'000'000'000LL + time.tv_nsec;
    return CpuTicks(pid) * (1'000'000'000LL / ::sysconf(_SC_CLK_TCK));
}

pid_t ParentOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string state;
    pid_t parent = 0;
    fields >> state >> parent;
    return parent;
}

// The CPU time of every process below `root`.
long long DescendantNanoseconds(pid_t root) {
    long long nanoseconds = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = std::atoi(name.c_str());
        for (pid_t up = ParentOf(pid); up > 1; up = ParentOf(up))
            if (up == root) {
                nanoseconds += CpuNanoseconds(pid);
                break;
            }
    }
    return nanoseconds;
}

struct Figure {
    double mainPercent = -1;
    double helpersPercent = -1;
};

// The figures of `child` and, over the same span, of `beside` (when given).
std::pair<Figure, Figure> Measure(Child& child, Child* beside, int seconds) {
    const auto percent = [&](long long before, long long after) {
        return 100.0 * static_cast<double>(after - before) / 1e9 / seconds;
    };
    const long long mainBefore = CpuNanoseconds(child.pid());
    const long long helpersBefore = DescendantNanoseconds(child.pid());
    const long long besideBefore = beside ? CpuNanoseconds(beside->pid()) : 0;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end && !bench::StopRequested()) {
        child.idle(100);
        if (beside) beside->idle(0);
    }
    const long long mainAfter = CpuNanoseconds(child.pid());
    const long long helpersAfter = DescendantNanoseconds(child.pid());
    const long long besideAfter = beside ? CpuNanoseconds(beside->pid()) : 0;
    Figure besideFigure;
    if (beside) besideFigure.mainPercent = percent(besideBefore, besideAfter);
    return {{percent(mainBefore, mainAfter), percent(helpersBefore, helpersAfter)}, besideFigure};
}

// A fresh folder, removed with everything in it.
class FreshFolder {
public:
    FreshFolder() {
        char pattern[] = "/tmp/quorella_idle_XXXXXX";
        if (::mkdtemp(pattern)) path_ = pattern;
    }
    ~FreshFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    FreshFolder(const FreshFolder&) = delete;
    FreshFolder& operator=(const FreshFolder&) = delete;
    [[nodiscard]] const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The relay the outline view asks, on a loopback host of the bench's own (the whole of 127/8 is
// loopback): the workbench's relay port 1992 there and a web host on a port of the relay's choosing,
// so that neither a relay someone runs on the default ports nor the bench's own meets the other.
struct OwnRelay {
    std::optional<Child> process;
    std::string host;
    std::string webHost;  // "http://host:port/"
};

void StartOwnRelay(OwnRelay& relay, const fs::path& folder) {
    for (int attempt = 0; attempt < 20 && !bench::StopRequested(); ++attempt) {
        const uint32_t number = (::getpid() + attempt * 7919u) % 0xFFFFFDu + 2u;
        const std::string host = "127." + std::to_string((number >> 16) & 0xFF) + "." +
                                 std::to_string((number >> 8) & 0xFF) + "." + std::to_string(number & 0xFF);
        const fs::path config = folder / "relay.json";
        std::ofstream(config) << nlohmann::json{{"bindAddress", host}, {"relayPort", 1992}, {"httpPort", 0}};
        relay.process.emplace(std::vector<std::string>{QUORELLA_RELAY, "--config", config.string()},
                              Environment{});
        if (relay.process->waitForLine("WebSocket on", 20'000)) {
            const std::string& out = relay.process->output();
            const size_t http = out.find("HTTP on " + host + ":");
            if (http == std::string::npos) break;
            relay.host = host;
            relay.webHost = "http://" + host + ":" +
                            std::to_string(std::atoi(out.c_str() + http + 9 + host.size())) + "/";
            return;
        }
        relay.process.reset();  // the port was taken on that host: the next one
    }
    relay.process.reset();
    if (!bench::StopRequested()) std::fprintf(stderr, "the relay did not start\n");
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The screen point at the centre of a control of the UI dump.
std::optional<std::pair<int, int>> CentreOf(const fs::path& dump, const std::string& name) {
    const nlohmann::json json = nlohmann::json::parse(ReadFile(dump), nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    std::map<std::string, nlohmann::json> controls;
    for (const auto& control : json["controls"]) controls[control["name"].get<std::string>()] = control;
    if (!controls.count(name)) return std::nullopt;
    const auto& rect = controls[name]["rect"];
    int x = rect[0].get<int>() + rect[2].get<int>() / 2;
    int y = rect[1].get<int>() + rect[3].get<int>() / 2;
    for (std::string parent = controls[name]["parent"]; controls.count(parent);
         parent = controls[parent]["parent"].get<std::string>()) {
        x += controls[parent]["rect"][0].get<int>();
        y += controls[parent]["rect"][1].get<int>();
    }
    return std::pair{x + json["form"]["position"][0].get<int>(), y + json["form"]["position"][1].get<int>()};
}

enum class Scene { Editor, MarqueeStopped, Outline, InputBox };

// The workbench's figure and, when `beside` names a program, that program's, measured over the
// same span: both started together and at rest together.
std::pair<Figure, Figure> RunWorkbench(const OwnRelay& relay, const std::string& factor, Scene scene,
                                       int settleSeconds, int seconds,
                                       const std::vector<std::string>& beside = {}) {
    if (bench::StopRequested()) return {};
    const FreshFolder data;
    const fs::path& folder = data.path();
    bench::WriteRelayHostSetting(folder, relay.host);
    Environment environment = {{"QUORELLA_DATA_DIR", folder.string()},
                               {"QUORELLA_DPI_SCALE", factor},
                               {"QUORELLA_WEB_HOST", relay.webHost}};
    if (scene != Scene::InputBox) {
        environment.emplace_back("QUORELLA_DIALOG_LOG", (folder / "dialogs.jsonl").string());
        environment.emplace_back("QUORELLA_DIALOG_ANSWERS", "1");
        environment.emplace_back("QUORELLA_UI_DUMP", (folder / "dump").string());
    }
    std::pair<Figure, Figure> figures;
    {
        std::optional<Child> companion;
        if (!beside.empty()) {
            companion.emplace(beside, Environment{});
            if (!companion->waitForLine("ready", 60'000)) {
                std::fprintf(stderr, "%s did not start\n", beside[0].c_str());
                return figures;
            }
        }
        // Another build of the workbench (an older one, to compare) when the environment names one.
        const char* other = std::getenv("QUORELLA_IDLE_WORKBENCH");
        Child workbench({other ? other : QUORELLA_WORKBENCH}, environment);
        if (scene == Scene::InputBox) {
            // The disclaimer's box waits for the user from the first activation on.
            workbench.idle(settleSeconds * 1000);
        } else if (!workbench.waitForLine("editor ready", 90'000)) {
            std::fprintf(stderr, "the workbench's editor never became ready\n");
            return figures;
        }
        if (scene == Scene::MarqueeStopped) {
            // A right click on the drifting logo stops the marquee; a dump asked for just before
            // says where the logo is.
            workbench.idle(2000);
            const fs::path dump = folder / "dump.json";
            std::error_code ignored;
            fs::remove(dump, ignored);
            ::kill(workbench.pid(), SIGUSR1);
            // Read until whole: the file is written in place.
            std::optional<std::pair<int, int>> at;
            for (int i = 0; i < 100 && !at && !bench::StopRequested(); ++i) {
                workbench.idle(100);
                if (fs::exists(dump)) at = CentreOf(dump, "BrandBanner.LogoButton");
            }
            if (!at) {
                std::fprintf(stderr, "no logo in the UI dump\n");
                return figures;
            }
            const std::string click = "xdotool mousemove " + std::to_string(at->first) + " " +
                                      std::to_string(at->second) + " click 3 mousemove 1 1";
            if (std::system(click.c_str()) != 0) std::fprintf(stderr, "xdotool failed\n");
        }
        if (scene == Scene::Outline) {
            workbench.idle(2000);
            const auto at = CentreOf(folder / "dump.json", "OutlineButton");
            if (!at) {
                std::fprintf(stderr, "no \"生成大纲\" in the UI dump\n");
                return figures;
            }
            const std::string click = "xdotool mousemove " + std::to_string(at->first) + " " +
                                      std::to_string(at->second) + " click 1 mousemove 1 1";
            if (std::system(click.c_str()) != 0) std::fprintf(stderr, "xdotool failed\n");
        }
        if (scene != Scene::InputBox) workbench.idle(settleSeconds * 1000);
        figures = Measure(workbench, companion ? &*companion : nullptr, seconds);
    }
    return bench::StopRequested() ? std::pair<Figure, Figure>{} : figures;
}

Figure RunBareView(int width, int height, int settleSeconds, int seconds) {
    if (bench::StopRequested()) return {};
    Child view({QUORELLA_BARE_STATIC_VIEW, std::to_string(width), std::to_string(height), "editable"}, {});
    if (!view.waitForLine("ready", 60'000)) return {};
    view.idle(settleSeconds * 1000);
    const Figure figure = Measure(view, nullptr, seconds).first;
    return bench::StopRequested() ? Figure{} : figure;
}

void Print(const char* row, const Figure& figure) {
    if (figure.mainPercent < 0) {
        std::printf("  %-44s  (failed)\n", row);
    } else if (figure.helpersPercent < 0) {
        std::printf("  %-44s %7.2f %%\n", row, figure.mainPercent);
    } else {
        std::printf("  %-44s %7.2f %%  %7.2f %%\n", row, figure.mainPercent, figure.helpersPercent);
    }
    std::fflush(stdout);
}

// The workbench's process against the plain marquee measured beside it.
void PrintRatio(const char* row, const std::pair<Figure, Figure>& figures) {
    const auto& [workbench, plain] = figures;
    if (workbench.mainPercent < 0 || plain.mainPercent <= 0) {
        std::printf("  %-44s  (none)\n", row);
    } else {
        std::printf("  %-44s %7.2f x\n", row, workbench.mainPercent / plain.mainPercent);
    }
    std::fflush(stdout);
}

}  // namespace

int main() {
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "run on an X server: xvfb-run -a -s \"-screen 0 1920x1200x24\" %s\n",
                     "quorella_idle_bench");
        return 2;
    }
    bench::CatchStopSignals();
    ::unsetenv("QT_QPA_PLATFORM");
    const int seconds = SecondsFromEnvironment("QUORELLA_IDLE_SECONDS", 30);
    const int settle = SecondsFromEnvironment("QUORELLA_IDLE_SETTLE_SECONDS", 5);
    {
        const FreshFolder relayFolder;
        OwnRelay relay;
        StartOwnRelay(relay, relayFolder.path());
        if (!relay.process) {
            bench::EndIfStopped();
            return 1;
        }
        std::printf("CPU at rest over %d s, in %% of one core: the process, its browser helpers\n", seconds);
        const auto row = [](const char* name, const Figure& figure) {
            if (!bench::StopRequested()) Print(name, figure);
        };
        // The banner's marquee against plain Qt's, both measured over the same span; first, so that
        // a quick look can stop the bench after these rows.
        const auto running =
            RunWorkbench(relay, "1", Scene::Editor, settle, seconds, {QUORELLA_PLAIN_MARQUEE});
        row("workbench, editor shown, marquee running", running.first);
        row("plain Qt marquee, running, beside it", running.second);
        if (!bench::StopRequested()) PrintRatio("workbench / plain Qt marquee, running", running);
        const auto stopped = RunWorkbench(relay, "1", Scene::MarqueeStopped, settle, seconds,
                                          {QUORELLA_PLAIN_MARQUEE, "stopped"});
        row("workbench, marquee stopped", stopped.first);
        row("plain Qt marquee, stopped, beside it", stopped.second);
        if (!bench::StopRequested()) PrintRatio("workbench / plain Qt marquee, stopped", stopped);
        row("bare QWebEngineView 1320 x 720, static page", RunBareView(1320, 720, settle, seconds));
        row("bare QWebEngineView 1980 x 1080, static page", RunBareView(1980, 1080, settle, seconds));
        row("workbench, editor shown, factor 1.5",
            RunWorkbench(relay, "1.5", Scene::Editor, settle, seconds).first);
        row("workbench, outline shown, factor 1",
            RunWorkbench(relay, "1", Scene::Outline, settle + 5, seconds).first);
        row("workbench, outline shown, factor 1.5",
            RunWorkbench(relay, "1.5", Scene::Outline, settle + 5, seconds).first);
        row("workbench, input box open, factor 1",
            RunWorkbench(relay, "1", Scene::InputBox, settle + 10, seconds).first);
        row("workbench, input box open, factor 1.5",
            RunWorkbench(relay, "1.5", Scene::InputBox, settle + 10, seconds).first);
    }
    bench::EndIfStopped();
    return 0;
}
