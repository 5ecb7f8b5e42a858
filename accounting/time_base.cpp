// The time base over the PC/AT real-time clock and the slave interrupt
// controller.
//
// The handler and the foreground share only the counters below. They are
// atomics: the handler adds, TakeTicks exchanges (read and zero in one step),
// TakePendingSecond decrements only if positive with a compare-and-swap loop.
#include "accounting/time_base.h"

#include <atomic>
#include <cstdint>

#include "platform/pc/interrupts.h"
#include "platform/pc/ports.h"

namespace {

constexpr uint16_t kCmosIndex = 0x70;
constexpr uint16_t kCmosData = 0x71;
constexpr uint16_t kSlaveCommand = 0xA0;
constexpr uint16_t kSlaveMask = 0xA1;
constexpr uint16_t kMasterCommand = 0x20;
constexpr uint8_t kRegisterA = 0x0A;
constexpr uint8_t kRegisterB = 0x0B;
constexpr uint8_t kRegisterC = 0x0C;
constexpr uint8_t kEndOfInterrupt = 0x20;
constexpr uint8_t kReadInService = 0x0B;
constexpr uint8_t kClockVector = 0x70;

struct TimeBase {
  uint16_t ticks_per_second;
  uint8_t rate_code;
  std::atomic<uint32_t> ticks_since_take;
  std::atomic<int16_t> countdown;
  std::atomic<int16_t> pending_seconds;
  std::atomic<uint16_t> running;
  // The rate in force since StartTimeBase; the handler reloads the countdown
  // from it, so SelectTickRate during a measurement waits for the next start.
  std::atomic<int16_t> reload;
  VectorAddress previous_handler;
  uint8_t saved_a;
  uint8_t saved_b;
};

TimeBase time_base{2, 15, {0}, {0}, {0}, {0}, {2}, nullptr, 0, 0};

// The image vector 70h points at while the time base runs.
const uint8_t kTickHandlerCode[] = {0x66, 0x60, 0x1E, 0x06};  // pushad; push ds; push es
const HandlerImage kTickHandlerImage = {kTickHandlerCode, sizeof kTickHandlerCode, TickHandler,
                                        RepeatTickHandler};

void MaskClockIrq() {
  DisableInterrupts();
  OutByte(kSlaveMask, InByte(kSlaveMask) | 0x01);
  EnableInterrupts();
}

void UnmaskClockIrq() {
  DisableInterrupts();
  OutByte(kSlaveMask, InByte(kSlaveMask) & 0xFE);
  EnableInterrupts();
}

// The counters' part of one tick.
void CountTick() {
  time_base.ticks_since_take.fetch_add(1, std::memory_order_relaxed);
  // Only the handler changes the countdown while the time base runs.
  int16_t countdown = static_cast<int16_t>(time_base.countdown.load(std::memory_order_relaxed) - 1);
  if (countdown <= 0) {
    countdown = time_base.reload.load(std::memory_order_relaxed);
    time_base.pending_seconds.fetch_add(1, std::memory_order_relaxed);
  }
  time_base.countdown.store(countdown, std::memory_order_relaxed);
}

}  // namespace

void SelectTickRate(uint16_t mode) {
  if (mode == 2) {
    time_base.ticks_per_second = 1024;
    time_base.rate_code = 6;
  } else {
    time_base.ticks_per_second = 2;
    time_base.rate_code = 15;
  }
}

uint16_t SelectedTicksPerSecond() { return time_base.ticks_per_second; }

void StartTimeBase() {
  time_base.ticks_since_take.store(0, std::memory_order_relaxed);
  time_base.reload.store(static_cast<int16_t>(time_base.ticks_per_second),
                         std::memory_order_relaxed);
  time_base.countdown.store(static_cast<int16_t>(time_base.ticks_per_second),
                            std::memory_order_relaxed);
  time_base.pending_seconds.store(0, std::memory_order_relaxed);
  time_base.running.store(1, std::memory_order_relaxed);

  time_base.previous_handler = GetVector(kClockVector);
  MaskClockIrq();
  SetVector(kClockVector, &kTickHandlerImage);

  DisableInterrupts();
  OutByte(kCmosIndex, kRegisterA);
  uint8_t old_a = InByte(kCmosData);
  OutByte(kCmosIndex, kRegisterA);
  OutByte(kCmosData, static_cast<uint8_t>((time_base.rate_code & 0x0F) | (old_a & 0xF0)));
  EnableInterrupts();
  time_base.saved_a = old_a;

  DisableInterrupts();
  OutByte(kCmosIndex, kRegisterB);
  uint8_t old_b = InByte(kCmosData);
  OutByte(kCmosIndex, kRegisterB);
  OutByte(kCmosData, static_cast<uint8_t>((old_b & 0x8F) | 0x40));
  EnableInterrupts();
  time_base.saved_b = old_b;

  UnmaskClockIrq();
}

