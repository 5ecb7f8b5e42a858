// The CMOS real-time clock's registers behind ports 70h and 71h. The caller
// holds a DeviceLock (clock_drive.h); nothing here calls into the system.
#pragma once
#include <cstdint>

void CmosWriteIndex(uint8_t value);
uint8_t CmosReadData();
void CmosWriteData(uint8_t value);
// One period of the periodic interrupt has passed: sets the periodic flag of
// register C and, when register B enables it, raises IRQ 8.
void CmosPeriodicEvent();
// Cycles of the 32768 Hz base per periodic interrupt (a power of two) while
// register B enables it and register A selects a rate; 0 otherwise.
uint32_t CmosPeriodicCycles();
// Register B's periodic interrupt enable.
bool CmosPeriodicEnabled();
void ResetCmos();

// Counts every call that may change the registers or the RAM bytes: while it
// stands still, so does the chip.
uint64_t CmosChanges();
// The whole chip, registers and RAM, as steady ticks find and leave it.
struct CmosRegisters {
  uint8_t index;
  uint8_t nmi_mask;
  uint8_t a;
  uint8_t b;
  uint8_t c;
  uint8_t ram[128];
  bool operator==(const CmosRegisters&) const = default;
};
CmosRegisters SaveCmos();
void RestoreCmos(const CmosRegisters& registers);
