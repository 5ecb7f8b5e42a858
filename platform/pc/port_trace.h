// Test hook: a log of every port access and every CLI/STI, from any thread,
// between StartPortTrace and StopPortTrace.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

struct PortAccess {
  char kind;  // 'I' InByte, 'O' OutByte, 'C' DisableInterrupts, 'S' EnableInterrupts
  uint16_t port;
  uint8_t value;  // read or written
};
void StartPortTrace();
std::vector<PortAccess> StopPortTrace();

// Records one access while a trace runs; takes its own lock. Without a trace
// it costs one relaxed load, inline.
void RecordPortAccess(char kind, uint16_t port, uint8_t value);
inline std::atomic<bool> port_trace_on{false};
inline void TracePortAccess(char kind, uint16_t port, uint8_t value) {
  if (port_trace_on.load(std::memory_order_relaxed)) RecordPortAccess(kind, port, value);
}
