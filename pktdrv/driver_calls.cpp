// The calls made to the packet driver: register loads, INT, carry and DH.
#include <cstring>

#include "pktdrv/packet_driver.h"
#include "platform/pc/interrupts.h"

namespace {
// Packet driver function numbers (AH).
constexpr uint8_t kDriverInfo = 1;
constexpr uint8_t kAccessType = 2;
constexpr uint8_t kReleaseType = 3;
constexpr uint8_t kGetAddress = 6;
constexpr uint8_t kGetParameters = 10;
constexpr uint8_t kSetRcvMode = 20;
constexpr uint8_t kGetStatistics = 24;

constexpr uint16_t kAnyType = 0xFFFF;
constexpr uint16_t kAddressRoom = 6;

// Issues the driver's interrupt. Returns false, without a call, while no
// driver has been found: there is nothing to answer it.
bool CallDriver(Regs& regs) {
  const uint16_t n = GetDriverInfo()->interrupt_number;
  if (n == 0) return false;
  CallInterrupt(uint8_t(n), regs);
  return true;
}

Regs Load(uint8_t function) {
  Regs regs = ZeroRegs();
  regs.ah = function;
  return regs;
}

int Result(const Regs& regs) { return regs.carry ? -1 : 0; }

void KeepError(const Regs& regs) { GetDriverInfo()->last_error = regs.dh; }
void KeepErrorOnFailure(const Regs& regs) {
  if (regs.carry) KeepError(regs);
}
}  // namespace

int driver_info() {
  Regs regs = Load(kDriverInfo);
  regs.al = 0xFF;
  if (!CallDriver(regs)) return -1;
  DriverInfo* info = GetDriverInfo();
  info->version = regs.bx;
  info->if_class = regs.ch;
  info->if_type = regs.dx;
  info->if_number = regs.cl;
  info->name = static_cast<const char*>(regs.ds_si);
  info->functionality = regs.al;
  KeepError(regs);
  return Result(regs);
}

int access_type(FarRoutine receiver) {
  DriverInfo* info = GetDriverInfo();
  Regs regs = Load(kAccessType);
  regs.al = info->if_class;
  regs.bx = kAnyType;
  regs.dl = 0;  // if_number
  regs.cx = 0;  // typelen: no template, every type
  regs.far_code = receiver;
  if (!CallDriver(regs)) return -1;
  info->handle = regs.ax;
  KeepError(regs);
  return Result(regs);
}

int release_type() {
  Regs regs = Load(kReleaseType);
  regs.bx = GetDriverInfo()->handle;
  if (!CallDriver(regs)) return -1;
  KeepError(regs);
  return Result(regs);
}

int get_address() {
  DriverInfo* info = GetDriverInfo();
  Regs regs = Load(kGetAddress);
  regs.bx = info->handle;
  regs.cx = kAddressRoom;
  regs.es_di = info->station_address;
  if (!CallDriver(regs)) return -1;
  KeepError(regs);
  return Result(regs);
}

int get_parameters() {
  Regs regs = Load(kGetParameters);
  regs.al = 0;
  if (!CallDriver(regs)) return -1;
  KeepErrorOnFailure(regs);
  // Copy the driver's block at once; a driver that reports success without a
  // block leaves the record as it was.
  if (!regs.carry && regs.es_di != nullptr) {
    std::memcpy(GetDriverParameters(), regs.es_di, sizeof(DriverParameters));
  }
  return Result(regs);
}

int set_rcv_mode(int mode) {
  Regs regs = Load(kSetRcvMode);
  regs.bx = GetDriverInfo()->handle;
  regs.cx = uint16_t(mode);
  if (!CallDriver(regs)) return -1;
  KeepErrorOnFailure(regs);
  return Result(regs);
}

int get_statistics(DriverStatistics* record) {
  Regs regs = Load(kGetStatistics);
  regs.al = 0;
  regs.bx = GetDriverInfo()->handle;
  if (!CallDriver(regs)) return -1;
  KeepErrorOnFailure(regs);
  if (!regs.carry && regs.ds_si != nullptr && record != nullptr) {
    std::memcpy(record, regs.ds_si, sizeof(DriverStatistics));
  }
  return Result(regs);
}
