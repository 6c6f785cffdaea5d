/*
 * Runs the relay executable as a child process whose standard output is piped back to the parent,
 * waits for the line giving both ports, and then reads the child's memory figures from /proc. The
 * constructor does all the starting, and started() is true only when that port line was seen
 * within 10 s. The destructor asks the child to end with SIGTERM and kills it after about 5 s.
 * Copying is deleted so that one object alone waits for and reaps its child.
 */
#pragma once
// The relay executable in a child process, so that its memory can be read on its own.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <string>

class RelayProcess {
public:
    // Starts quorella-relay with the configuration text (and a recording file when given) and
    // waits up to 10 s for it to say its ports.
    explicit RelayProcess(const std::string& configPath, const std::string& recordPath = {}) {
        int output[2];
        if (pipe(output) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // The relay's standard output becomes the pipe, so the port line it prints reaches the
            // parent.
            dup2(output[1], 1);
            close(output[0]);
            if (recordPath.empty()) {
                execl(QUORELLA_RELAY_EXE, QUORELLA_RELAY_EXE, "--config", configPath.c_str(),
                      static_cast<char*>(nullptr));
            } else {
                execl(QUORELLA_RELAY_EXE, QUORELLA_RELAY_EXE, "--config", configPath.c_str(), "--record",
                      recordPath.c_str(), static_cast<char*>(nullptr));
            }
            // Reached only when execl fails; _exit keeps the child from running the parent's code
            // that follows.
            _exit(127);
        }
        close(output[1]);
        std::string text;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        static const std::regex ports(R"(WebSocket on [^ ]+:(\d+), HTTP on [^ ]+:(\d+))");
        std::smatch match;
        // Each poll waits at most 100 ms, so the deadline is checked even while the child prints
        // nothing. Matching runs over all text read so far, so a line split across reads still
        // matches.
        while (std::chrono::steady_clock::now() < end && !std::regex_search(text, match, ports)) {
            pollfd ready{output[0], POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0) continue;
            char chunk[256];
            const ssize_t got = read(output[0], chunk, sizeof chunk);
            if (got <= 0) break;
            text.append(chunk, static_cast<size_t>(got));
        }
        close(output[0]);
        if (std::regex_search(text, match, ports)) {
            relayPort_ = static_cast<uint16_t>(std::stoi(match[1]));
            httpPort_ = static_cast<uint16_t>(std::stoi(match[2]));
        }
    }

    ~RelayProcess() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        // Up to 500 checks 10 ms apart, about 5 s, before SIGKILL.
        for (int i = 0; i < 500; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            usleep(10000);
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    RelayProcess(const RelayProcess&) = delete;
    RelayProcess& operator=(const RelayProcess&) = delete;

    [[nodiscard]] bool started() const { return relayPort_ != 0; }
    [[nodiscard]] uint16_t relayPort() const { return relayPort_; }
    [[nodiscard]] uint16_t httpPort() const { return httpPort_; }
    [[nodiscard]] bool alive() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

    // Resident and peak resident memory in MiB, from /proc.
    [[nodiscard]] double residentMiB() const { return statusMiB("VmRSS:"); }
    [[nodiscard]] double peakMiB() const { return statusMiB("VmHWM:"); }

private:
    [[nodiscard]] double statusMiB(const std::string& key) const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            // A line such as "VmRSS:   20480 kB" gives 20480 / 1024 = 20 MiB, because stod skips
            // the spaces and stops at " kB". A missing key or an unreadable file gives 0.
            if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) / 1024.0;
        }
        return 0;
    }

    pid_t pid_ = -1;
    uint16_t relayPort_ = 0;
    uint16_t httpPort_ = 0;
};
