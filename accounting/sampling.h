// Figures of the per-second step shared by monitor and analysis mode.
#pragma once
#include <cstdint>

// Utilisation of the line in tenths of a per cent: (frames × 12 + bytes) /
// 1240, truncated. On a link other than 10 Mbit/s (the host's link speed) the
// divisor is 1240 × link / 10 Mbit/s. The sum is worked out in 64 bits, so a
// second of more than 4 GiB on a fast link is not taken modulo 2^32; the
// result is a whole 32-bit value that stops at 2^32 - 1.
uint32_t Utilisation(uint32_t frames, uint64_t bytes);

// (current − previous) modulo 2^32: the growth of a driver counter that may
// have wrapped.
uint32_t CounterDelta(uint32_t current, uint32_t previous);
