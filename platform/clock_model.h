// Host side of the CMOS clock's periodic interrupt: how time drives it.
#pragma once
#include <cstdint>

// Real-time drive: a thread raises the periodic interrupt at the rate that
// register A selects, while register B enables it (the default).
void UseRealTimeClockDrive();
// Virtual drive: time moves only through AdvanceVirtualClock (tests, lockstep
// replay).
void UseVirtualClockDrive();
bool VirtualClockDriveInUse();
// Advances virtual time, delivering on the caller's thread every periodic
// interrupt that falls due (and that the controllers let through).
void AdvanceVirtualClock(uint64_t nanoseconds);
uint64_t VirtualClockNanoseconds();

// True while register B enables the periodic interrupt.
bool PeriodicInterruptEnabled();
// Whole seconds of periodic interrupts delivered since the periodic interrupt
// was last enabled (ticks / rate); key scripts wait on it.
uint64_t PeriodicSecondsDelivered();

// Puts the clock and both controllers in their power-on state (tests).
void ResetClockModel();
