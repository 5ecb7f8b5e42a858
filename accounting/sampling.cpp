// Utilisation and counter differences.
#include "accounting/sampling.h"

int16_t Utilisation(uint32_t frames, uint32_t bytes) {
  // frames × 12 stands for each frame's preamble and gap; the divisor is 1240.
  uint32_t units = (frames * 12u + bytes) / 1240u;
  // A line busier than the 16-bit figure can tell (above 3276.7 %, as a
  // fast link or offloaded frames give) reads as its top, never negative.
  return static_cast<int16_t>(units > 0x7FFFu ? 0x7FFFu : units);
}

uint32_t CounterDelta(uint32_t current, uint32_t previous) { return current - previous; }
