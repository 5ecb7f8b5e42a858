// The accounting receiver and its counters.
//
// The receiver runs on the driver's interrupt level, one frame at a time, and
// is the only writer of every counter while a measurement runs: a counter
// step is a relaxed load and store of one atomic, which the foreground reads
// whole, and no step needs a locked instruction.
//
// The per-second accumulators are running totals that only the receiver
// writes. A take reads the total once and hands out its growth since the total
// the previous take read: one read, so a frame counted meanwhile falls wholly
// into this take or the next, exactly as with a read-and-zero exchange.
#include "accounting/frame_accounting.h"

#include <cstring>

#include "accounting/capture_buffer.h"
#include "accounting/capture_filter.h"
#include "accounting/node_table.h"

namespace {

uint8_t receive_buffer[kReceiveBufferSize];
uint8_t long_frame_buffer[kLongFrameBufferSize];

// What the receiver touches for every frame, together: the first cache line
// holds the counters every frame steps, the second the rest.
struct alignas(64) ReceiverState {
  ByteCounter bytes_total{0};
  AccountingCounter protocol_counters[kProtocolCounterCount];
  AccountingCounter size_counters[kSizeCounterCount];
  AccountingCounter frames_total{0};
  // What the first call handed out, for the second call.
  uint16_t announced_length = 0;
  uint8_t* announced_buffer = receive_buffer;
};
ReceiverState receiver;
// The totals as the previous take read them (foreground only).
uint32_t frames_taken = 0;
uint64_t bytes_taken = 0;

template <typename Counter, typename Amount>
inline void Add(Counter& counter, Amount amount) {
  counter.store(counter.load(std::memory_order_relaxed) + amount, std::memory_order_relaxed);
}

inline void Bump(AccountingCounter& counter) { Add(counter, 1u); }

template <typename Value>
Value TakeGrowth(const std::atomic<Value>& total, Value& taken) {
  Value now = total.load(std::memory_order_relaxed);
  Value growth = now - taken;
  taken = now;
  return growth;
}

// A frame while capture is on: its station, then the capture if the frame
// passes the filter. Out of line, so that the common path keeps its few
// registers; flattened like the receiver, so that a capture makes no further
// calls.
[[gnu::noinline, gnu::flatten]] void AttributeAndCapture(const uint8_t* bytes,
                                                         const uint8_t* buffer, uint16_t length,
                                                         FrameClass frame_class) {
  AttributeFrameToNode(bytes, frame_class);
  if (CaptureFilterPasses(bytes, frame_class.protocol)) CaptureFrame(buffer, length);
}

// The counting of a frame, whose bytes are read at `bytes`; the capture takes
// its 64 bytes from `buffer`, where the frame was received.
[[gnu::always_inline]] inline void CountBytes(const uint8_t* bytes, const uint8_t* buffer,
                                              uint16_t length) {
  FrameClass frame_class = ClassifyFrame(bytes);
  if (frame_class.snap) Bump(receiver.protocol_counters[kCounterSnap]);
  Bump(receiver.protocol_counters[ProtocolCounterElement(frame_class.protocol)]);
  Bump(receiver.size_counters[SizeClassOf(length)]);
  Bump(receiver.frames_total);
  Add(receiver.bytes_total, uint64_t{length});
  // The station last, with nothing after it: its rare paths end the frame.
  if (CaptureOn()) [[unlikely]] {
    AttributeAndCapture(bytes, buffer, length, frame_class);
    return;
  }
  AttributeFrameToNode(bytes, frame_class);
}

// The bytes the class, the station and the filter read: up to the end of an
// IP source address after an LLC/SNAP header.
constexpr uint16_t kBytesRead = 38;

// A frame shorter than the bytes read: they are read from a copy that holds
// zeros past the frame, as the capture list reads a captured frame, and not
// from the buffer, where the frame before left its bytes. The capture keeps
// the buffer as it is, as the hex dump shows it.
[[gnu::noinline, gnu::cold]] void CountShortFrame(const uint8_t* frame, uint16_t length) {
  uint8_t bytes[kCaptureBytes] = {};
  std::memcpy(bytes, frame, length);
  CountBytes(bytes, frame, length);
}

[[gnu::always_inline]] inline void CountFrame(const uint8_t* frame, uint16_t length) {
  if (length < kBytesRead) [[unlikely]] {
    CountShortFrame(frame, length);
    return;
  }
  CountBytes(frame, frame, length);
}

}  // namespace

void AccountFrame(const uint8_t* frame, uint16_t length) { CountFrame(frame, length); }

// Flattened: with link-time optimisation the station lookup of the other file
// is inlined too, and the common path of a frame makes no call.
[[gnu::flatten]] void AccountingReceiver(Regs& regs) {
  if (regs.ax == 0) {
    receiver.announced_length = regs.cx;
    receiver.announced_buffer = regs.cx <= kReceiveBufferSize ? receive_buffer : long_frame_buffer;
    regs.es_di = receiver.announced_buffer;
    return;
  }
  if (regs.ax == 1) CountFrame(receiver.announced_buffer, receiver.announced_length);
}

void ResetAccounting() {
  receiver.frames_total.store(0, std::memory_order_relaxed);
  receiver.bytes_total.store(0, std::memory_order_relaxed);
  frames_taken = 0;
  bytes_taken = 0;
  for (AccountingCounter& counter : receiver.protocol_counters)
    counter.store(0, std::memory_order_relaxed);
  for (AccountingCounter& counter : receiver.size_counters)
    counter.store(0, std::memory_order_relaxed);
  ClearNodeTable();
  ResetCapture();
}

uint32_t TakeSecondFrames() { return TakeGrowth(receiver.frames_total, frames_taken); }

uint64_t TakeSecondBytes() { return TakeGrowth(receiver.bytes_total, bytes_taken); }

bool CountedSinceTake() {
  return receiver.frames_total.load(std::memory_order_relaxed) != frames_taken ||
         receiver.bytes_total.load(std::memory_order_relaxed) != bytes_taken;
}

const AccountingCounter* CountedFrames() { return &receiver.frames_total; }

const ByteCounter* CountedBytes() { return &receiver.bytes_total; }

const AccountingCounter* ProtocolCounters() { return receiver.protocol_counters; }

const AccountingCounter* SizeCounters() { return receiver.size_counters; }

void CopyProtocolCounters(uint32_t out[kProtocolCounterCount]) {
  for (int i = 0; i < kProtocolCounterCount; ++i) {
    out[i] = receiver.protocol_counters[i].load(std::memory_order_relaxed);
  }
}

void CopySizeCounters(uint32_t out[kSizeCounterCount]) {
  for (int i = 0; i < kSizeCounterCount; ++i) {
    out[i] = receiver.size_counters[i].load(std::memory_order_relaxed);
  }
}
