// What makes the CMOS clock's periodic interrupt happen on the host: a
// real-time thread or a virtual clock, and the delivery of IRQ 8 as vector
// 70h through the interrupt controllers and the host's interrupt flag.
//
// Periodic interrupts fall at exact multiples of the period counted from the
// moment register B enabled them (or register A last changed the rate), so a
// virtual clock advanced by whole seconds delivers exactly rate × seconds.
// On the virtual drive, a periodic interrupt that finds the chips as the last
// one found them is delivered as a steady tick (steady_ticks.h) instead of
// running its handler.
//
// The real-time drive delivers late but never out of order: every periodic
// interrupt runs its handler once, in turn, at the latest when something could
// tell the difference. The thread wakes only for the one that completes the
// next whole second (the foreground's step); a frame catches up before its
// receiver runs, the foreground before it disables interrupts, and so does a
// reading of the seconds delivered. Between those points nothing reads what
// the handler writes, so a stretch delivered at once looks as if each had
// come on time. A frame source that hands on its frames late, in batches,
// holds back the interrupts due after the frame it has yet to hand on.
#include "platform/pc/clock_drive.h"

#include <algorithm>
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
#include "platform/pc/steady_ticks.h"

namespace {

constexpr uint8_t kClockVector = 0x70;

// The lock behind DeviceLock: a word that is 0 when free, 1 when held and 2
// when held with a thread perhaps waiting for it. Taking it free and giving it
// back unwanted costs one atomic operation each, as a tick takes it once.
class DeviceMutex {
 public:
  void lock() {
    int free = 0;
    if (!state_.compare_exchange_strong(free, 1, std::memory_order_acquire)) LockWaiting();
  }
  void unlock() {
    if (state_.exchange(0, std::memory_order_release) == 2) state_.notify_one();
  }

 private:
  void LockWaiting() {
    while (state_.exchange(2, std::memory_order_acquire) != 0) {
      state_.wait(2, std::memory_order_relaxed);
    }
  }
  std::atomic<int> state_{0};
};

// Everything below is guarded by device_mutex, except what is atomic.
DeviceMutex device_mutex;
std::condition_variable_any drive_changed;

bool virtual_drive = false;
uint32_t& cycles = periodic_schedule.cycles;
uint64_t& origin_ns = periodic_schedule.origin_ns;
uint64_t& events = periodic_schedule.events;
uint64_t& generation = periodic_schedule.generation;
std::atomic<uint64_t>& virtual_now_ns = virtual_clock_ns;
bool stop_thread = false;
std::atomic<uint64_t>& delivered_cycles = periodic_cycles_delivered;
// The virtual drive's fast path: while no periodic interrupt waits to be
// delivered, an advance that stops short of the next one due needs no lock.
std::atomic<uint64_t>& next_due_fast = virtual_clock_next_due;
std::atomic<bool>& request_pending = virtual_clock_request_pending;
// Periodic interrupts due after this time wait for the frame due then.
std::atomic<uint64_t> realtime_hold{UINT64_MAX};
std::atomic<bool> clock_thread_held{false};  // it waits for the hold to move
std::atomic<void (*)()> whole_second_hook{nullptr};

uint64_t SteadyNanoseconds() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

uint64_t DriveNow() { return virtual_drive ? virtual_now_ns.load() : SteadyNanoseconds(); }

// Called with device_mutex held whenever the schedule moves.
void UpdateFastPath() {
  uint64_t next = cycles != 0 ? PeriodicEventTime(events + 1) : UINT64_MAX;
  next_due_fast.store(virtual_drive ? next : UINT64_MAX, std::memory_order_release);
  realtime_periodic_due.store(virtual_drive ? UINT64_MAX : next, std::memory_order_release);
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
      std::lock_guard<DeviceMutex> lock(device_mutex);
      stop_thread = true;
      running = std::move(thread);
      drive_changed.notify_all();
    }
    if (running.joinable()) running.join();
    std::lock_guard<DeviceMutex> lock(device_mutex);
    stop_thread = false;
  }
  ~ClockThread() { Stop(); }
};
ClockThread clock_thread;

