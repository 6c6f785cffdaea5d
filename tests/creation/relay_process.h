/*
 * Runs the relay executable as a child process for tests. TestFolder gives a temporary directory
 * that is deleted on destruction. RelayProcess writes the JSON configuration into that folder,
 * forks and execs the relay with --config and --record, and learns the WebSocket and HTTP ports
 * from the first line the relay prints. frames() later reads the JSON-lines record file back as
 * RecordedFrame values. stop() or the destructor sends SIGTERM and reaps the child. The
 * configuration helpers use port 0 so the relay chooses free ports.
 */
#pragma once
// The relay service as a process of its own, on free loopback ports, recording every frame.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <string>
#include <vector>

class TestFolder {
public:
    TestFolder() {
        std::random_device random;
        // A random suffix keeps the folders of different instances apart.
        path_ =
            std::filesystem::temp_directory_path() / ("quorella-creation-test-" + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~TestFolder() {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path_, ignored);
    }
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

struct RecordedFrame {
    int64_t timeMs = 0;  // Unix milliseconds of receipt
    size_t size = 0;
    int64_t id = 0;
    // -1 is kept when a record line carries no command, matching the default that frames() passes
    // to json.value.
    int32_t command = -1;
    int64_t clientId = 0;
    nlohmann::json fields;
};

// quorella-relay --config <json> --record <file>, ports 0 unless the configuration names them.
class RelayProcess {
public:
    RelayProcess(const TestFolder& folder, const std::string& configJson, const std::string& name = "relay")
        : recordPath_(folder.file(name + "-frames.jsonl")) {
        const std::string configPath = folder.file(name + ".json");
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete before the child starts.
        std::ofstream(configPath) << configJson;
        int output[2];
        // If pipe fails, pid_ stays -1 and both ports stay 0, so running() reports false.
        if (pipe(output) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // In the child, stdout goes into the pipe; if exec fails, _exit(127) ends the child
            // without running the test process's destructors or atexit handlers.
            dup2(output[1], 1);
            close(output[0]);
            execl(QUORELLA_RELAY_EXE, QUORELLA_RELAY_EXE, "--config", configPath.c_str(), "--record",
                  recordPath_.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Closing the parent's copy of the write end lets read return end-of-file if the relay
        // exits without printing a line.
        close(output[1]);
        std::string line;
        char c = 0;
        while (read(output[0], &c, 1) == 1 && c != '\n') line.push_back(c);
        // The read end stays open until destruction, so the relay's later writes to stdout still
        // have a reader.
        output_ = output[0];
        std::smatch match;
        if (std::regex_search(line, match, std::regex(R"(WebSocket on [^:]+:(\d+), HTTP on [^:]+:(\d+))"))) {
            relayPort_ = std::stoi(match[1]);
            httpPort_ = std::stoi(match[2]);
        }
    }
    ~RelayProcess() {
        stop();
        if (output_ >= 0) close(output_);
    }

    // SIGTERM and wait: the relay is gone afterwards.
    void stop() {
        // Covers a failed fork and a second call: pid_ is reset to -1 once the child has been
        // reaped.
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    // A live pid alone is not enough; the port line must also have been parsed.
    [[nodiscard]] bool running() const { return relayPort_ > 0 && pid_ > 0; }
    [[nodiscard]] int relayPort() const { return relayPort_; }
    [[nodiscard]] int httpPort() const { return httpPort_; }
    [[nodiscard]] std::string infoFileAddress() const {
        return "http://127.0.0.1:" + std::to_string(httpPort_) + "/qxr.txt";
    }

    // The whole record file is read again on every call, so each result includes frames recorded
    // since the last call.
    [[nodiscard]] std::vector<RecordedFrame> frames() const {
        std::vector<RecordedFrame> frames;
        std::ifstream in(recordPath_);
        std::string line;
        while (std::getline(in, line)) {
            const auto json = nlohmann::json::parse(line, nullptr, false);
            if (json.is_discarded()) continue;  // a line still being written
            RecordedFrame frame;
            // Fields missing from a line keep the defaults passed to json.value: 0, or -1 for
            // command.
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
    // "2026-12-12T23:22:00.123Z"
    static int64_t ParseTime(const std::string& text) {
        std::tm parts{};
        int millis = 0;
        // All seven numbers must parse, or the time is 0. std::tm counts years from 1900 and
        // months from 0, and timegm reads the fields as UTC before the milliseconds are added.
        if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d.%dZ", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
                        &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &millis) != 7)
            return 0;
        parts.tm_year -= 1900;
        parts.tm_mon -= 1;
        return static_cast<int64_t>(timegm(&parts)) * 1000 + millis;
    }

    std::string recordPath_;
    pid_t pid_ = -1;
    int output_ = -1;
    int relayPort_ = 0;
    int httpPort_ = 0;
};

// A configuration on free ports; `extra` adds fields ("\"denyList\": [...]" and the like).
inline std::string RelayConfigJson(const std::string& extra = {}) {
    // For example, RelayConfigJson("\"x\": 1") gives {"relayPort": 0, "httpPort": 0, "x": 1}; with
    // no extra, the closing brace follows the ports directly.
    return R"({"relayPort": 0, "httpPort": 0)" + (extra.empty() ? std::string() : ", " + extra) + "}";
}

// Model 0 answers from the script.
inline std::string ScriptConfigJson(const std::string& scriptJson, const std::string& extra = {}) {
    // Adds a group named "scripted" of kind "script", puts model index 0 in it and attaches the
    // script array, with any extra fields after the script.
    return RelayConfigJson(
        R"("groups": {"scripted": {"kind": "script"}}, "models": [{"index": 0, "group": "scripted"}], "script": )" +
        scriptJson + (extra.empty() ? std::string() : ", " + extra));
}
