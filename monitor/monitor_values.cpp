// The value cells of the monitor screen. Each format has a fixed width, so a
// new value covers the old one.
#include "monitor/monitor_values.h"

#include "platform/console.h"

namespace {
// The counters are 32 bits wide and printed as the signed long they are held
// in.
long AsLong(uint32_t value) { return long(int32_t(value)); }
}  // namespace

void ShowMonitorStartTime(const DosTime& time) {
  ConsoleGotoXY(kStartTimeColumn, kStartTimeRow);
  ConsolePrintf("%02u:%02u:%02u", unsigned(time.hour), unsigned(time.minute),
                unsigned(time.second));
}

void ShowMonitorElapsed(uint32_t seconds) {
  ConsoleGotoXY(kElapsedColumn, kElapsedRow);
  ConsolePrintf("%2ld:%2ld:%02ld ", AsLong(seconds / 3600), AsLong(seconds % 3600 / 60),
                AsLong(seconds % 60));
}

void ShowMonitorIdlePasses(uint32_t passes) {
  ConsoleGotoXY(kIdleColumn, kIdleRow);
  ConsolePrintf("%7ld ", AsLong(passes));
}

void ShowMonitorCount(int row, uint32_t count) {
  ConsoleGotoXY(kValueColumn, row);
  ConsolePrintf("%9ld ", AsLong(count));
}

void ShowMonitorUtilisation(int row, uint32_t utilisation) {
  ConsoleGotoXY(kValueColumn, row);
  ConsolePrintf("%7ld.%1ld ", AsLong(utilisation / 10), AsLong(utilisation % 10));
}

void ShowMonitorKilobytes(uint32_t bytes) {
  ConsoleGotoXY(kValueColumn, kKilobytesRow);
  ConsolePrintf("%9ldk", AsLong(bytes >> 10));
}
