// What makes the CMOS clock's periodic interrupt happen on the host: a
// real-time thread or a virtual clock, and the delivery of IRQ 8 as vector
// 70h through the interrupt controllers and the host's interrupt flag.
//
// Periodic interrupts fall at exact multiples of the period counted from the
// moment register B enabled them (or register A last changed the rate), so a
// virtual clock advanced by whole seconds delivers exactly rate × seconds.
#include "platform/pc/clock_drive.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/pc/clock_model.h"
#include "platform/pc/cmos_clock.h"
#include "platform/pc/interrupt_gate.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/pic.h"

namespace {

constexpr uint8_t kClockVector = 0x70;
constexpr uint64_t kBaseHz = 32768;
constexpr uint64_t kNanosecondsPerSecond = 1000000000;

// Everything below is guarded by device_mutex, except what is atomic.
std::mutex device_mutex;
std::condition_variable drive_changed;

bool virtual_drive = false;
uint32_t cycles = 0;      // 32768 Hz cycles per periodic interrupt, 0 = off
uint64_t origin_ns = 0;   // when the current run of periodic interrupts began
uint64_t events = 0;      // periodic interrupts since origin_ns
uint64_t generation = 0;  // bumped whenever the schedule changes
std::atomic<uint64_t> virtual_now_ns{0};
bool stop_thread = false;
std::atomic<uint64_t> delivered_cycles{0};
// The virtual drive's fast path: while no periodic interrupt waits to be
// delivered, an advance that stops short of the next one due needs no lock.
std::atomic<uint64_t> next_due_fast{UINT64_MAX};
std::atomic<bool> request_pending{false};

uint64_t SteadyNanoseconds() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

uint64_t DriveNow() { return virtual_drive ? virtual_now_ns.load() : SteadyNanoseconds(); }

// Time from origin to the k-th periodic interrupt, exact to the nanosecond.
uint64_t EventOffset(uint64_t k) {
  uint64_t total = k * cycles;
  return (total / kBaseHz) * kNanosecondsPerSecond +
         (total % kBaseHz) * kNanosecondsPerSecond / kBaseHz;
}

// Called with device_mutex held whenever the schedule moves.
void UpdateFastPath() {
  next_due_fast.store(virtual_drive && cycles != 0 ? origin_ns + EventOffset(events + 1)
                                                   : UINT64_MAX);
}

void RestartSchedule() {
  origin_ns = DriveNow();
  events = 0;
  ++generation;
  UpdateFastPath();
  drive_changed.notify_all();
}

void ClockThreadMain();

// Owns the real-time thread; stops it when the program ends.
struct ClockThread {
  std::thread thread;
  // Called with device_mutex held.
  void StartIfNeeded() {
    if (!thread.joinable() && !stop_thread) thread = std::thread(ClockThreadMain);
  }
  void Stop() {
    std::thread running;
    {
      std::lock_guard<std::mutex> lock(device_mutex);
      stop_thread = true;
      running = std::move(thread);
      drive_changed.notify_all();
    }
    if (running.joinable()) running.join();
    std::lock_guard<std::mutex> lock(device_mutex);
    stop_thread = false;
  }
  ~ClockThread() { Stop(); }
};
ClockThread clock_thread;

// The BIOS's own INT 70h handler stands behind a vector that runs nothing:
// it acknowledges the clock and both controllers.
void AcknowledgeLikeBios() {
  std::lock_guard<std::mutex> lock(device_mutex);
  CmosWriteIndex(0x0C);
  CmosReadData();
  PicWrite(0xA0, 0x20);
  PicWrite(0x20, 0x20);
}

// Delivers IRQ 8 once the controllers let it through, the caller being at
// interrupt level already. Returns false if nothing was due.
bool DeliverAtInterruptLevel() {
  uint32_t tick_cycles;
  {
    std::lock_guard<std::mutex> lock(device_mutex);
    if (!PicIrq8Deliverable()) return false;
    PicAcknowledgeIrq8();
    tick_cycles = cycles;
  }
  request_pending.store(false);
  delivered_cycles.fetch_add(tick_cycles);
  VectorAddress handler = GetVector(kClockVector);
  if (handler == nullptr || handler->routine == nullptr) {
    AcknowledgeLikeBios();
    return true;
  }
  Regs regs = ZeroRegs();
  CallInterrupt(kClockVector, regs);
  return true;
}

bool Irq8Deliverable() {
  std::lock_guard<std::mutex> lock(device_mutex);
  return PicIrq8Deliverable();
}

// Real-time thread: waits for the foreground to enable interrupts, but gives
// up when the model is reset.
void DeliverFromClockThread() {
  int spins = 0;
  while (Irq8Deliverable()) {
    if (TryEnterInterruptLevel()) {
      DeliverAtInterruptLevel();
      LeaveInterruptLevel();
      return;
    }
    {
      std::lock_guard<std::mutex> lock(device_mutex);
      if (stop_thread) return;
    }
    if (++spins < 100) {
      std::this_thread::yield();
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  }
}

// Virtual drive, on the caller's thread. A caller that holds interrupts
// disabled itself leaves the request pending until a later advance.
void DeliverFromCaller() {
  if (InterruptsDisabledHere()) return;
  if (!Irq8Deliverable()) return;
  EnterInterruptLevel();
  DeliverAtInterruptLevel();
  LeaveInterruptLevel();
}

void ClockThreadMain() {
  std::unique_lock<std::mutex> lock(device_mutex);
  while (!stop_thread) {
    if (virtual_drive || cycles == 0) {
      drive_changed.wait(lock);
      continue;
    }
    uint64_t seen = generation;
    uint64_t due = origin_ns + EventOffset(events + 1);
    auto due_point = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(due));
    if (drive_changed.wait_until(lock, due_point,
                                 [&] { return stop_thread || generation != seen; })) {
      continue;
    }
    uint64_t now = SteadyNanoseconds();
    if (now < due) continue;
    if (now - due > kNanosecondsPerSecond) {
      // Far behind (the host was suspended): start afresh rather than burst.
      origin_ns = now;
      events = 0;
    } else {
      ++events;
    }
    CmosPeriodicEvent();
    lock.unlock();
    DeliverFromClockThread();
    lock.lock();
  }
}

}  // namespace

