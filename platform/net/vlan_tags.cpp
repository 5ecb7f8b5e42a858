// VLAN tags stripped before a frame reaches the driver's client.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/net/capture_options.h"

namespace {
std::atomic<bool> vlan_strip{false};
std::atomic<bool> both_directions{false};

constexpr uint32_t kTypeOffset = 12;
constexpr uint32_t kTagLength = 4;

bool IsTagType(uint16_t type) { return type == 0x8100 || type == 0x88A8 || type == 0x9100; }
}  // namespace

void SetVlanStrip(bool strip) { vlan_strip.store(strip, std::memory_order_relaxed); }
bool VlanStripOn() { return vlan_strip.load(std::memory_order_relaxed); }
void SetLiveBothDirections(bool both) { both_directions.store(both, std::memory_order_relaxed); }
bool LiveBothDirections() { return both_directions.load(std::memory_order_relaxed); }

int StripVlanTags(const uint8_t* bytes, uint32_t& held, uint32_t& wire_length, uint8_t* buffer,
                  uint32_t room) {
  // Only what both the capture kept and the wire carried is looked at.
  const uint32_t known = std::min(held, wire_length);
  uint32_t at = kTypeOffset;
  int tags = 0;
  while (at + 2 <= known) {
    const uint16_t type = static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
    if (!IsTagType(type)) break;
    // The tag and the type behind it must lie inside the frame.
    if (at + kTagLength + 2 > known) return 0;
    at += kTagLength;
    ++tags;
  }
  if (tags == 0) return 0;
  const uint32_t removed = at - kTypeOffset;
  const uint32_t rest = std::min(held - at, room - kTypeOffset);
  std::memcpy(buffer, bytes, kTypeOffset);
  std::memcpy(buffer + kTypeOffset, bytes + at, rest);
  held = kTypeOffset + rest;
  wire_length -= removed;
  return tags;
}
