// The packet driver's delivery of one frame, inline in every source's play
// loop: the frame is counted, handed to its receiver, and the source is told
// whether the next frame may follow in the same batch.
//
// The record below belongs to the driver (platform/net/host_driver.cpp): the
// foreground writes the handles and the mode with the receivers held off, the
// driver's thread (or the foreground's poll, for a source played from there)
// reads them inside the gate. The sources reach it only through DeliverFrame.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/net/frame_source.h"
#include "platform/net/host_driver.h"
#include "platform/pc/clock_model.h"
#include "platform/pc/interrupt_gate.h"
#include "platform/pc/regs.h"

struct DeliveryState {
  std::atomic<int> receive_mode{0};
  std::atomic<bool> stopping{false};
  int applied_mode = -1;    // the mode the source was last given
  bool strip_vlan = false;  // set with the source, before its frames start
  // When the first handle in use takes every type and has a receiver, every
  // frame goes to it: its receiver and number (in BX's place of a receiver
  // call's first word of registers). Null and 0 otherwise (FindReceiver then
  // finds the frame's handle).
  FarRoutine every_type_receiver = nullptr;
  uint64_t every_type_bx = 0;
  HostDriverStatistics counters{};  // the driver's own
  uint64_t frames_taken = 0;        // this run of mode 6: frames a receiver took
};
extern DeliveryState delivery;

// What DeliverFrame tells the source.
enum class FrameDelivery : uint8_t {
  kGoOn,      // counted and handed on; the next frame may follow in this batch
  kLast,      // counted and handed on; the batch ends here
  kNotTaken,  // the mode no longer plays the source: the frame stays its next one
};

// How a source's frames are delivered, fixed by the source: the lowest
// receive mode it plays in (from 6 on every frame is taken, with no address
// to look at); whether the periodic interrupts due are delivered before each
// frame (every source on the real-time drive; not a source played from the
// foreground's poll, whose periodic interrupts come on the virtual drive,
// never late); whether its frames may have been received with an error. And
// whether VLAN tags are stripped, as the driver was set up: a source's play
// loop is made for either (PlayWithVlanStrip).
struct DeliveryKind {
  int play_mode;
  bool catch_up_ticks;
  bool receive_errors;
  bool strip_vlan = false;
};

// Runs `play` made for the driver's VLAN setting: play.template
// operator()<kind>() with kind.strip_vlan as it is set.
template <DeliveryKind kind, typename Play>
[[gnu::always_inline]] inline decltype(auto) PlayWithVlanStrip(Play play) {
  constexpr DeliveryKind kStripping{kind.play_mode, kind.catch_up_ticks, kind.receive_errors, true};
  if (delivery.strip_vlan) [[unlikely]] {
    return play.template operator()<kStripping>();
  }
  return play.template operator()<kind>();
}

// Enters interrupt level for a batch: on the driver's thread it waits while
// the foreground holds interrupts off, and fails once the driver is being
// removed; from the foreground's poll it enters only if interrupts are on
// right now. False: nothing is entered, the frame stays the source's next.
bool DriverEnterBatch();
void DriverLeaveBatch();

// Parts of the delivery that most frames don't need, in the driver.
// Whether receive mode `mode` (below 6) takes the frame by its destination.
bool ModeAccepts(int mode, const uint8_t* bytes, uint32_t held);
// The receiver of the first handle whose type template the frame matches,
// its number in `bx` as every_type_bx holds it; null when none takes it.
FarRoutine FindReceiver(const uint8_t* bytes, uint32_t held, uint64_t& bx);
// The frame with its VLAN tags taken away first.
void ReceiveUntagged(const SourceFrame& frame, int mode);

// The frame's bytes into the receiver's buffer. Most frames are short: those
// of 16 to 64 bytes are copied as two overlapping blocks of 16 or 32 bytes
// rather than through memcpy's length dispatch, each block read before it is
// written, the second ending where the frame ends. Neither reads or writes
// past `count`, and neither is used when the frame is shorter than both.
inline void CopyFrameBytes(uint8_t* to, const uint8_t* from, uint32_t count) {
  if (count - 16 > 48) {  // count < 16 or count > 64
    if (count > 0) std::memcpy(to, from, count);
    return;
  }
  if (count <= 32) {
    std::memcpy(to, from, 16);
    std::memcpy(to + count - 16, from + count - 16, 16);
    return;
  }
  std::memcpy(to, from, 32);
  std::memcpy(to + count - 32, from + count - 32, 32);
}

// A receiver call's registers: all zero but AX, BX, CX (in `abc`, AX in the
// low 16 bits) and DS:SI.
static_assert(offsetof(Regs, ax) == 0 && offsetof(Regs, bx) == 2 && offsetof(Regs, cx) == 4 &&
              offsetof(Regs, dx) == 6 && offsetof(Regs, si) == 8);
[[gnu::always_inline]] inline void SetReceiverRegs(Regs& regs, uint64_t abc, void* ds_si) {
  regs = ZeroRegs();
  std::memcpy(&regs, &abc, 8);
  regs.ds_si = ds_si;
}

