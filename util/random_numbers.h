#pragma once
#include <cstdint>

#include "util/crt_random.h"

// Random numbers over the C runtime generator (one state per thread, see crt_random.h).

// Seeds the calling thread's generator from the tick count when no thread has seeded yet.
void SeedRandomOnce();
// Two draws combined into a non-negative 31-bit number: (first << 16) | second.
[[nodiscard]] int32_t DrawRandom31();
// low + DrawRandom31() % (high - low + 1), seeding once per process first.
[[nodiscard]] int32_t RandomInRange(int32_t low, int32_t high);

// A random integer from 0 to n inclusive (n to 0 for a negative n); not uniform for large ranges.
[[nodiscard]] int32_t RandomUpTo(int32_t n);
// Seeds the calling thread's generator from the clock and the thread id; sets RandomSeededFlag.
void SeedRandomForThread();
// The current Unix time in milliseconds times 100,000 plus a number from 10,000 to 50,000.
// Never the same id twice in one process: a millisecond whose numbers are used up moves on to the next.
[[nodiscard]] int64_t MakeTimeBasedId();
