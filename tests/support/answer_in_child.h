#pragma once
// Work that may hang (a read that waits on a pipe) run in a forked child with a deadline, so that a
// fault fails its test instead of holding it.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "support/time_factor.h"

namespace test_support {

// What `work` returned in a forked child; "hung" when the child did not end within `quietMs` (scaled
// by the time factor), after which it is killed.
inline std::string AnswerInChild(const std::function<std::string()>& work, int64_t quietMs = 10'000) {
    int ends[2];
    if (::pipe(ends) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return "no child";
    }
    if (child == 0) {
        ::close(ends[0]);
        const std::string answer = work();
        (void)!::write(ends[1], answer.data(), answer.size());
        ::_exit(0);
    }
    ::close(ends[1]);
    std::string answer;
    bool ended = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ScaledMs(quietMs));
    while (!ended && std::chrono::steady_clock::now() < until) {
        pollfd p{ends[0], POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        char chunk[512];
        const ssize_t n = ::read(ends[0], chunk, sizeof chunk);
        if (n > 0) answer.append(chunk, static_cast<size_t>(n));
        ended = n <= 0;
    }
    ::close(ends[0]);
    if (!ended) {
        ::kill(child, SIGKILL);
        answer = "hung";
    }
    ::waitpid(child, nullptr, 0);
    return answer;
}

}  // namespace test_support
