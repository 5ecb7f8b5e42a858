// Utilisation and counter differences.
#include "accounting/sampling.h"

int16_t Utilisation(uint32_t frames, uint32_t bytes) {
  // frames × 12 stands for each frame's preamble and gap; the divisor is 1240.
  uint32_t units = (frames * 12u + bytes) / 1240u;
  return static_cast<int16_t>(static_cast<uint16_t>(units));
}

uint32_t CounterDelta(uint32_t current, uint32_t previous) { return current - previous; }
