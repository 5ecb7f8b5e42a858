// The monitor series; foreground only.
#include "accounting/monitor_series.h"

#include <cstring>

namespace {

// Holds a measurement's per-second figures in three blocks that share one index, count. The blocks
// are allocated and freed together, so a null test of frames stands for all three. The storing
// functions go on counting seconds when the blocks are full or absent, so count can exceed the
// number of elements held.
MonitorSeries series = {};

uint32_t* AllocSeriesBlock() { return static_cast<uint32_t*>(AllocBlock(kMonitorSeriesBlockSize)); }

}  // namespace

int AllocMonitorSeries() {
  if (series.frames != nullptr) FreeMonitorSeries();
  uint32_t* frames = AllocSeriesBlock();
  if (frames == nullptr) return -1;
  uint32_t* utilisation = AllocSeriesBlock();
  if (utilisation == nullptr) {
    FreeBlock(frames);
    return -1;
  }
  uint32_t* errors = AllocSeriesBlock();
  if (errors == nullptr) {
    FreeBlock(utilisation);
    FreeBlock(frames);
    return -1;
  }
  // Set only once all three blocks are had, so a failure above leaves all the pointers null and no
  // partial set.
  series.frames = frames;
  series.utilisation = utilisation;
  series.errors = errors;
  series.count = 0;
  return 0;
}

void FreeMonitorSeries() {
  FreeBlock(series.frames);
  FreeBlock(series.utilisation);
  FreeBlock(series.errors);
  series.frames = nullptr;
  series.utilisation = nullptr;
  series.errors = nullptr;
  series.count = 0;
}

void ClearMonitorSeries() { series.count = 0; }

void SetMonitorStart(const DosDate& date, const DosTime& time) {
  series.start_year = date.year;
  series.start_day = date.day;
  series.start_month = date.month;
  series.start_minute = time.minute;
  series.start_hour = time.hour;
  series.start_hundredths = time.hundredths;
  series.start_second = time.second;
  series.measurement += 1;
}

void StoreMonitorSample(uint32_t frames, uint32_t utilisation, uint32_t errors) {
  if (series.count < kMonitorSeriesLength && series.frames != nullptr) {
    series.frames[series.count] = frames;
    series.utilisation[series.count] = utilisation;
    series.errors[series.count] = errors;
  }
  series.count += 1;
}

void StoreEmptyMonitorSamples(uint32_t count) {
  if (series.count < kMonitorSeriesLength && series.frames != nullptr) {
    uint32_t room = kMonitorSeriesLength - series.count;
    // Clipped to the room left: at count 32760, a call for 10 seconds zeroes 7 elements (28 bytes)
    // in each block, and count still becomes 32770.
    size_t stored = (count < room ? count : room) * sizeof(uint32_t);
    std::memset(series.frames + series.count, 0, stored);
    std::memset(series.utilisation + series.count, 0, stored);
    std::memset(series.errors + series.count, 0, stored);
  }
  series.count += count;
}

const MonitorSeries& GetMonitorSeries() { return series; }
