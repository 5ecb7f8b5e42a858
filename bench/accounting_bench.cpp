// The accounting receiver on frames held in memory: the driver's two calls
// per frame, the first 64 bytes of each frame copied into the buffer handed
// out (all that the receiver reads), with an everyday mix of protocols and
// sizes from a given number of senders.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "accounting/capture_buffer.h"
#include "accounting/frame_accounting.h"
#include "platform/pc/regs.h"

namespace {

struct HeldFrame {
  uint8_t bytes[64];
  uint16_t length;
};

// Bytes 12.. of each kind of frame, with how often it occurs (per 100).
struct Kind {
  int weight;
  std::vector<uint8_t> from_byte_12;
};

const Kind kKinds[] = {
    {62, {0x08, 0x00, 0x45, 0x00}},                                           // IPv4
    {5, {0x08, 0x06, 0x00, 0x01}},                                            // ARP
    {4, {0x81, 0x37, 0xFF, 0xFF}},                                            // IPX, Ethernet II
    {2, {0x00, 0x40, 0xFF, 0xFF}},                                            // IPX, raw 802.3
    {2, {0x00, 0x40, 0xE0, 0xE0, 0x03}},                                      // IPX, 802.2
    {2, {0x00, 0x40, 0xAA, 0xAA, 0x03, 0x08, 0x00, 0x07, 0x80, 0x9B}},        // AppleTalk, SNAP
    {2, {0x80, 0x9B}},                                                        // AppleTalk
    {4, {0x00, 0x40, 0xF0, 0xF0, 0x03}},                                      // NetBEUI
    {3, {0x00, 0x26, 0x42, 0x42, 0x03}},                                      // spanning tree
    {2, {0x00, 0x40, 0xAA, 0xAA, 0x03, 0x00, 0x00, 0x00, 0x08, 0x00, 0x45}},  // IP, SNAP
    {12, {0x86, 0xDD, 0x60}},                                                 // IPv6
};

const uint16_t kLengths[] = {60, 60, 60, 64, 66, 90, 128, 200, 576, 1024, 1514, 1514, 1514};

std::vector<HeldFrame> MakeFrames(uint32_t senders, size_t count) {
  std::mt19937 random(1234);
  std::vector<int> kind_of;
  for (size_t k = 0; k < sizeof kKinds / sizeof kKinds[0]; ++k) {
    for (int w = 0; w < kKinds[k].weight; ++w) kind_of.push_back(static_cast<int>(k));
  }
  std::vector<HeldFrame> frames(count);
  for (HeldFrame& frame : frames) {
    std::memset(frame.bytes, 0, sizeof frame.bytes);
    uint32_t sender = random() % senders;
    const uint8_t destination[6] = {0x00, 0x00, 0x0E, 0x00, 0x00, 0x01};
    const uint8_t source[6] = {0x00,
                               0x00,
                               0x0E,
                               static_cast<uint8_t>(sender >> 16),
                               static_cast<uint8_t>(sender >> 8),
                               static_cast<uint8_t>(sender)};
    std::memcpy(frame.bytes, destination, 6);
    std::memcpy(frame.bytes + 6, source, 6);
    const Kind& kind = kKinds[kind_of[random() % kind_of.size()]];
    std::memcpy(frame.bytes + 12, kind.from_byte_12.data(), kind.from_byte_12.size());
    // A few source IP addresses per station.
    uint32_t ip = 0x0A000000u | (sender << 2) | (random() % 8 == 0 ? 1 : 0);
    std::memcpy(frame.bytes + 26, &ip, 4);
    std::memcpy(frame.bytes + 34, &ip, 4);
    frame.length = kLengths[random() % (sizeof kLengths / sizeof kLengths[0])];
  }
  return frames;
}

void ReceiveFrames(benchmark::State& state, uint32_t senders, uint16_t capture_mode) {
  std::vector<HeldFrame> frames = MakeFrames(senders, 1 << 13);
  if (capture_mode != kCaptureOff && AllocCaptureBuffer() != 0) {
    state.SkipWithError("no capture block");
    return;
  }
  ResetAccounting();
  RestartCapture();
  SetCaptureMode(capture_mode);
  size_t next = 0;
  Regs first = ZeroRegs();
  Regs second = ZeroRegs();
  for (auto _ : state) {
    const HeldFrame& frame = frames[next];
    next = (next + 1) & (frames.size() - 1);
    first.ax = 0;
    first.cx = frame.length;
    AccountingReceiver(first);
    std::memcpy(first.es_di, frame.bytes, sizeof frame.bytes);
    second.ax = 1;
    second.cx = frame.length;
    AccountingReceiver(second);
  }
  state.SetItemsProcessed(state.iterations());
  benchmark::DoNotOptimize(TakeSecondFrames());
  SetCaptureMode(kCaptureOff);
  if (capture_mode != kCaptureOff) FreeCaptureBuffer();
}

// The driver's side alone: stepping through the frames and copying 64 bytes,
// to subtract from the figures above.
void BM_CopyOnlyBaseline(benchmark::State& state) {
  std::vector<HeldFrame> frames = MakeFrames(400, 1 << 13);
  static uint8_t buffer[64];
  size_t next = 0;
  for (auto _ : state) {
    const HeldFrame& frame = frames[next];
    next = (next + 1) & (frames.size() - 1);
    std::memcpy(buffer, frame.bytes, sizeof frame.bytes);
    benchmark::DoNotOptimize(buffer);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Receiver400Stations(benchmark::State& state) { ReceiveFrames(state, 400, kCaptureOff); }
void BM_Receiver512Stations(benchmark::State& state) { ReceiveFrames(state, 512, kCaptureOff); }
void BM_Receiver5000SendersTableFull(benchmark::State& state) {
  ReceiveFrames(state, 5000, kCaptureOff);
}
void BM_Receiver400StationsRingCapture(benchmark::State& state) {
  ReceiveFrames(state, 400, kCaptureRing);
}

BENCHMARK(BM_CopyOnlyBaseline);
BENCHMARK(BM_Receiver400Stations);
BENCHMARK(BM_Receiver512Stations);
BENCHMARK(BM_Receiver5000SendersTableFull);
BENCHMARK(BM_Receiver400StationsRingCapture);

}  // namespace

BENCHMARK_MAIN();
