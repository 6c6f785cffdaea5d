#pragma once
#include <atomic>
#include <cstdint>

// The C runtime's random generator as the program was built against it: one state per thread,
// state = state * 214013 + 2531011, the draw is bits 16 to 30 (0 .. 32767).
void CrtSeed(uint32_t seed);
[[nodiscard]] int CrtRand();

// One flag for the whole process, set to 1 by the first seeding.
extern std::atomic<int32_t> RandomSeededFlag;
