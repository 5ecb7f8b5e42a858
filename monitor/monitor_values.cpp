// The value cells of the monitor screen. Each format has a fixed width, so a
// new value covers the old one.
#include "monitor/monitor_values.h"

#include "platform/video/console.h"
#include "screen/decimal_text.h"
#include "screen/shown_figures.h"

namespace {
// The figures shown in the value cells (see screen/shown_figures.h), by row.
ShownFigure shown_idle, shown_by_row[kTextRows + 1];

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
  if (FigureShown(shown_idle, passes)) return;
  char text[64];
  WriteAt(kIdleColumn, kIdleRow, text, PutText(PutDecimal(text, passes, 7), " "));
}

void ShowMonitorCount(int row, uint32_t count) {
  if (row >= 1 && row <= kTextRows && FigureShown(shown_by_row[row], count)) return;
  char text[64];
  WriteAt(kValueColumn, row, text, PutText(PutDecimal(text, count, 9), " "));
}

void ShowMonitorUtilisation(int row, uint32_t utilisation) {
  if (row >= 1 && row <= kTextRows && FigureShown(shown_by_row[row], utilisation)) return;
  char text[64];
  WriteAt(kValueColumn, row, text, PutTenths(text, utilisation));
}

void ShowMonitorKilobytes(uint32_t bytes) {
  if (FigureShown(shown_by_row[kKilobytesRow], bytes >> 10)) return;
  char text[64];
  WriteAt(kValueColumn, kKilobytesRow, text, PutText(PutDecimal(text, bytes >> 10, 9), "k"));
}
