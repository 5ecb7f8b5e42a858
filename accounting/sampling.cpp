// Utilisation and counter differences.
#include "accounting/sampling.h"

#include "platform/services/host_services.h"

int16_t Utilisation(uint32_t frames, uint32_t bytes) {
  // frames × 12 stands for each frame's preamble and gap; the divisor is 1240.
  uint32_t units = 0;
  const uint64_t link = CurrentHostServices().link_bits_per_second();
  if (link == kDefaultLinkBits) {
    units = (frames * 12u + bytes) / 1240u;
  } else {
    // Another link: the divisor grows with the link, worked out in 64 bits.
    const uint64_t octets = uint64_t(frames) * 12u + bytes;
    const uint64_t scaled = octets * kDefaultLinkBits / (uint64_t(1240) * link);
    units = scaled > 0x7FFFu ? 0x7FFFu : uint32_t(scaled);
  }
  // A line busier than the 16-bit figure can tell (above 3276.7 %, as a
  // fast link or offloaded frames give) reads as its top, never negative.
  return static_cast<int16_t>(units > 0x7FFFu ? 0x7FFFu : units);
}

uint32_t CounterDelta(uint32_t current, uint32_t previous) { return current - previous; }