// Delivers IRQ 8 if the controllers let it through. The caller is at
// interrupt level and holds the DeviceLock, which the handler's port accesses
// then share. Returns false if nothing was delivered.
bool DeliverLocked() {
  if (!PicIrq8Deliverable()) return false;
  PicAcknowledgeIrq8();
  request_pending.store(false, std::memory_order_release);
  uint32_t tick_cycles = cycles;  // the handler may change the rate
  uint64_t before = delivered_cycles.fetch_add(tick_cycles);
  VectorAddress handler = GetVector(kClockVector);
  if (handler == nullptr || handler->routine == nullptr) {
    // The BIOS's own INT 70h handler stands behind a vector that runs
    // nothing: it acknowledges the clock and both controllers.
    CmosWriteIndex(0x0C);
    CmosReadData();
    PicWrite(0xA0, 0x20);
    PicWrite(0x20, 0x20);
  } else {
    Regs regs = ZeroRegs();
    CallInterrupt(kClockVector, regs);
  }
  if ((before + tick_cycles) / kClockBaseHz != before / kClockBaseHz) RunWholeSecondHook();
  return true;
}

// The time of the periodic interrupt that completes the next whole second of
// those delivered (the real-time drive, cycles != 0).
uint64_t NextWholeSecondDue() {
  uint64_t before = delivered_cycles.load(std::memory_order_relaxed);
  uint64_t to_second = TicksToWholeSecond(before);
  return PeriodicEventTime(events + to_second);
}

// The real-time drive: raises and delivers, in turn, every periodic interrupt
// due by `now` that has not come yet. The caller is at interrupt level and
// holds the DeviceLock. A backlog beyond the next whole second by more than a
// second means the host was suspended: the run starts afresh rather than
// bursting.
void CatchUpLocked(uint64_t now) {
  now = std::min(now, realtime_hold.load(std::memory_order_acquire));
  if (!virtual_drive && cycles != 0 && now > NextWholeSecondDue() + kNanosecondsPerSecond) {
    origin_ns = now;
    events = 0;
    CmosPeriodicEvent();
    DeliverLocked();
  }
  // The handler may change the schedule: each turn reads it anew.
  while (!virtual_drive && cycles != 0 && PeriodicEventTime(events + 1) <= now) {
    ++events;
    CmosPeriodicEvent();
    DeliverLocked();
  }
  UpdateFastPath();
}

// Real-time thread: waits for the foreground to enable interrupts, then
// catches up; gives up when the thread is stopped.
void CatchUpFromClockThread(uint64_t now) {
  int spins = 0;
  for (;;) {
    if (TryEnterInterruptLevel()) {
      {
        DeviceLock lock;
        CatchUpLocked(now);
      }
      LeaveInterruptLevel();
      return;
    }
    {
      DeviceLock lock;
      if (stop_thread) return;
    }
    if (++spins < 100) {
      std::this_thread::yield();
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  }
}

void ClockThreadMain() {
  std::unique_lock<DeviceMutex> lock(device_mutex);
  while (!stop_thread) {
    if (virtual_drive || cycles == 0) {
      drive_changed.wait(lock);
      continue;
    }
    uint64_t seen = generation;
    uint64_t due = NextWholeSecondDue();
    auto due_point = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(due));
    if (drive_changed.wait_until(lock, due_point,
                                 [&] { return stop_thread || generation != seen; })) {
      continue;
    }
    uint64_t now = SteadyNanoseconds();
    if (now < due) continue;
    if (realtime_hold.load() < due) {
      // A frame due before the second is yet to come: it comes first.
      clock_thread_held.store(true);
      drive_changed.wait(
          lock, [&] { return stop_thread || generation != seen || realtime_hold.load() >= due; });
      clock_thread_held.store(false);
      continue;
    }
    lock.unlock();
    CatchUpFromClockThread(now);
    lock.lock();
  }
}

}  // namespace

PeriodicSchedule periodic_schedule{};

void RunWholeSecondHook() {
  if (void (*hook)() = whole_second_hook.load()) hook();
}

void DeviceLock::Take() {
  device_mutex.lock();
  held_ = true;
}

void DeviceLock::Give() {
  held_ = false;
  device_mutex.unlock();
}

void ClockDrivePeriodicChanged() {
  uint32_t now_cycles = CmosPeriodicCycles();
  if (now_cycles == cycles) return;
  if (cycles == 0) delivered_cycles.store(0);
  cycles = now_cycles;
  RestartSchedule();
  if (!virtual_drive && cycles != 0) clock_thread.StartIfNeeded();
}

void UseRealTimeClockDrive() {
  DeviceLock lock;
  if (!virtual_drive) return;
  virtual_drive = false;
  RestartSchedule();
  if (cycles != 0) clock_thread.StartIfNeeded();
}

void UseVirtualClockDrive() {
  DeviceLock lock;
  if (virtual_drive) return;
  virtual_drive = true;
  RestartSchedule();
}

bool VirtualClockDriveInUse() {
  DeviceLock lock;
  return virtual_drive;
}

