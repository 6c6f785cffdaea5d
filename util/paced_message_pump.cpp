/*
 * Decides on each step whether to read the clock and pump pending messages; a negative last-pump
 * time forces an immediate pump.
 */
#include "util/paced_message_pump.h"

#include "util/system_hooks.h"

void PacedMessagePump::step() {
    if (lastPumpMs_ >= 0 && ++steps_ < stepsPerClockRead_) return;
    steps_ = 0;
    const int64_t nowMs = GetTickCountMs();
    if (lastPumpMs_ >= 0 && nowMs - lastPumpMs_ < intervalMs_) return;
    lastPumpMs_ = nowMs;
    ProcessPendingMessages();
}
