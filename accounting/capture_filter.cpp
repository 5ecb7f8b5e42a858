// The capture filter. Set by the filter settings between measurements, read
// by the receiver for every frame while capture is on.
#include "accounting/capture_filter.h"

#include <atomic>

#include "accounting/mac_slots.h"

namespace {

// Holds one protocol class and one station address and tests a frame against both; it must pass
// each test in force. The values are separate relaxed atomics, so the two address slots do not
// change as one unit.
std::atomic<ProtocolClass> filter_protocol{kProtocolAll};
std::atomic<uint32_t> filter_first{0};
std::atomic<uint32_t> filter_second{0};

}  // namespace

ProtocolClass GetFilterProtocol() { return filter_protocol.load(std::memory_order_relaxed); }

void SetFilterProtocol(ProtocolClass protocol) {
  filter_protocol.store(protocol, std::memory_order_relaxed);
}

void GetFilterNode(uint32_t out[2]) {
  out[0] = filter_first.load(std::memory_order_relaxed);
  out[1] = filter_second.load(std::memory_order_relaxed);
}

void SetFilterNode(uint32_t first, uint32_t second) {
  filter_first.store(first, std::memory_order_relaxed);
  filter_second.store(second, std::memory_order_relaxed);
}

bool CaptureFilterPasses(const uint8_t* frame, ProtocolClass protocol) {
  ProtocolClass wanted = filter_protocol.load(std::memory_order_relaxed);
  if (wanted != kProtocolAll && wanted != protocol) return false;
  uint32_t first = filter_first.load(std::memory_order_relaxed);
  uint32_t second = filter_second.load(std::memory_order_relaxed);
  if (first == 0 || second == 0) return true;
  // Source address first, then destination. Both halves must match within the same address: a
  // first half from the source and a second half from the destination do not pass.
  if (MacSlot(frame + 6) == first && MacSlot(frame + 9) == second) return true;
  return MacSlot(frame + 0) == first && MacSlot(frame + 3) == second;
}
