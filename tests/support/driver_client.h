// The packet driver's calls as the tests make them: register loads on the
// host driver resident at a vector.
#pragma once
#include <cstdint>
#include <cstring>

#include "platform/net/host_driver.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/regs.h"

inline Regs CallDriver(uint8_t vector, uint8_t function, Regs regs) {
  regs.ah = function;
  CallInterrupt(vector, regs);
  return regs;
}

// access_type for every type of class 1 with `receiver`; false on carry.
inline bool RegisterReceiver(uint8_t vector, FarRoutine receiver, uint16_t& handle) {
  Regs a = ZeroRegs();
  a.al = 1;
  a.bx = 0xFFFF;
  a.far_code = receiver;
  a = CallDriver(vector, 2, a);
  handle = a.ax;
  return !a.carry;
}

inline bool SetDriverMode(uint8_t vector, uint16_t handle, uint16_t mode) {
  Regs r = ZeroRegs();
  r.bx = handle;
  r.cx = mode;
  return !CallDriver(vector, 20, r).carry;
}

// get_statistics; `statistics` stays zero when the call fails.
inline bool ReadDriverStatistics(uint8_t vector, uint16_t handle,
                                 HostDriverStatistics& statistics) {
  Regs r = ZeroRegs();
  r.bx = handle;
  r = CallDriver(vector, 24, r);
  statistics = HostDriverStatistics{};
  if (!r.carry) std::memcpy(&statistics, r.ds_si, sizeof statistics);
  return !r.carry;
}
