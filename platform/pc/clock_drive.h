// The clock drive's side for the I/O ports and for its steady ticks
// (clock_model.h is the host's).
#pragma once
#include <bit>
#include <cstdint>
#include <mutex>

// The lock of the devices behind the ports: the CMOS clock, both 8259s and
// the drive's schedule. A thread takes it once: a DeviceLock on a thread that
// holds it already (a clock handler reaching the ports while the delivery of
// its tick holds the devices) takes nothing, so a tick costs one lock.
class DeviceLock {
 public:
  DeviceLock() : took_(!held_) {
    if (took_) Take();
  }
  ~DeviceLock() {
    if (took_) Give();
  }
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;
  static bool HeldHere() { return held_; }

 private:
  static void Take();
  static void Give();
  static inline thread_local bool held_ = false;  // this thread holds the lock
  bool took_;
};

// Called with the DeviceLock held after every write to the CMOS clock's data
// port: picks up a change of register A or B to what CmosPeriodicCycles()
// gives (any other write leaves it as it was, and so does this call).
void ClockDrivePeriodicChanged();

// The run of periodic interrupts under way, guarded by the DeviceLock.
// Periodic interrupts fall at exact multiples of the period counted from
// origin_ns, so that a whole second holds exactly rate of them.
struct PeriodicSchedule {
  uint32_t cycles;      // 32768 Hz cycles per periodic interrupt, 0 = off
  uint64_t origin_ns;   // when the current run of periodic interrupts began
  uint64_t events;      // periodic interrupts since origin_ns
  uint64_t generation;  // bumped whenever the schedule changes
};
extern PeriodicSchedule periodic_schedule;

constexpr uint64_t kClockBaseHz = 32768;
constexpr uint64_t kNanosecondsPerSecond = 1000000000;

// Time from origin_ns to the k-th periodic interrupt, exact to the nanosecond.
inline uint64_t PeriodicEventOffset(uint64_t k) {
  uint64_t total = k * periodic_schedule.cycles;
  return (total / kClockBaseHz) * kNanosecondsPerSecond +
         (total % kClockBaseHz) * kNanosecondsPerSecond / kClockBaseHz;
}
// The time of the k-th periodic interrupt of the run.
inline uint64_t PeriodicEventTime(uint64_t k) {
  return periodic_schedule.origin_ns + PeriodicEventOffset(k);
}
// The periodic interrupts from the next one to the one that completes the
// next whole second, after `delivered` cycles (cycles != 0, a power of two).
inline uint64_t TicksToWholeSecond(uint64_t delivered) {
  uint32_t cycles = periodic_schedule.cycles;
  return (kClockBaseHz - delivered % kClockBaseHz + cycles - 1) >> std::countr_zero(cycles);
}
// Calls the whole-second hook, if one is set.
void RunWholeSecondHook();
