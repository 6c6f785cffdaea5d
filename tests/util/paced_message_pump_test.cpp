#include "util/paced_message_pump.h"

#include <gtest/gtest.h>

#include "util/system_hooks.h"

namespace {

struct Case {
    const char* name;
    int64_t msPerClockRead;
    int stepsPerClockRead;
    int steps;
    int expectedPumps;
};

}  // namespace

// The first step pumps; later ones once the interval has passed on the clock, which short steps
// read only every so often. A restart makes the next step pump at once.
TEST(PacedMessagePump, PumpsByTheClock) {
    const Case cases[] = {
        {"still clock: the first step only", 0, 1, 100, 1},
        {"1 ms a step: every 10 steps", 1, 1, 100, 10},
        {"interval reached exactly", 10, 1, 5, 5},
        {"clock read every 4 steps, 5 ms a read", 5, 4, 40, 5},
    };
    for (const Case& c : cases) {
        int64_t nowMs = 0;
        int pumps = 0;
        hooks::SetTickCount([&] { return nowMs += c.msPerClockRead; });
        hooks::SetPumpMessages([&] { ++pumps; });
        PacedMessagePump pump(10, c.stepsPerClockRead);
        for (int i = 0; i < c.steps; ++i) pump.step();
        EXPECT_EQ(pumps, c.expectedPumps) << c.name;

        pumps = 0;
        pump.restart();
        pump.step();
        EXPECT_EQ(pumps, 1) << c.name;
    }
    hooks::ResetAll();
}
