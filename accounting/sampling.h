// Figures of the per-second step shared by monitor and analysis mode.
#pragma once
#include <cstdint>

// Utilisation of the line in tenths of a per cent: (frames × 12 + bytes) /
// 1240 in unsigned 32-bit arithmetic, returned as a signed 16-bit value that
// stops at 32767 (3276.7 %). On a link other than 10 Mbit/s (the host's
// link speed) the divisor is 1240 × link / 10 Mbit/s.
int16_t Utilisation(uint32_t frames, uint32_t bytes);

// (current − previous) modulo 2^32: the growth of a driver counter that may
// have wrapped.
uint32_t CounterDelta(uint32_t current, uint32_t previous);
