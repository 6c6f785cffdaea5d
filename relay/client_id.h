#pragma once
#include <cstdint>

// The id the relay knows this installation by: a non-zero 63-bit value that stays the same for
// one machine and data folder, and is never stored anywhere.
[[nodiscard]] int64_t InstallationClientId();
