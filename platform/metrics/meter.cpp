// The meter's record. The foreground is its only writer; scrapes read it on
// the endpoint's thread.
//
// A counter of the run is a 64-bit base plus, while an analysis measurement
// runs, the growth of the receiver's counter since the base last took it in.
// Each per-second step takes the growth into the base, so a 32-bit counter
// never wraps between two takes (a second holds far less than 2^32 frames);
// the bytes, of which a fast second can hold more, are counted in 64 bits.
// The end of a measurement takes the rest. A scrape reads the
// bases and the receiver's counters as they stand.
//
// The writer never waits: it marks the record odd while it changes it and even
// again after; a reader that saw the record odd or changed reads it again.
// Every field is an atomic, so nothing is read half-written, and every access
// to the record is sequentially consistent, so a reader that saw any change
// also sees the mark before it. The receiver's counters are read as the
// foreground reads them, whole and unordered.
#include "platform/metrics/meter.h"

#include <thread>

#include "platform/net/host_driver.h"
#include "platform/net/link_speed.h"

namespace {

using Counter32 = std::atomic<uint32_t>;
using Counter64 = std::atomic<uint64_t>;

// The receiver's counter a tally follows: one of 32 bits or one of 64.
struct Tally {
  std::atomic<uint64_t> base{0};
  std::atomic<uint64_t> taken{0};  // the receiver's counter when the base took it in
  std::atomic<const Counter32*> live{nullptr};
  std::atomic<const Counter64*> live_wide{nullptr};
};

constexpr int kTallyCount = 2 + kMeterProtocolCount + kMeterSizeCount;
constexpr int kFramesTally = 0;
constexpr int kBytesTally = 1;
constexpr int kProtocolTally = 2;
constexpr int kSizeTally = kProtocolTally + kMeterProtocolCount;

struct Record {
  std::atomic<uint32_t> version{0};  // odd while the foreground changes the record
  Tally tallies[kTallyCount];
  std::atomic<uint64_t> errors{0};
  std::atomic<uint64_t> lost{0};
  std::atomic<uint32_t> second_frames{0};
  std::atomic<uint64_t> second_bytes{0};
  std::atomic<uint32_t> stations{0};
  std::atomic<uint32_t> seconds{0};
  std::atomic<int> mode{kMeterNoMode};
  std::atomic<bool> running{false};
};

Record record;
// The driver's counters when the meter last read them (foreground only), for
// the errors and lost frames of an analysis measurement.
HostDriverStatistics driver_reading{};
bool driver_readable = false;

constexpr auto kOrdered = std::memory_order_seq_cst;
constexpr auto kWhole = std::memory_order_relaxed;  // the receiver's counters

void BeginChange() { record.version.store(record.version.load(kOrdered) + 1, kOrdered); }

void EndChange() { record.version.store(record.version.load(kOrdered) + 1, kOrdered); }

void AddTo(std::atomic<uint64_t>& counter, uint64_t amount) {
  counter.store(counter.load(kOrdered) + amount, kOrdered);
}

// The receiver's counter as it stands now; false when the tally follows none.
bool ReadLive(const Tally& tally, uint64_t& now) {
  if (const Counter32* live = tally.live.load(kOrdered)) {
    now = live->load(kWhole);
    return true;
  }
  if (const Counter64* live = tally.live_wide.load(kOrdered)) {
    now = live->load(kWhole);
    return true;
  }
  return false;
}

// The growth of the followed counter from `taken` to `now`, modulo its width.
uint64_t Growth(const Tally& tally, uint64_t now, uint64_t taken) {
  if (tally.live.load(kOrdered) != nullptr) return static_cast<uint32_t>(now - taken);
  return now - taken;
}

// Takes a tally's growth into its base.
void TakeIn(Tally& tally) {
  uint64_t now = 0;
  if (!ReadLive(tally, now)) return;
  AddTo(tally.base, Growth(tally, now, tally.taken.load(kOrdered)));
  tally.taken.store(now, kOrdered);
}

void Detach(Tally& tally) {
  tally.live.store(nullptr, kOrdered);
  tally.live_wide.store(nullptr, kOrdered);
}

void Attach(Tally& tally, const Counter32* live) {
  Detach(tally);
  tally.live.store(live, kOrdered);
  if (live != nullptr) tally.taken.store(live->load(kWhole), kOrdered);
}

void Attach(Tally& tally, const Counter64* live) {
  Detach(tally);
  tally.live_wide.store(live, kOrdered);
  if (live != nullptr) tally.taken.store(live->load(kWhole), kOrdered);
}

// The driver's errors and lost frames since the last reading (analysis).
void TakeInDriverCounters() {
  if (!driver_readable) return;
  HostDriverStatistics now{};
  if (ReadHostDriverCounters(now) != 0) return;
  AddTo(record.errors, static_cast<uint32_t>(now.errors_in - driver_reading.errors_in));
  AddTo(record.lost, static_cast<uint32_t>(now.packets_lost - driver_reading.packets_lost));
  driver_reading = now;
}

void StartMeasurement(MeterMode mode) {
  record.mode.store(mode, kOrdered);
  record.running.store(true, kOrdered);
  record.seconds.store(0, kOrdered);
  record.second_frames.store(0, kOrdered);
  record.second_bytes.store(0, kOrdered);
}

void StepSeconds(uint32_t frames, uint64_t bytes, uint32_t count) {
  record.second_frames.store(frames, kOrdered);
  record.second_bytes.store(bytes, kOrdered);
  record.seconds.store(record.seconds.load(kOrdered) + count, kOrdered);
}

}  // namespace

