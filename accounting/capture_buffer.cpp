// The capture slots. The receiver fills a slot and then publishes it by
// storing the next-slot number (release); the foreground switches the mode
// and reads the slots only between measurements.
#include "accounting/capture_buffer.h"

#include <atomic>
#include <cstring>

#include "accounting/time_base.h"
#include "platform/dos/dos.h"

namespace {

// Keeps the leading bytes, length and interval of each captured frame in parallel slots and reads
// them back oldest first. CaptureFrame writes the slot at next_slot, then moves that number on; in
// ring mode the move past the last slot sets wrapped, and from then on next_slot also marks the
// oldest frame. The per-frame readers go through SlotOf, which turns a chronological number into a
// slot. CaptureFrame stores nothing until AllocCaptureBuffer has succeeded.
constexpr uint32_t kCaptureBlockSize = uint32_t{kCaptureSlots} * kCaptureBytes;

std::atomic<uint8_t*> capture_data{nullptr};
uint16_t capture_lengths[kCaptureSlots];
uint32_t capture_intervals[kCaptureSlots];
std::atomic<uint16_t> next_slot{0};
std::atomic<uint16_t> wrapped{0};
// Ticks from the start of the capture to the oldest frame still held, less
// that frame's own interval: the intervals of the frames the ring overwrote.
std::atomic<uint64_t> overwritten_ticks{0};
std::atomic<CaptureMode> capture_mode{kCaptureOff};

// Before a wrap, slot order is time order. After it, the slot due to be written next holds the
// oldest frame: with next_slot 3, frame 0 is slot 3 and frame 998 is (3 + 998) % 1000 = slot 1.
uint16_t SlotOf(uint16_t n) {
  n = static_cast<uint16_t>(n % kCaptureSlots);
  if (wrapped.load(std::memory_order_acquire) == 0) return n;
  return static_cast<uint16_t>((next_slot.load(std::memory_order_acquire) + n) % kCaptureSlots);
}

}  // namespace

int AllocCaptureBuffer() {
  if (capture_data.load() != nullptr) {
    RestartCapture();
    return 0;
  }
  void* block = AllocBlock(kCaptureBlockSize);
  if (block == nullptr) return -1;
  std::memset(block, 0, kCaptureBlockSize);
  RestartCapture();
  // Published last, since CaptureFrame takes a non-null pointer as leave to write.
  capture_data.store(static_cast<uint8_t*>(block), std::memory_order_release);
  return 0;
}

void FreeCaptureBuffer() {
  capture_mode.store(kCaptureOff);
  uint8_t* block = capture_data.exchange(nullptr);
  FreeBlock(block);
}

void RestartCapture() {
  overwritten_ticks.store(0, std::memory_order_relaxed);
  next_slot.store(0, std::memory_order_release);
  wrapped.store(0, std::memory_order_release);
}

void SetCaptureMode(CaptureMode mode) { capture_mode.store(mode, std::memory_order_release); }

CaptureMode GetCaptureMode() { return capture_mode.load(std::memory_order_acquire); }

uint16_t CapturedCount() {
  if (wrapped.load(std::memory_order_acquire) != 0 &&
      capture_mode.load(std::memory_order_acquire) == kCaptureOff) {
    return kCaptureSlots;
  }
  return next_slot.load(std::memory_order_acquire);
}

uint16_t CaptureWrapped() { return wrapped.load(std::memory_order_acquire); }

const uint8_t* CapturedFrame(uint16_t n) {
  uint8_t* data = capture_data.load(std::memory_order_acquire);
  if (data == nullptr) return nullptr;
  return data + uint32_t{SlotOf(n)} * kCaptureBytes;
}

uint16_t CapturedLength(uint16_t n) { return capture_lengths[SlotOf(n)]; }

uint32_t CapturedInterval(uint16_t n) { return capture_intervals[SlotOf(n)]; }

uint64_t OverwrittenCaptureTicks() { return overwritten_ticks.load(std::memory_order_acquire); }

bool CaptureOn() { return capture_mode.load(std::memory_order_relaxed) != kCaptureOff; }

void CaptureFrame(const uint8_t* frame, uint16_t length) {
  uint8_t* data = capture_data.load(std::memory_order_acquire);
  if (data == nullptr) return;  // no block: nothing can be captured
  CaptureMode mode = capture_mode.load(std::memory_order_acquire);
  uint16_t slot = next_slot.load(std::memory_order_relaxed);
  if ((mode != kCaptureUntilFull && mode != kCaptureRing) || slot >= kCaptureSlots) return;
  if (wrapped.load(std::memory_order_relaxed) != 0) {
    // The old interval is added before it is overwritten below. If the first two frames had
    // intervals 5 and 7, losing the first makes this 5, and 5 + 7 = 12 ticks still dates the
    // second.
    overwritten_ticks.store(
        overwritten_ticks.load(std::memory_order_relaxed) + capture_intervals[slot],
        std::memory_order_release);
  }
  // Copies 64 bytes whatever the length, so a shorter frame still needs 64 readable bytes.
  std::memcpy(data + uint32_t{slot} * kCaptureBytes, frame, kCaptureBytes);
  capture_lengths[slot] = length;
  capture_intervals[slot] = TakeTicks();
  ++slot;
  if (slot == kCaptureSlots) {
    if (mode == kCaptureRing) {
      next_slot.store(0, std::memory_order_release);
      wrapped.store(1, std::memory_order_release);
      return;
    }
    // Full: off, unless the foreground has switched the mode meanwhile.
    CaptureMode expected = kCaptureUntilFull;
    // The count of 1000 goes out before the mode turns off, so a reader that sees the capture end
    // here finds every slot counted. Left at 1000, it also makes the slot test above refuse frames
    // until a restart.
    next_slot.store(slot, std::memory_order_release);
    capture_mode.compare_exchange_strong(expected, kCaptureOff);
    return;
  }
  next_slot.store(slot, std::memory_order_release);
}

void ResetCapture() {
  capture_mode.store(kCaptureOff, std::memory_order_release);
  RestartCapture();
}
