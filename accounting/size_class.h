// Size classes of a frame by the driver's length; all bounds inclusive.
#pragma once
#include <cstdint>

constexpr int kSizeCounterCount = 7;  // ≤64 ≤128 ≤256 ≤512 ≤1024 ≤1514 >1514

inline int SizeClassOf(uint16_t length) {
  // By 64-byte block of length - 1: 1..64 → 0, 65..128 → 1, 129..256 → 2,
  // 257..512 → 3, 513..1024 → 4, 1025..1514 → 5. One unsigned test leaves
  // out both 0 and the long frames.
  static constexpr uint8_t kClassOfBlock[24] = {0, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4,
                                                4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5};
  uint32_t below = uint32_t{length} - 1;
  if (below >= 1514) [[unlikely]] {
    return length == 0 ? 0 : 6;
  }
  return kClassOfBlock[below >> 6];
}
