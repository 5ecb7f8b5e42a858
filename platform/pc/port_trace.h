// Test hook: a log of every port access and every CLI/STI, from any thread,
// between StartPortTrace and StopPortTrace.
#pragma once
#include <cstdint>
#include <vector>

struct PortAccess {
  char kind;  // 'I' InByte, 'O' OutByte, 'C' DisableInterrupts, 'S' EnableInterrupts
  uint16_t port;
  uint8_t value;  // read or written
};
void StartPortTrace();
std::vector<PortAccess> StopPortTrace();

// Records one access while a trace runs; takes its own lock.
void TracePortAccess(char kind, uint16_t port, uint8_t value);
