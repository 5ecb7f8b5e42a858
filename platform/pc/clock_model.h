// Host side of the CMOS clock's periodic interrupt: how time drives it.
#pragma once
#include <atomic>
#include <cstdint>

// Real-time drive: a thread raises the periodic interrupt at the rate that
// register A selects, while register B enables it (the default), late where
// nothing can tell (CatchUpPeriodicInterrupts). The thread
// starts when the periodic interrupt is first enabled and ends with
// ResetClockModel or the program.
void UseRealTimeClockDrive();
// Virtual drive: time moves only through AdvanceVirtualClock (tests, lockstep
// replay).
void UseVirtualClockDrive();
bool VirtualClockDriveInUse();
// The virtual drive's time, and its fast path: while no periodic interrupt
// waits to be delivered, an advance that stops short of the next one due
// needs no lock (UINT64_MAX: none due, or the real-time drive).
inline std::atomic<uint64_t> virtual_clock_ns{0};
inline std::atomic<uint64_t> virtual_clock_next_due{UINT64_MAX};
inline std::atomic<bool> virtual_clock_request_pending{false};
// AdvanceVirtualClock past its fast path.
void AdvanceVirtualClockDelivering(uint64_t nanoseconds);
// Advances virtual time, delivering on the caller's thread every periodic
// interrupt that falls due (and that the controllers let through). Inline,
// since a lockstep replay advances on every frame. One thread advances the
// virtual clock at a time (the replay's, or a test's), so the fast path's
// read and store of the time can't be split by another advance.
// AdvanceVirtualClockShort is its fast path alone: true when it has advanced,
// with nothing to deliver on the way; false when it has done nothing, and
// AdvanceVirtualClockDelivering does it all.
inline bool AdvanceVirtualClockShort(uint64_t nanoseconds) {
  if (virtual_clock_request_pending.load(std::memory_order_acquire)) return false;
  uint64_t target = virtual_clock_ns.load(std::memory_order_acquire) + nanoseconds;
  if (target >= virtual_clock_next_due.load(std::memory_order_acquire)) return false;
  virtual_clock_ns.store(target, std::memory_order_release);
  return true;
}
inline void AdvanceVirtualClock(uint64_t nanoseconds) {
  if (!AdvanceVirtualClockShort(nanoseconds)) AdvanceVirtualClockDelivering(nanoseconds);
}
uint64_t VirtualClockNanoseconds();

// True while register B enables the periodic interrupt.
bool PeriodicInterruptEnabled();
// The real-time drive: delivers now, on this thread, every periodic interrupt
// that has fallen due and not come yet, as where something could tell: before
// a frame reaches its receiver, before the foreground disables interrupts.
// Nothing on the virtual drive, with interrupts disabled here, or while this
// thread holds the devices. Inline, since frames call it one by one: on the
// virtual drive it costs one relaxed load.
void CatchUpDuePeriodicInterrupts();
// The real-time drive's next periodic interrupt not yet delivered (steady
// clock nanoseconds); UINT64_MAX on the virtual drive or while none is due.
inline std::atomic<uint64_t> realtime_periodic_due{UINT64_MAX};
inline void CatchUpPeriodicInterrupts() {
  if (realtime_periodic_due.load(std::memory_order_relaxed) != UINT64_MAX) {
    CatchUpDuePeriodicInterrupts();
  }
}
// The periodic interrupts delivered since the periodic interrupt was last
// enabled, in 32768 Hz cycles (ticks × cycles a tick).
inline std::atomic<uint64_t> periodic_cycles_delivered{0};
// Whole seconds of periodic interrupts delivered since the periodic interrupt
// was last enabled (ticks / rate); key scripts wait on it. Inline, since a
// lockstep replay asks on every frame.
inline uint64_t PeriodicSecondsDelivered() {
  CatchUpPeriodicInterrupts();
  return periodic_cycles_delivered.load() / 32768;
}
// The same on the virtual drive, where none is ever late.
inline uint64_t VirtualSecondsDelivered() { return periodic_cycles_delivered.load() / 32768; }
// A frame source that hands on frames late: the real-time drive delivers
// nothing due after `steady_ns` (steady clock nanoseconds, the time of the
// frame yet to be handed on) until the hold moves; UINT64_MAX: no hold.
void HoldPeriodicInterruptsAfter(uint64_t steady_ns);
// When the real-time drive's next whole second falls due (steady clock
// nanoseconds); UINT64_MAX when it has none.
uint64_t NextWholeSecondSteadyTime();
// The virtual drive's time at which the periodic interrupt that completes
// whole second `second` of those delivered since the periodic interrupt was
// last enabled falls due, at the rate selected now; the time now when that
// second has been delivered already; UINT64_MAX on the real-time drive or
// while no periodic interrupt is enabled.
uint64_t VirtualTimeOfWholeSecond(uint64_t second);
// Called on the delivering thread after the handler of each periodic
// interrupt that completes a whole second. nullptr: none (the default).
void SetWholeSecondHook(void (*hook)());

// Test hook: marks another slave interrupt (IRQ 9..15) in service on the
// slave controller and the master's cascade input, as if its handler had been
// interrupted before its end-of-interrupt. A non-specific end-of-interrupt
// written to A0h / 20h ends it again.
void MarkSlaveInterruptInService(int irq);

// Puts the clock and both controllers in their power-on state (tests); stops
// the real-time thread and sets virtual time to 0. The drive chosen stays.
// Register A 26h (1024 Hz selected), B 02h (no interrupt enabled), slave mask
// FEh, master mask F8h. A periodic interrupt whose vector 70h runs nothing is
// acknowledged as the BIOS's own handler would.
void ResetClockModel();
