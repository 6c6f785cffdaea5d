/*
 * Each thread's generator starts from state 1 until CrtSeed is called on that thread.
 */
#include "util/crt_random.h"

std::atomic<int32_t> RandomSeededFlag{0};

namespace {
thread_local uint32_t t_state = 1;
}

void CrtSeed(uint32_t seed) {
    t_state = seed;
}

int CrtRand() {
    t_state = t_state * 214013u + 2531011u;
    return static_cast<int>((t_state >> 16) & 0x7FFF);
}