namespace {

// Delivers, in turn, the periodic interrupts due by `target` (and one left
// pending earlier), unless `deliver` is false: then requests stay pending.
// Each periodic interrupt takes the devices once, for its schedule and its
// handler. One that finds the chips as the last delivery found them is
// delivered as a steady tick, with the further ones due by `target`.
[[gnu::noinline]] void DeliverDueBy(uint64_t target, bool deliver) {
  for (;;) {
    DeviceLock lock;
    if (deliver && request_pending.load()) DeliverLocked();  // one left pending earlier
    uint64_t due = PeriodicEventTime(events + 1);
    if (!virtual_drive || cycles == 0 || due > target) break;
    bool untouched = ChipsAsLastDeliveryLeft();
    CmosPeriodicEvent();
    request_pending.store(true, std::memory_order_release);
    if (deliver && RaisedTickIsSteady()) {
      if (DeliverSteadyTicks(SteadyTicksDueBy(target), true, untouched) > target) break;
      continue;
    }
    virtual_now_ns.store(due, std::memory_order_release);
    ++events;
    UpdateFastPath();
    if (!deliver) continue;
    BeginPlainDelivery();
    EndPlainDelivery(DeliverLocked());
    // Done without taking the devices again when nothing more falls due.
    if (!request_pending.load() &&
        (!virtual_drive || cycles == 0 || PeriodicEventTime(events + 1) > target)) {
      break;
    }
  }
}

}  // namespace

// An advance that reaches a periodic interrupt (or finds one pending).
// Interrupts are delivered on this thread, unless it holds them disabled
// itself. Ticks mostly come into devices nothing touched since the tick
// before (a busy wire's between two frames, a quiet wire's stretches): they
// are delivered as steady ticks, a whole second's at a time, without raising
// them on the chips.
void AdvanceVirtualClockDelivering(uint64_t nanoseconds) {
  bool deliver = !InterruptsDisabledHere();
  if (deliver) EnterInterruptLevel();
  uint64_t target = virtual_now_ns.load() + nanoseconds;
  bool done = false;
  while (deliver && !done) {
    DeviceLock lock;
    if (!SteadyTickDueBy(target)) break;
    done = DeliverSteadyTicks(SteadyTicksDueBy(target), false, false) > target;
  }
  if (!done) DeliverDueBy(target, deliver);
  if (deliver) LeaveInterruptLevel();
  if (target > virtual_now_ns.load()) virtual_now_ns.store(target, std::memory_order_release);
}

uint64_t VirtualClockNanoseconds() { return virtual_now_ns.load(); }

bool PeriodicInterruptEnabled() {
  DeviceLock lock;
  return CmosPeriodicEnabled();
}

void SetWholeSecondHook(void (*hook)()) { whole_second_hook.store(hook); }

void HoldPeriodicInterruptsAfter(uint64_t steady_ns) {
  realtime_hold.store(steady_ns);
  if (clock_thread_held.load()) {
    std::lock_guard<DeviceMutex> lock(device_mutex);
    drive_changed.notify_all();
  }
}

uint64_t NextWholeSecondSteadyTime() {
  DeviceLock lock;
  return !virtual_drive && cycles != 0 ? NextWholeSecondDue() : UINT64_MAX;
}

uint64_t VirtualTimeOfWholeSecond(uint64_t second) {
  DeviceLock lock;
  if (!virtual_drive || cycles == 0) return UINT64_MAX;
  uint64_t delivered = delivered_cycles.load();
  uint64_t wanted = second * kClockBaseHz;
  if (delivered >= wanted) return virtual_now_ns.load();
  // A periodic interrupt raised and not delivered yet is the first of those
  // still to come.
  uint64_t raised = events - (request_pending.load() ? 1 : 0);
  return PeriodicEventTime(raised + (wanted - delivered + cycles - 1) / cycles);
}

void CatchUpDuePeriodicInterrupts() {
  uint64_t due = realtime_periodic_due.load(std::memory_order_acquire);
  if (due == UINT64_MAX || InterruptsDisabledHere() || DeviceLock::HeldHere()) return;
  uint64_t now = SteadyNanoseconds();
  if (now < due || !TryEnterInterruptLevel()) return;
  {
    DeviceLock lock;
    CatchUpLocked(now);
  }
  LeaveInterruptLevel();
}

void MarkSlaveInterruptInService(int irq) {
  DeviceLock lock;
  PicMarkSlaveInService(irq);
}

void ResetClockModel() {
  clock_thread.Stop();
  DeviceLock lock;
  realtime_hold.store(UINT64_MAX);
  ResetCmos();
  ResetPics();
  ForgetPlainDelivery();
  cycles = 0;
  events = 0;
  virtual_now_ns.store(0);
  request_pending.store(false);
  UpdateFastPath();
  delivered_cycles.store(0);
  RestartSchedule();
}
