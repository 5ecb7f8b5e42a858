// The steady ticks of the virtual drive. The last plain delivery is kept as
// how it found the chips, how it left them, their change counts as it left
// them and its handler; a periodic interrupt that finds the chips so again,
// with the same handler and schedule, would run that handler through the
// same port accesses with the same answers (the handler's port accesses
// depend only on what the ports answer) and so leave the chips as it left
// them. Only the handler's own records and the time differ, and those the
// handler's host repeat and the schedule account for.
#include "platform/pc/steady_ticks.h"

#include <algorithm>
#include <atomic>
#include <bit>

#include "platform/pc/clock_drive.h"
#include "platform/pc/clock_model.h"
#include "platform/pc/cmos_clock.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/pic.h"
#include "platform/pc/port_trace.h"

namespace {

constexpr uint8_t kClockVector = 0x70;

// Both chips' registers, as a delivery found or left them.
struct ChipRegisters {
  CmosRegisters cmos;
  PicRegisters pics;
  bool operator==(const ChipRegisters&) const = default;
};
// The chips' change counts: while they stand still, so do the chips.
struct ChipChanges {
  uint64_t cmos;
  uint64_t pics;
  bool operator==(const ChipChanges&) const = default;
};

// The last plain delivery of the virtual drive and what it tells; what every
// steady tick reads comes first, the chips' registers last.
struct PlainDelivery {
  bool valid;
  // A delivery into the chips as left found them as found: while the counts
  // stay at left_at, the next periodic interrupt finds them so again.
  bool repeats;
  bool runs;  // the handler has a routine (else the BIOS's stands in)
  VectorAddress handler;
  uint64_t generation;
  ChipChanges left_at;  // the counts as the delivery left the chips
  ChipRegisters found;
  ChipRegisters left;
};
PlainDelivery last_delivery{};
// How the delivery under way found the chips (BeginPlainDelivery).
ChipRegisters found_now{};
VectorAddress handler_now = nullptr;
uint64_t generation_now = 0;

ChipRegisters SaveChips() { return ChipRegisters{SaveCmos(), SavePics()}; }
ChipChanges ChipChangesNow() { return ChipChanges{CmosChanges(), PicChanges()}; }

// Periodic interrupts from the k-th after origin_ns whose time is at most
// `target`: the greatest k with PeriodicEventOffset(k) <= target - origin_ns.
uint64_t EventsDueBy(uint64_t target) {
  const PeriodicSchedule& schedule = periodic_schedule;
  if (target < schedule.origin_ns) return 0;
  // PeriodicEventOffset(k) is floor(k * cycles * 1e9 / 32768): k is at most
  // ((span + 1) * 32768 - 1) / (cycles * 1e9). With cycles = 2^c, that is
  // ((span + 1) * 2^(15 - c) - 1) / 1e9, which needs no 128 bits while the
  // shifted span fits in 64 (spans of weeks at the fastest rate).
  uint64_t span = target - schedule.origin_ns;
  int shift = std::countr_zero(kClockBaseHz) - std::countr_zero(schedule.cycles);
  if (span < (UINT64_MAX >> shift)) return (((span + 1) << shift) - 1) / kNanosecondsPerSecond;
  unsigned __int128 limit = (static_cast<unsigned __int128>(span) + 1) * kClockBaseHz - 1;
  return static_cast<uint64_t>(
      limit / (static_cast<unsigned __int128>(schedule.cycles) * kNanosecondsPerSecond));
}

}  // namespace

void BeginPlainDelivery() {
  last_delivery.valid = false;
  last_delivery.repeats = false;
  found_now = SaveChips();
  handler_now = GetVector(kClockVector);
  generation_now = periodic_schedule.generation;
}

void EndPlainDelivery(bool delivered) {
  if (!delivered || port_trace_on.load(std::memory_order_relaxed)) return;
  if (periodic_schedule.generation != generation_now) return;
  if (GetVector(kClockVector) != handler_now) return;
  bool runs = handler_now != nullptr && handler_now->routine != nullptr;
  last_delivery = PlainDelivery{
      true, false, runs, handler_now, generation_now, ChipChangesNow(), found_now, SaveChips()};
}

void ForgetPlainDelivery() { last_delivery = PlainDelivery{}; }

bool SteadyTickDueBy(uint64_t target) {
  const PlainDelivery& last = last_delivery;
  // A change of the rate or the drive moves the generation.
  if (!last.repeats || last.generation != periodic_schedule.generation) return false;
  if (virtual_clock_request_pending.load(std::memory_order_relaxed)) return false;
  if (PeriodicEventTime(periodic_schedule.events + 1) > target) return false;
  if (port_trace_on.load(std::memory_order_relaxed)) return false;
  if (GetVector(kClockVector) != last.handler) return false;
  return ChipChangesNow() == last.left_at;
}

bool RaisedTickIsSteady() {
  const PlainDelivery& last = last_delivery;
  if (!last.valid || last.generation != periodic_schedule.generation) return false;
  if (port_trace_on.load(std::memory_order_relaxed)) return false;
  VectorAddress handler = GetVector(kClockVector);
  if (handler != last.handler) return false;
  if (last.runs && handler->host_repeat == nullptr) return false;
  return SaveChips() == last.found;
}

uint64_t SteadyTicksDueBy(uint64_t target) {
  const PeriodicSchedule& schedule = periodic_schedule;
  // One alone, the common case of a busy wire's tick between two frames,
  // needs no count of those due.
  if (PeriodicEventTime(schedule.events + 2) > target) return 1;
  uint64_t to_second =
      TicksToWholeSecond(periodic_cycles_delivered.load(std::memory_order_relaxed));
  return std::min(to_second, EventsDueBy(target) - schedule.events);
}

bool ChipsAsLastDeliveryLeft() {
  return last_delivery.valid && ChipChangesNow() == last_delivery.left_at;
}

uint64_t DeliverSteadyTicks(uint64_t count, bool put_back, bool untouched) {
  PlainDelivery& last = last_delivery;
  PeriodicSchedule& schedule = periodic_schedule;
  if (put_back) {
    RestoreCmos(last.left.cmos);
    RestorePics(last.left.pics);
    last.left_at = ChipChangesNow();
    last.repeats = untouched;
    virtual_clock_request_pending.store(false, std::memory_order_release);
  }
  schedule.events += count;
  virtual_clock_ns.store(PeriodicEventTime(schedule.events), std::memory_order_release);
  // Steady ticks come only on the virtual drive, whose next one is due then.
  uint64_t next = PeriodicEventTime(schedule.events + 1);
  virtual_clock_next_due.store(next, std::memory_order_release);
  uint64_t before = periodic_cycles_delivered.load(std::memory_order_relaxed);
  uint64_t after = before + count * schedule.cycles;
  periodic_cycles_delivered.store(after);
  if (last.runs) last.handler->host_repeat(static_cast<uint32_t>(count));
  if (after / kClockBaseHz != before / kClockBaseHz) RunWholeSecondHook();
  return next;
}
