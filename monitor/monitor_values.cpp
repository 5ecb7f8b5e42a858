// The value cells of the monitor screen. Each format has a fixed width, so a
// new value covers the old one.
#include "monitor/monitor_values.h"

#include "platform/video/console.h"
#include "screen/decimal_text.h"

namespace {
void WriteAt(int column, int row, const char* text, const char* end) {
  ConsoleGotoXY(column, row);
  ConsoleWrite(text, static_cast<size_t>(end - text));
}
}  // namespace

void ShowMonitorStartTime(const DosTime& time) {
  char text[64];
  WriteAt(kStartTimeColumn, kStartTimeRow, text,
          PutClockTime(text, time.hour, time.minute, time.second));
}

void ShowMonitorElapsed(uint32_t seconds) {
  char text[64];
  WriteAt(kElapsedColumn, kElapsedRow, text, PutElapsedTime(text, seconds));
}

void ShowMonitorIdlePasses(uint32_t passes) {
  char text[64];
  WriteAt(kIdleColumn, kIdleRow, text, PutText(PutDecimal(text, passes, 7), " "));
}

void ShowMonitorCount(int row, uint32_t count) {
  char text[64];
  WriteAt(kValueColumn, row, text, PutText(PutDecimal(text, count, 9), " "));
}

void ShowMonitorUtilisation(int row, uint32_t utilisation) {
  char text[64];
  WriteAt(kValueColumn, row, text, PutTenths(text, utilisation));
}

void ShowMonitorKilobytes(uint32_t bytes) {
  char text[64];
  WriteAt(kValueColumn, kKilobytesRow, text, PutText(PutDecimal(text, bytes >> 10, 9), "k"));
}
