// The value cells of the monitor screen, written as console text.
#pragma once
#include <cstdint>

#include "platform/dos/dos.h"

// Cells of the values (column, row).
constexpr int kStartTimeColumn = 70, kStartTimeRow = 4;
constexpr int kElapsedColumn = 70, kElapsedRow = 5;
constexpr int kIdleColumn = 70, kIdleRow = 6;
constexpr int kValueColumn = 68;
constexpr int kFramesRow = 10, kPeakFramesRow = 11, kTotalFramesRow = 12;
constexpr int kUtilisationRow = 15, kPeakUtilisationRow = 16, kKilobytesRow = 17;
constexpr int kErrorsRow = 20, kPeakErrorsRow = 21, kTotalErrorsRow = 22;

void ShowMonitorStartTime(const DosTime& time);
// Elapsed seconds as hours, minutes and seconds.
void ShowMonitorElapsed(uint32_t seconds);
void ShowMonitorIdlePasses(uint32_t passes);
// A count of frames or errors in the value column.
void ShowMonitorCount(int row, uint32_t count);
// A utilisation in tenths of a per cent, with one decimal.
void ShowMonitorUtilisation(int row, uint32_t utilisation);
// Bytes in units of 1024.
void ShowMonitorKilobytes(uint32_t bytes);
