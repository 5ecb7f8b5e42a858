// Scrapes on a thread of their own while the receiver counts and the
// foreground steps seconds and starts measurements: every reading is whole,
// the counters never go down, and the last reading holds every frame.
#include <gtest/gtest.h>

#include <thread>

#include "platform/metrics/meter.h"

namespace {

std::atomic<uint32_t> frames{0};
std::atomic<uint64_t> bytes{0};
std::atomic<uint32_t> protocol[kMeterProtocolCount];
std::atomic<uint32_t> sizes[kMeterSizeCount];

template <typename Value>
void Bump(std::atomic<Value>& c, uint32_t n) {
  c.store(c.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
}

// One frame, as the receiver counts it: its class first, the totals last.
void CountFrame() {
  Bump(protocol[2], 1);
  Bump(sizes[0], 1);
  Bump(frames, 1);
  Bump(bytes, 64);
}

void ResetCounters() {
  frames = 0;
  bytes = 0;
  for (auto& c : protocol) c = 0;
  for (auto& c : sizes) c = 0;
}

TEST(MeterThreads, ScrapesDuringMeasurementsSeeCountersOnlyGrow) {
  ResetMeter();
  std::atomic<bool> done{false};
  std::atomic<uint64_t> readings{0};
  std::thread scraper([&] {
    uint64_t last_frames = 0, last_ip = 0, last_bytes = 0;
    while (!done.load(std::memory_order_acquire)) {
      MeterReading r;
      ReadMeter(r);
      EXPECT_GE(r.frames, last_frames);
      EXPECT_GE(r.protocol[2], last_ip);
      EXPECT_GE(r.bytes, last_bytes);
      last_frames = r.frames;
      last_ip = r.protocol[2];
      last_bytes = r.bytes;
      readings.fetch_add(1, std::memory_order_relaxed);
    }
  });

  uint64_t counted = 0;
  for (int measurement = 0; measurement < 20; ++measurement) {
    // The receiver counts on its own thread between the start and the end.
    ResetCounters();
    MeterAnalysisStart(&frames, &bytes, protocol, sizes);
    std::thread receiver([] {
      for (int i = 0; i < 3000; ++i) CountFrame();
    });
    for (int second = 0; second < 5; ++second) MeterAnalysisSecond(1, 64, 1);
    receiver.join();
    MeterMeasurementEnd();
    counted += 3000;
    // A monitor measurement between them adds the driver's figures.
    MeterMonitorStart();
    MeterMonitorSecond(10, 640, 0);
    MeterMeasurementEnd();
    counted += 10;
  }
  // Until the scraper has read at least once after the last measurement.
  uint64_t seen = readings.load();
  while (readings.load() < seen + 2) std::this_thread::yield();
  done.store(true, std::memory_order_release);
  scraper.join();

  MeterReading r;
  ReadMeter(r);
  EXPECT_EQ(r.frames, counted);
  EXPECT_EQ(r.bytes, counted * 64);
  EXPECT_EQ(r.protocol[2], 20u * 3000);
}

}  // namespace