std::mutex& DeviceMutex() { return device_mutex; }

void ClockDrivePeriodicChanged() {
  uint32_t now_cycles = CmosPeriodicCycles();
  if (now_cycles == cycles) return;
  if (cycles == 0) delivered_cycles.store(0);
  cycles = now_cycles;
  RestartSchedule();
  if (!virtual_drive && cycles != 0) clock_thread.StartIfNeeded();
}

void UseRealTimeClockDrive() {
  std::lock_guard<std::mutex> lock(device_mutex);
  if (!virtual_drive) return;
  virtual_drive = false;
  RestartSchedule();
  if (cycles != 0) clock_thread.StartIfNeeded();
}

void UseVirtualClockDrive() {
  std::lock_guard<std::mutex> lock(device_mutex);
  if (virtual_drive) return;
  virtual_drive = true;
  RestartSchedule();
}

bool VirtualClockDriveInUse() {
  std::lock_guard<std::mutex> lock(device_mutex);
  return virtual_drive;
}

void AdvanceVirtualClock(uint64_t nanoseconds) {
  // One thread advances the virtual clock at a time (the replay's, or a
  // test's), so the fast path's read and store of the time can't be split by
  // another advance.
  if (!request_pending.load()) {
    uint64_t target = virtual_now_ns.load() + nanoseconds;
    if (target < next_due_fast.load()) {
      virtual_now_ns.store(target);
      return;
    }
  }
  DeliverFromCaller();  // a request left pending earlier
  std::unique_lock<std::mutex> lock(device_mutex);
  uint64_t target = virtual_now_ns.load() + nanoseconds;
  while (virtual_drive && cycles != 0) {
    uint64_t due = origin_ns + EventOffset(events + 1);
    if (due > target) break;
    virtual_now_ns.store(due);
    ++events;
    UpdateFastPath();
    CmosPeriodicEvent();
    request_pending.store(true);
    lock.unlock();
    DeliverFromCaller();
    lock.lock();
  }
  if (target > virtual_now_ns.load()) virtual_now_ns.store(target);
}

uint64_t VirtualClockNanoseconds() { return virtual_now_ns.load(); }

bool PeriodicInterruptEnabled() {
  std::lock_guard<std::mutex> lock(device_mutex);
  return CmosPeriodicEnabled();
}

uint64_t PeriodicSecondsDelivered() { return delivered_cycles.load() / kBaseHz; }

void MarkSlaveInterruptInService(int irq) {
  std::lock_guard<std::mutex> lock(device_mutex);
  PicMarkSlaveInService(irq);
}

void ResetClockModel() {
  clock_thread.Stop();
  std::lock_guard<std::mutex> lock(device_mutex);
  ResetCmos();
  ResetPics();
  cycles = 0;
  events = 0;
  virtual_now_ns.store(0);
  request_pending.store(false);
  UpdateFastPath();
  delivered_cycles.store(0);
  RestartSchedule();
}
