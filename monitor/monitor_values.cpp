// The value cells of the monitor screen. Each format has a fixed width, so a
// new value covers the old one.
#include "monitor/monitor_values.h"

#include "platform/video/console.h"

namespace {
// The counters are unsigned 32 bits and printed unsigned, so a total past
// 2^31 frames does not show as a negative number.
unsigned long AsLong(uint32_t value) { return value; }
}  // namespace

void ShowMonitorStartTime(const DosTime& time) {
  ConsoleGotoXY(kStartTimeColumn, kStartTimeRow);
  ConsolePrintf("%02u:%02u:%02u", unsigned(time.hour), unsigned(time.minute),
                unsigned(time.second));
}

void ShowMonitorElapsed(uint32_t seconds) {
  ConsoleGotoXY(kElapsedColumn, kElapsedRow);
  ConsolePrintf("%2lu:%2lu:%02lu ", AsLong(seconds / 3600), AsLong(seconds % 3600 / 60),
                AsLong(seconds % 60));
}

void ShowMonitorIdlePasses(uint32_t passes) {
  ConsoleGotoXY(kIdleColumn, kIdleRow);
  ConsolePrintf("%7lu ", AsLong(passes));
}

void ShowMonitorCount(int row, uint32_t count) {
  ConsoleGotoXY(kValueColumn, row);
  ConsolePrintf("%9lu ", AsLong(count));
}

void ShowMonitorUtilisation(int row, uint32_t utilisation) {
  ConsoleGotoXY(kValueColumn, row);
  ConsolePrintf("%7lu.%1lu ", AsLong(utilisation / 10), AsLong(utilisation % 10));
}

void ShowMonitorKilobytes(uint32_t bytes) {
  ConsoleGotoXY(kValueColumn, kKilobytesRow);
  ConsolePrintf("%9luk", AsLong(bytes >> 10));
}
