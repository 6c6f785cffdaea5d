#include "util/process_clock.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// The start time in clock ticks since boot: field 22 of /proc/self/stat, counted after the
// command name, which may itself hold blanks and parentheses.
int64_t StartTicks() {
    FILE* file = std::fopen("/proc/self/stat", "rb");
    if (!file) return -1;
    char buffer[1024];
    const size_t size = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    buffer[size] = '\0';
    const char* p = std::strrchr(buffer, ')');
    if (!p) return -1;
    // The blank before field n, counted from the one before field 3 (the state) after ")".
    for (int field = 3; field <= 22; ++field) {
        p = std::strchr(p + 1, ' ');
        if (!p) return -1;
    }
    return std::strtoll(p + 1, nullptr, 10);
}

}  // namespace

int64_t MsSinceProcessStart() {
    static const int64_t startMs = [] {
        const int64_t ticks = StartTicks();
        const long perSecond = sysconf(_SC_CLK_TCK);
        return ticks < 0 || perSecond <= 0 ? int64_t{-1} : ticks * 1000 / perSecond;
    }();
    if (startMs < 0) return -1;
    timespec now{};
    // The kernel counts the start time on the clock that includes suspended time.
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
    const int64_t nowMs = static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    return nowMs - startMs;
}
