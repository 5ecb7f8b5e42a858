// The accounting receiver and its counters.
//
// The receiver runs on the driver's interrupt level, one frame at a time, and
// is the only writer of the class counters and the node table while a
// measurement runs: a counter step is a relaxed load and store of one atomic,
// which the foreground reads whole. The two per-second accumulators are also
// read and zeroed by the foreground, so the receiver adds to them with an
// atomic add and the foreground takes them with an exchange.
#include "accounting/frame_accounting.h"

#include "accounting/capture_buffer.h"
#include "accounting/capture_filter.h"
#include "accounting/node_table.h"

namespace {

uint8_t receive_buffer[kReceiveBufferSize];
uint8_t long_frame_buffer[kLongFrameBufferSize];
// What the first call handed out, for the second call.
uint16_t announced_length = 0;
uint8_t* announced_buffer = receive_buffer;

AccountingCounter protocol_counters[kProtocolCounterCount];
AccountingCounter size_counters[kSizeCounterCount];
std::atomic<uint32_t> second_frames{0};
std::atomic<uint32_t> second_bytes{0};

inline void Bump(AccountingCounter& counter) {
  counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

}  // namespace

void AccountFrame(const uint8_t* frame, uint16_t length) {
  FrameClass frame_class = ClassifyFrame(frame);
  if (frame_class.snap) Bump(protocol_counters[kCounterSnap]);
  Bump(protocol_counters[ProtocolCounterElement(frame_class.protocol)]);
  Bump(size_counters[SizeClassOf(length)]);
  AttributeFrameToNode(frame, frame_class);
  if (CaptureOn() && CaptureFilterPasses(frame, frame_class.protocol)) {
    CaptureFrame(frame, length);
  }
  second_frames.fetch_add(1, std::memory_order_relaxed);
  second_bytes.fetch_add(length, std::memory_order_relaxed);
}

void AccountingReceiver(Regs& regs) {
  if (regs.ax == 0) {
    announced_length = regs.cx;
    announced_buffer = regs.cx <= kReceiveBufferSize ? receive_buffer : long_frame_buffer;
    regs.es_di = announced_buffer;
    return;
  }
  if (regs.ax == 1) AccountFrame(announced_buffer, announced_length);
}

void ResetAccounting() {
  second_frames.store(0, std::memory_order_relaxed);
  second_bytes.store(0, std::memory_order_relaxed);
  for (AccountingCounter& counter : protocol_counters) counter.store(0, std::memory_order_relaxed);
  for (AccountingCounter& counter : size_counters) counter.store(0, std::memory_order_relaxed);
  ClearNodeTable();
  ResetCapture();
}

uint32_t TakeSecondFrames() { return second_frames.exchange(0, std::memory_order_relaxed); }

uint32_t TakeSecondBytes() { return second_bytes.exchange(0, std::memory_order_relaxed); }

const AccountingCounter* ProtocolCounters() { return protocol_counters; }

const AccountingCounter* SizeCounters() { return size_counters; }

void CopyProtocolCounters(uint32_t out[kProtocolCounterCount]) {
  for (int i = 0; i < kProtocolCounterCount; ++i) {
    out[i] = protocol_counters[i].load(std::memory_order_relaxed);
  }
}

void CopySizeCounters(uint32_t out[kSizeCounterCount]) {
  for (int i = 0; i < kSizeCounterCount; ++i) {
    out[i] = size_counters[i].load(std::memory_order_relaxed);
  }
}