void MeterMonitorStart() {
  BeginChange();
  for (Tally& tally : record.tallies) Detach(tally);
  driver_readable = false;
  StartMeasurement(kMeterMonitor);
  EndChange();
}

void MeterMonitorSecond(uint32_t frames, uint32_t bytes, uint32_t errors) {
  BeginChange();
  AddTo(record.tallies[kFramesTally].base, frames);
  AddTo(record.tallies[kBytesTally].base, bytes);
  AddTo(record.errors, errors);
  StepSeconds(frames, bytes, 1);
  EndChange();
}

void MeterAnalysisStart(const Counter32* frames, const Counter64* bytes, const Counter32* protocol,
                        const Counter32* size) {
  BeginChange();
  Attach(record.tallies[kFramesTally], frames);
  Attach(record.tallies[kBytesTally], bytes);
  for (int i = 0; i < kMeterProtocolCount; ++i) {
    Attach(record.tallies[kProtocolTally + i], protocol + i);
  }
  for (int i = 0; i < kMeterSizeCount; ++i) Attach(record.tallies[kSizeTally + i], size + i);
  driver_readable = ReadHostDriverCounters(driver_reading) == 0;
  record.stations.store(0, kOrdered);
  StartMeasurement(kMeterAnalysis);
  EndChange();
}

void MeterAnalysisSecond(uint32_t frames, uint64_t bytes, uint32_t stations) {
  BeginChange();
  for (Tally& tally : record.tallies) TakeIn(tally);
  TakeInDriverCounters();
  record.stations.store(stations, kOrdered);
  StepSeconds(frames, bytes, 1);
  EndChange();
}

void MeterMonitorQuietSeconds(uint32_t count) {
  BeginChange();
  StepSeconds(0, 0, count);
  EndChange();
}

// The receiver's counters still grow by whatever a scrape would see, so they
// are taken in as a single step takes them.
void MeterAnalysisQuietSeconds(uint32_t count, uint32_t stations) {
  BeginChange();
  for (Tally& tally : record.tallies) TakeIn(tally);
  TakeInDriverCounters();
  record.stations.store(stations, kOrdered);
  StepSeconds(0, 0, count);
  EndChange();
}

void MeterMeasurementEnd() {
  BeginChange();
  for (Tally& tally : record.tallies) {
    TakeIn(tally);
    Detach(tally);
  }
  TakeInDriverCounters();
  driver_readable = false;
  record.running.store(false, kOrdered);
  EndChange();
}

void ReadMeter(MeterReading& r) {
  for (;;) {
    uint32_t before = record.version.load(kOrdered);
    if ((before & 1) != 0) {
      std::this_thread::yield();
      continue;
    }
    uint64_t values[kTallyCount];
    for (int i = 0; i < kTallyCount; ++i) {
      const Tally& tally = record.tallies[i];
      values[i] = tally.base.load(kOrdered);
      uint64_t now = 0;
      if (ReadLive(tally, now)) values[i] += Growth(tally, now, tally.taken.load(kOrdered));
    }
    r.frames = values[kFramesTally];
    r.bytes = values[kBytesTally];
    for (int i = 0; i < kMeterProtocolCount; ++i) r.protocol[i] = values[kProtocolTally + i];
    for (int i = 0; i < kMeterSizeCount; ++i) r.size[i] = values[kSizeTally + i];
    r.errors = record.errors.load(kOrdered);
    r.lost = record.lost.load(kOrdered);
    r.second_frames = record.second_frames.load(kOrdered);
    r.second_bytes = record.second_bytes.load(kOrdered);
    r.stations = record.stations.load(kOrdered);
    r.seconds = record.seconds.load(kOrdered);
    r.mode = static_cast<MeterMode>(record.mode.load(kOrdered));
    r.running = record.running.load(kOrdered);
    if (record.version.load(kOrdered) == before) return;
  }
}

// The link the screens take the utilisation against (--link-speed).
double MeterLinkBitsPerSecond() { return static_cast<double>(LinkBitsPerSecond()); }

void ResetMeter() {
  BeginChange();
  for (Tally& tally : record.tallies) {
    tally.base.store(0, kOrdered);
    tally.taken.store(0, kOrdered);
    Detach(tally);
  }
  record.errors.store(0, kOrdered);
  record.lost.store(0, kOrdered);
  record.stations.store(0, kOrdered);
  record.seconds.store(0, kOrdered);
  record.second_frames.store(0, kOrdered);
  record.second_bytes.store(0, kOrdered);
  record.mode.store(kMeterNoMode, kOrdered);
  record.running.store(false, kOrdered);
  driver_readable = false;
  EndChange();
}
