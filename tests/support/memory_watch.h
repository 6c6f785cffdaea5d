#pragma once
// The test process's resident memory (VmRSS of /proc/self/status), and a watch that samples it on a
// thread of its own while a step runs, keeping the peak. A process that grows past the watch's hard
// limit is ended at once, so that a fault that eats memory fails the test instead of the machine.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace test_support {

inline int64_t ResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    }
    return 0;
}

class MemoryWatch {
public:
    explicit MemoryWatch(int64_t hardLimitBytes) : hardLimit_(hardLimitBytes), baseline_(ResidentBytes()) {
        peak_ = baseline_;
        thread_ = std::thread([this] {
            while (!stop_.load()) {
                const int64_t now = ResidentBytes();
                if (now > peak_.load()) peak_ = now;
                if (now > hardLimit_) {
                    std::fprintf(stderr, "MemoryWatch: %lld MB resident, over the limit of %lld MB\n",
                                 static_cast<long long>(now >> 20), static_cast<long long>(hardLimit_ >> 20));
                    std::fflush(stderr);
                    _exit(3);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~MemoryWatch() {
        stop_ = true;
        thread_.join();
    }
    MemoryWatch(const MemoryWatch&) = delete;
    MemoryWatch& operator=(const MemoryWatch&) = delete;

    [[nodiscard]] int64_t baseline() const { return baseline_; }
    [[nodiscard]] int64_t peak() const { return peak_.load(); }
    // The most the process grew above where the watch began.
    [[nodiscard]] int64_t growth() const { return peak_.load() - baseline_; }

private:
    int64_t hardLimit_;
    int64_t baseline_;
    std::atomic<int64_t> peak_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace test_support