// One frame's bytes, inside the gate: count them and hand them to the
// receiver. The frame's bytes and lengths are read again after the
// receiver's first call, rather than kept across it (no one else writes
// `frame`). Without `check_mode` the mode is known to be 6 or more, which
// takes every frame.
template <bool check_mode = true>
[[gnu::always_inline]] inline void ReceiveBytes(const SourceFrame& frame, int mode) {
  constexpr uint32_t kMaxLength = 65535;  // CX
  HostDriverStatistics& c = delivery.counters;
  if (check_mode && mode < 6 && !ModeAccepts(mode, frame.bytes, frame.held)) return;
  uint32_t length = std::min(frame.wire_length, kMaxLength);
  ++c.packets_in;
  c.bytes_in += length;
  // AX 0 (the buffer wanted), BX the handle, CX the length; then AX 1 (the
  // frame copied), DS:SI the buffer.
  FarRoutine receiver = delivery.every_type_receiver;
  uint64_t abc = delivery.every_type_bx;
  if (receiver == nullptr) [[unlikely]] {
    receiver = FindReceiver(frame.bytes, frame.held, abc);
    if (receiver == nullptr) {
      ++c.packets_lost;
      return;
    }
  }
  abc |= uint64_t{length} << 32;
  Regs first;
  SetReceiverRegs(first, abc, nullptr);
  receiver(first);
  if (first.es_di == nullptr) {
    ++c.packets_lost;
    return;
  }
  auto* buffer = static_cast<uint8_t*>(first.es_di);
  length = static_cast<uint32_t>(abc >> 32);
  uint32_t copied = std::min(frame.held, length);
  CopyFrameBytes(buffer, frame.bytes, copied);
  if (copied < length) std::memset(buffer + copied, 0, length - copied);
  Regs second;
  SetReceiverRegs(second, abc | 1, buffer);
  receiver(second);
  ++delivery.frames_taken;
}

// Counts a frame and hands it to its receiver as receive mode `mode` takes
// it, inside the batch the source has entered (also a frame a source still
// held when its measurement stopped, at the mode that is ending).
template <DeliveryKind kind>
[[gnu::always_inline]] inline void HandOnFrame(const SourceFrame& frame, int mode) {
  if constexpr (kind.catch_up_ticks) {
    CatchUpPeriodicInterrupts();  // the frame sees every tick due by its arrival
  }
  if (kind.receive_errors && frame.receive_error) [[unlikely]] {
    ++delivery.counters.errors_in;
  } else if constexpr (kind.strip_vlan) {
    ReceiveUntagged(frame, mode);
  } else {
    ReceiveBytes<(kind.play_mode < 6)>(frame, mode);
  }
}

// Hands a ready frame on, inside the batch the source has entered. The mode
// is read here: after set_rcv_mode has returned, no frame of the old mode
// follows. The batch ends after this frame when the mode has changed, the
// foreground wants interrupts off, or the driver is stopping.
template <DeliveryKind kind>
[[gnu::always_inline]] inline FrameDelivery DeliverFrame(const SourceFrame& frame) {
  int mode = delivery.receive_mode.load(std::memory_order_acquire);
  if (mode < kind.play_mode) return FrameDelivery::kNotTaken;
  HandOnFrame<kind>(frame, mode);
  if (mode != delivery.applied_mode || InterruptsDisabled() ||
      delivery.stopping.load(std::memory_order_relaxed)) {
    return FrameDelivery::kLast;
  }
  return FrameDelivery::kGoOn;
}

// The play loop of a source that readies its frames one at a time:
// `ready(frame, may_wait)` gets the next frame ready in `frame` (or says it
// isn't, or that there are no more), `consume()` moves past a frame handed on.
enum class FrameReady : uint8_t { kReady, kNotYet, kNoMore };
template <DeliveryKind kind, typename Ready, typename Consume>
[[gnu::always_inline]] inline SourcePlay PlayReadyFramesAs(int count, bool may_wait, Ready ready,
                                                           Consume consume) {
  SourceFrame frame;
  FrameReady got = ready(frame, may_wait);
  if (got != FrameReady::kReady) {
    return got == FrameReady::kNoMore ? SourcePlay::kEnded : SourcePlay::kNothingYet;
  }
  if (!DriverEnterBatch()) return SourcePlay::kNothingYet;
  SourcePlay played = SourcePlay::kPlayed;
  for (int in_batch = 1;; ++in_batch) {
    FrameDelivery delivered = DeliverFrame<kind>(frame);
    if (delivered == FrameDelivery::kNotTaken) break;
    consume();
    if (delivered == FrameDelivery::kLast || in_batch >= count) break;
    got = ready(frame, false);
    if (got != FrameReady::kReady) [[unlikely]] {
      if (got == FrameReady::kNoMore) played = SourcePlay::kEnded;
      break;
    }
  }
  DriverLeaveBatch();
  return played;
}

template <DeliveryKind kind, typename Ready, typename Consume>
[[gnu::always_inline]] inline SourcePlay PlayReadyFrames(int count, bool may_wait, Ready ready,
                                                         Consume consume) {
  return PlayWithVlanStrip<kind>(
      [&]<DeliveryKind as>() { return PlayReadyFramesAs<as>(count, may_wait, ready, consume); });
}
