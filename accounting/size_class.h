// Size classes of a frame by the driver's length; all bounds inclusive.
#pragma once
#include <bit>
#include <cstdint>

constexpr int kSizeCounterCount = 7;  // ≤64 ≤128 ≤256 ≤512 ≤1024 ≤1514 >1514

inline int SizeClassOf(uint16_t length) {
  if (length > 1514) return 6;
  if (length <= 64) return 0;
  // 65..128 → 1, 129..256 → 2, 257..512 → 3, 513..1024 → 4, 1025..1514 → 5
  int size_class = std::bit_width(static_cast<unsigned>(length - 1) >> 6);
  return size_class < 5 ? size_class : 5;
}
