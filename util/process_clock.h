#pragma once
#include <cstdint>

// Milliseconds since this process was started (its exec), as the kernel records it: read from
// /proc/self/stat in clock ticks, so a figure may be up to one tick (10 ms) late. -1 when unknown.
[[nodiscard]] int64_t MsSinceProcessStart();
