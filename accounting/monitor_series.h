// The monitor measurement's record of every second, for the monitor data
// file: frames, utilisation and errors, 16 bits each, in three blocks of
// 65535 bytes (32767 elements used), and the start date and time.
#pragma once
#include <cstdint>

#include "platform/dos/dos.h"

constexpr uint32_t kMonitorSeriesLength = 32767;
constexpr uint32_t kMonitorSeriesBlockSize = 65535;

struct MonitorSeries {
  uint16_t* frames;       // element i: second i + 1, oldest first
  uint16_t* utilisation;  // tenths of a per cent
  uint16_t* errors;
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
// Stores the low 16 bits of each figure at element count while count <
// 32767; the count grows in every case.
void StoreMonitorSample(uint32_t frames, uint32_t utilisation, uint32_t errors);

const MonitorSeries& GetMonitorSeries();
