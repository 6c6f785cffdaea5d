#pragma once
#include <cstdint>

// Keeps the windows responsive during a long loop without pumping on every step, which on short
// steps would cost more than the work: the first step pumps, later ones only once `intervalMs`
// has passed on the clock since the last pump. For steps far shorter than a millisecond the clock
// is read only every `stepsPerClockRead` steps.
class PacedMessagePump {
public:
    explicit PacedMessagePump(int64_t intervalMs = 10, int stepsPerClockRead = 1)
        : intervalMs_(intervalMs), stepsPerClockRead_(stepsPerClockRead) {}

    void step();
    // The next step pumps at once.
    void restart() { lastPumpMs_ = -1; }

private:
    int64_t intervalMs_;
    int stepsPerClockRead_;
    int64_t lastPumpMs_ = -1;
    int steps_ = 0;
};
