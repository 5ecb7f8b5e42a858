// The monitor measurement's record of every second, for the monitor data
// file: frames, utilisation and errors, 32 bits each (a second of a fast link
// holds far more than 65,535 frames), in three blocks of 32767 elements, and
// the start date and time.
#pragma once
#include <cstdint>

#include "platform/dos/dos.h"

constexpr uint32_t kMonitorSeriesLength = 32767;
constexpr uint32_t kMonitorSeriesBlockSize = kMonitorSeriesLength * sizeof(uint32_t);

struct MonitorSeries {
  uint32_t* frames;       // element i: second i + 1, oldest first
  uint32_t* utilisation;  // tenths of a per cent
  uint32_t* errors;
  uint32_t count;  // seconds offered since the last clear; full from 32767 on
  // In the order and widths of the DOS get-date and get-time records.
  uint16_t start_year;
  uint8_t start_day;
  uint8_t start_month;
  uint8_t start_minute;
  uint8_t start_hour;
  uint8_t start_hundredths;
  uint8_t start_second;
  uint32_t measurement;  // one more at each start: which measurement the series holds
};

// The three blocks, frames first; on a failure the blocks already had are
// given back and -1 returned. On success the count is 0.
int AllocMonitorSeries();
void FreeMonitorSeries();
// Count 0; contents and start fields stay.
void ClearMonitorSeries();
void SetMonitorStart(const DosDate& date, const DosTime& time);
// Stores each figure whole at element count while count < 32767; the count
// grows in every case.
void StoreMonitorSample(uint32_t frames, uint32_t utilisation, uint32_t errors);
// What `count` calls of StoreMonitorSample(0, 0, 0) store.
void StoreEmptyMonitorSamples(uint32_t count);

const MonitorSeries& GetMonitorSeries();
