#pragma once
// A loaded machine for as long as the object lives: one busy process per core, as `stress -c`
// makes, so that what a test does meanwhile runs late. The processes end by themselves after
// `limitSeconds` should the test die before it ends them.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

class CpuLoad {
public:
    explicit CpuLoad(int limitSeconds = 300) {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < cores; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
                volatile unsigned long spin = 0;
                while (std::chrono::steady_clock::now() < end)
                    for (int k = 0; k < 1'000'000; ++k) spin = spin + 1;
                ::_exit(0);
            }
            if (pid > 0) workers_.push_back(pid);
        }
    }
    CpuLoad(const CpuLoad&) = delete;
    CpuLoad& operator=(const CpuLoad&) = delete;
    ~CpuLoad() {
        for (const pid_t pid : workers_) ::kill(pid, SIGKILL);
        for (const pid_t pid : workers_) ::waitpid(pid, nullptr, 0);
    }

private:
    std::vector<pid_t> workers_;
};