void StopTimeBase() {
  MaskClockIrq();
  SetVector(kClockVector, time_base.previous_handler);
  UnmaskClockIrq();

  DisableInterrupts();
  OutByte(kCmosIndex, kRegisterB);
  OutByte(kCmosData, time_base.saved_b);
  OutByte(kCmosIndex, kRegisterA);
  OutByte(kCmosData, time_base.saved_a);
  EnableInterrupts();

  time_base.previous_handler = nullptr;
  time_base.running.store(0, std::memory_order_relaxed);
}

int TimeBaseRunning() { return time_base.running.load(std::memory_order_relaxed); }

uint32_t TakeTicks() { return time_base.ticks_since_take.exchange(0, std::memory_order_relaxed); }

bool TakePendingSecond() {
  int16_t pending = time_base.pending_seconds.load(std::memory_order_relaxed);
  while (pending > 0) {
    if (time_base.pending_seconds.compare_exchange_weak(pending, static_cast<int16_t>(pending - 1),
                                                        std::memory_order_relaxed)) {
      return true;
    }
  }
  return false;
}

uint32_t TakePendingSeconds(uint32_t most) {
  int16_t pending = time_base.pending_seconds.load(std::memory_order_relaxed);
  while (pending > 0) {
    int16_t taken = static_cast<int16_t>(static_cast<uint32_t>(pending) < most ? pending : most);
    if (time_base.pending_seconds.compare_exchange_weak(
            pending, static_cast<int16_t>(pending - taken), std::memory_order_relaxed)) {
      return static_cast<uint32_t>(taken);
    }
  }
  return 0;
}

void TickHandler(Regs&) {
  // Nothing of the interrupted code's registers is touched here: the Regs
  // record passes through unchanged.
  CountTick();
  DisableInterrupts();
  OutByte(kCmosIndex, kRegisterC);
  InByte(kCmosData);  // acknowledges the clock
  OutByte(kSlaveCommand, kEndOfInterrupt);
  OutByte(kSlaveCommand, kReadInService);
  if (InByte(kSlaveCommand) == 0) OutByte(kMasterCommand, kEndOfInterrupt);
  OutByte(kCmosIndex, kRegisterC);
  InByte(kCmosData);
  EnableInterrupts();  // the IRET restores the interrupted code's flag
}

void RepeatTickHandler(uint32_t count) {
  if (count <= 1) {
    if (count == 1) CountTick();  // a busy wire's tick between two frames
    return;
  }
  int64_t countdown = time_base.countdown.load(std::memory_order_relaxed);
  int64_t reload = time_base.reload.load(std::memory_order_relaxed);
  if (reload < 1) {
    // Not a rate StartTimeBase sets: tick by tick.
    for (uint32_t i = 0; i < count; ++i) CountTick();
    return;
  }
  time_base.ticks_since_take.fetch_add(count, std::memory_order_relaxed);
  // Each tick counts the countdown down and reloads it when it reaches 0 (or
  // finds it there): the first reload comes after `first` ticks, the next
  // every `reload` ticks.
  int64_t first = countdown < 1 ? 1 : countdown;
  if (count < first) {
    time_base.countdown.store(static_cast<int16_t>(countdown - count), std::memory_order_relaxed);
    return;
  }
  int64_t past = count - first;  // ticks after the first reload
  time_base.pending_seconds.fetch_add(static_cast<int16_t>(1 + past / reload),
                                      std::memory_order_relaxed);
  time_base.countdown.store(static_cast<int16_t>(reload - past % reload),
                            std::memory_order_relaxed);
}
