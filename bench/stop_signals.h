#pragma once
// A benchmark that starts programs ends them, also when it is stopped: SIGINT (Ctrl+C), SIGTERM and
// SIGHUP (a closed terminal) only ask it to stop, so that its waits return, its children are ended
// and its temporary folders removed on the way out; a child started with EndWithBenchmark() gets
// SIGTERM from the system when the benchmark ends in any other way, even killed.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

namespace bench {

inline volatile std::sig_atomic_t stopSignal = 0;

inline void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = [](int signalNumber) { stopSignal = signalNumber; };
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a wait in poll() or sleep returns at once
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signalNumber, &action, nullptr);
}

[[nodiscard]] inline bool StopRequested() {
    return stopSignal != 0;
}

// Once what the benchmark started has ended: the end the signal would have given it.
inline void EndIfStopped() {
    if (!stopSignal) return;
    const int signalNumber = stopSignal;
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

// In a child between fork and exec: SIGTERM when the benchmark's thread that started it ends. A
// benchmark already gone before this call ends the child at once.
inline void EndWithBenchmark(pid_t benchmark) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != benchmark) ::_exit(1);
}

}  // namespace bench
