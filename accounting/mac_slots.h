// A MAC address held as two 32-bit slots: bytes 0..2 and bytes 3..5, each in
// wire order followed by one zero byte. The slots are compared whole.
#pragma once
#include <cstdint>
#include <cstring>

// The slot whose memory holds address bytes p[0..2] and then a zero byte.
inline uint32_t MacSlot(const uint8_t* p) {
  uint32_t slot = 0;
  std::memcpy(&slot, p, 3);
  return slot;
}

// The three address bytes held in a slot.
inline void MacSlotBytes(uint32_t slot, uint8_t out[3]) { std::memcpy(out, &slot, 3); }
