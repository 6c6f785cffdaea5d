#pragma once
// quorella-relay as a child process of the test, for tests that need the real service (its relay
// port, its web host). The test target defines QUORELLA_RELAY_EXE as the built relay's path.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#ifndef QUORELLA_RELAY_EXE
#error "The test target defines QUORELLA_RELAY_EXE as the path of the built quorella-relay"
#endif

namespace test_support {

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

// The relay started with a configuration file (and a recording of every frame when recordPath is
// given). Its first output line names its ports; the constructor waits up to 10 s for it, and a
// relay that does not say them leaves both ports 0. SIGTERM and a wait end it.
class RelayChild {
public:
    explicit RelayChild(const std::filesystem::path& configPath,
                        const std::filesystem::path& recordPath = {}) {
        int output[2];
        if (pipe(output) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(output[1], 1);
            close(output[0]);
            if (recordPath.empty())
                execl(QUORELLA_RELAY_EXE, QUORELLA_RELAY_EXE, "--config", configPath.c_str(),
                      static_cast<char*>(nullptr));
            else
                execl(QUORELLA_RELAY_EXE, QUORELLA_RELAY_EXE, "--config", configPath.c_str(), "--record",
                      recordPath.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(output[1]);
        const std::string line = readFirstLine(output[0]);
        close(output[0]);
        static const std::regex ports(R"(WebSocket on [^ ]+:(\d+), HTTP on [^ ]+:(\d+))");
        std::smatch match;
        if (std::regex_search(line, match, ports)) {
            relayPort_ = std::stoi(match[1]);
            httpPort_ = std::stoi(match[2]);
        }
    }
    ~RelayChild() { stop(); }
    RelayChild(const RelayChild&) = delete;
    RelayChild& operator=(const RelayChild&) = delete;

    // The relay is gone afterwards.
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGCONT);
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    // A relay that stops answering (its sockets stay open, nothing is read or sent) and goes on.
    void pause() {
        if (pid_ > 0) kill(pid_, SIGSTOP);
    }
    void resume() {
        if (pid_ > 0) kill(pid_, SIGCONT);
    }

    [[nodiscard]] bool running() const { return relayPort_ > 0 && pid_ > 0; }
    [[nodiscard]] int relayPort() const { return relayPort_; }
    [[nodiscard]] int httpPort() const { return httpPort_; }

private:
    static std::string readFirstLine(int fd) {
        std::string line;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        char c = 0;
        while (std::chrono::steady_clock::now() < end) {
            pollfd ready{fd, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0) continue;
            if (read(fd, &c, 1) != 1 || c == '\n') break;
            line.push_back(c);
        }
        return line;
    }

    pid_t pid_ = -1;
    int relayPort_ = 0;
    int httpPort_ = 0;
};

}  // namespace test_support
