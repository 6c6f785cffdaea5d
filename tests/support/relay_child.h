#pragma once
// quorella-relay as a child process of the test, for tests that need the real service (its relay
// port, its web host, the frames it received, its memory). The test target defines
// QUORELLA_RELAY_EXE as the built relay's path.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "time_factor.h"

#ifndef QUORELLA_RELAY_EXE
#error "The test target defines QUORELLA_RELAY_EXE as the path of the built quorella-relay"
#endif

namespace test_support {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TestFolder {
public:
    TestFolder() {
        std::random_device random;
        path_ =
            std::filesystem::temp_directory_path() / ("quorella-creation-test-" + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~TestFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// One line of the relay's recording.
struct RecordedFrame {
    int64_t timeMs = 0;  // Unix milliseconds of receipt
    size_t size = 0;
    int64_t id = 0;
    int32_t command = -1;
    int64_t clientId = 0;
    nlohmann::json fields;
};

// Writes `folder`/relay.json: ports of the relay's own choosing and, when given, the web root its
// web host serves. Returns the file's path.
inline std::filesystem::path WriteRelayConfig(const std::filesystem::path& folder,
                                              const std::filesystem::path& webRoot = {}) {
    nlohmann::json config{{"relayPort", 0}, {"httpPort", 0}};
    if (!webRoot.empty()) config["webRoot"] = webRoot.string();
    const std::filesystem::path path = folder / "relay.json";
    std::ofstream(path) << config.dump();
    return path;
}

// A configuration on free ports; `extra` adds fields ("\"denyList\": [...]" and the like).
inline std::string RelayConfigJson(const std::string& extra = {}) {
    return R"({"relayPort": 0, "httpPort": 0)" + (extra.empty() ? std::string() : ", " + extra) + "}";
}

// Model 0 answers from the script.
inline std::string ScriptConfigJson(const std::string& scriptJson, const std::string& extra = {}) {
    return RelayConfigJson(
        R"("groups": {"scripted": {"kind": "script"}}, "models": [{"index": 0, "group": "scripted"}], "script": )" +
        scriptJson + (extra.empty() ? std::string() : ", " + extra));
}

// The relay started with a configuration file (and a recording of every frame when recordPath is
// given). Its first output line names its ports; the constructor waits for it (10 s, scaled), and
// a relay that does not say them leaves both ports 0. SIGTERM and a wait end it.
// It runs in `workFolder`, where it keeps its pictures by default; without one in a fresh folder
// that goes with it, so that no test's relay serves another's pictures.
class RelayChild {
public:
    explicit RelayChild(const std::filesystem::path& configPath, const std::filesystem::path& recordPath = {},
                        const std::filesystem::path& workFolder = {})
        : recordPath_(recordPath), workFolder_(workFolder) {
        start(configPath);
    }
    // Writes `configJson` to `folder`/<name>.json and records every frame in
    // `folder`/<name>-frames.jsonl.
    RelayChild(const TestFolder& folder, const std::string& configJson, const std::string& name = "relay")
        : recordPath_(folder.file(name + "-frames.jsonl")) {
        const std::string configPath = folder.file(name + ".json");
        std::ofstream(configPath) << configJson;
        start(configPath);
    }
    ~RelayChild() { stop(); }
    RelayChild(const RelayChild&) = delete;
    RelayChild& operator=(const RelayChild&) = delete;

    // The relay is gone afterwards: SIGTERM, and SIGKILL when it has not ended long after.
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGCONT);
        ::kill(pid_, SIGTERM);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ScaledMs(10'000));
        while (waitpid(pid_, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                ::kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                break;
            }
            usleep(2'000);
        }
        pid_ = -1;
    }

    // The relay ends at once, as when it is killed: no close frame, the system closes its sockets.
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    // A relay that stops answering (its sockets stay open, nothing is read or sent) and goes on.
    void pause() {
        if (pid_ > 0) ::kill(pid_, SIGSTOP);
    }
    void resume() {
        if (pid_ > 0) ::kill(pid_, SIGCONT);
    }

    [[nodiscard]] bool running() const { return relayPort_ > 0 && pid_ > 0; }
    // Still a live process (not ended, not crashed).
    [[nodiscard]] bool alive() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
    [[nodiscard]] int relayPort() const { return relayPort_; }
    [[nodiscard]] int httpPort() const { return httpPort_; }
    [[nodiscard]] std::string infoFileAddress() const {
        return "http://127.0.0.1:" + std::to_string(httpPort_) + "/qxr.txt";
    }

    // Resident and peak resident memory in MiB, from /proc.
    [[nodiscard]] double residentMiB() const { return statusMiB("VmRSS:"); }
    [[nodiscard]] double peakMiB() const { return statusMiB("VmHWM:"); }

    // The frames recorded so far (none without a recording).
    [[nodiscard]] std::vector<RecordedFrame> frames() const {
        std::vector<RecordedFrame> frames;
        if (recordPath_.empty()) return frames;
        std::ifstream in(recordPath_);
        std::string line;
        while (std::getline(in, line)) {
            const auto json = nlohmann::json::parse(line, nullptr, false);
            if (json.is_discarded()) continue;  // a line still being written
            RecordedFrame frame;
            frame.timeMs = ParseTime(json.value("time", ""));
            frame.size = json.value("size", size_t{0});
            frame.id = json.value("id", int64_t{0});
            frame.command = json.value("command", -1);
            frame.clientId = json.value("clientId", int64_t{0});
            if (json.contains("fields")) frame.fields = json["fields"];
            frames.push_back(frame);
        }
        return frames;
    }
    [[nodiscard]] std::vector<RecordedFrame> framesWithCommand(int32_t command) const {
        std::vector<RecordedFrame> matching;
        for (const auto& frame : frames())
            if (frame.command == command) matching.push_back(frame);
        return matching;
    }

private:
    void start(const std::filesystem::path& relativeConfigPath) {
        if (workFolder_.empty()) {
            ownFolder_ = std::make_unique<TestFolder>();
            workFolder_ = ownFolder_->path();
        }
        // The child works in another folder: the paths it is given must not depend on ours.
        const std::filesystem::path configPath = std::filesystem::absolute(relativeConfigPath);
        if (!recordPath_.empty()) recordPath_ = std::filesystem::absolute(recordPath_);
        int output[2];
        if (pipe(output) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(output[1], 1);
            close(output[0]);
            if (chdir(workFolder_.c_str()) != 0) _exit(127);
            if (recordPath_.empty())
                execl(QUORELLA_RELAY_EXE, QUORELLA_RELAY_EXE, "--config", configPath.c_str(),
                      static_cast<char*>(nullptr));
            else
                execl(QUORELLA_RELAY_EXE, QUORELLA_RELAY_EXE, "--config", configPath.c_str(), "--record",
                      recordPath_.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(output[1]);
        // The relay ignores SIGPIPE and says nothing more until it stops: the pipe may close.
        const std::string line = readFirstLine(output[0]);
        close(output[0]);
        static const std::regex ports(R"(WebSocket on [^ ]+:(\d+), HTTP on [^ ]+:(\d+))");
        std::smatch match;
        if (std::regex_search(line, match, ports)) {
            relayPort_ = std::stoi(match[1]);
            httpPort_ = std::stoi(match[2]);
        }
    }

    static std::string readFirstLine(int fd) {
        std::string line;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ScaledMs(10'000));
        char c = 0;
        while (std::chrono::steady_clock::now() < end) {
            pollfd ready{fd, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0) continue;
            if (read(fd, &c, 1) != 1 || c == '\n') break;
            line.push_back(c);
        }
        return line;
    }

    [[nodiscard]] double statusMiB(const std::string& key) const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) / 1024.0;
        }
        return 0;
    }

    // "2026-12-12T23:22:00.123Z"
    static int64_t ParseTime(const std::string& text) {
        std::tm parts{};
        int millis = 0;
        if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d.%dZ", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
                        &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &millis) != 7)
            return 0;
        parts.tm_year -= 1900;
        parts.tm_mon -= 1;
        return static_cast<int64_t>(timegm(&parts)) * 1000 + millis;
    }

    std::filesystem::path recordPath_;
    std::filesystem::path workFolder_;
    std::unique_ptr<TestFolder> ownFolder_;
    pid_t pid_ = -1;
    int relayPort_ = 0;
    int httpPort_ = 0;
};

}  // namespace test_support
