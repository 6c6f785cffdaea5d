/*
 * Starts a relay executable as a child process with a config that asks for port 0 for both relay
 * and HTTP, and learns the HTTP port from the child's first output line. The destructor sends
 * SIGTERM and reaps the child, and copying is deleted so one object owns the pid.
 */
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace banner_test {

// quorella-relay on ports of its own choosing, optionally serving a web root; its first output line
// names the ports.
class RelayProcess {
public:
    RelayProcess(const std::filesystem::path& folder, const std::filesystem::path& webRoot) {
        const std::filesystem::path config = folder / "relay.json";
        std::ofstream(config) << (webRoot.empty() ? std::string(R"({"relayPort": 0, "httpPort": 0})")
                                                  : R"({"relayPort": 0, "httpPort": 0, "webRoot": ")" +
                                                        webRoot.string() + R"("})");
        int output[2];
        if (pipe(output) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // The child's stdout becomes the pipe, so its first line reaches the parent.
            dup2(output[1], 1);
            close(output[0]);
            execl(QUORELLA_RELAY_EXE, QUORELLA_RELAY_EXE, "--config", config.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(output[1]);
        std::string line;
        char c = 0;
        while (read(output[0], &c, 1) == 1 && c != '\n') line.push_back(c);
        close(output[0]);
        std::smatch match;
        if (std::regex_search(line, match, std::regex(R"(HTTP on [^:]+:(\d+))")))
            httpPort_ = std::stoi(match[1]);
    }
    ~RelayProcess() {
        // A failed pipe or fork leaves pid_ at -1, so nothing is killed.
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    RelayProcess(const RelayProcess&) = delete;
    RelayProcess& operator=(const RelayProcess&) = delete;

    [[nodiscard]] int httpPort() const { return httpPort_; }

private:
    pid_t pid_ = -1;
    int httpPort_ = 0;
};

}  // namespace banner_test
