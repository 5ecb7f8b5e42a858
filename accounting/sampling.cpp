// Utilisation and counter differences.
#include "accounting/sampling.h"

#include "platform/services/host_services.h"

uint32_t Utilisation(uint32_t frames, uint64_t bytes) {
  // frames × 12 stands for each frame's preamble and gap; the divisor is 1240.
  const uint64_t octets = uint64_t(frames) * 12u + bytes;
  const uint64_t link = CurrentHostServices().link_bits_per_second();
  uint64_t units = 0;
  if (link == kDefaultLinkBits) {
    units = octets / 1240u;
  } else {
    // On another link the divisor grows with the link. The product is taken
    // in 128 bits, which any second's octets fit.
    const unsigned __int128 scaled =
        static_cast<unsigned __int128>(octets) * kDefaultLinkBits / (uint64_t(1240) * link);
    units = scaled > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint64_t(scaled);
  }
  // A line busier than the figure can tell (a wrong --link-speed and a
  // second of many gigabytes) reads as its top.
  return units > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(units);
}

uint32_t CounterDelta(uint32_t current, uint32_t previous) { return current - previous; }
