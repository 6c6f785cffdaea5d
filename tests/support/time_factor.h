#pragma once
// Every deadline a test waits with is the time its event takes at most on a quiet machine. On a
// busy one (two suites at once, a loaded build machine) the environment raises them all at once:
// QUORELLA_TEST_TIME_FACTOR, a number from 1 to 100 (default 1), multiplies each deadline. It never
// shortens one, and it leaves alone durations a test lets pass on purpose.
#include <cstdint>
#include <cstdlib>

namespace test_support {

inline double TestTimeFactor() {
    static const double factor = [] {
        const char* text = std::getenv("QUORELLA_TEST_TIME_FACTOR");
        if (text == nullptr) return 1.0;
        char* end = nullptr;
        const double value = std::strtod(text, &end);
        return end != text && value >= 1.0 && value <= 100.0 ? value : 1.0;
    }();
    return factor;
}

// A deadline of `milliseconds` on a quiet machine, as this machine's deadline.
inline int64_t ScaledMs(int64_t milliseconds) {
    return static_cast<int64_t>(static_cast<double>(milliseconds) * TestTimeFactor());
}

}  // namespace test_support
