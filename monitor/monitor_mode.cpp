// The monitor mode menu: start a measurement, save it, go back.
#include "monitor/monitor_mode.h"

#include <cstdint>

#include "accounting/monitor_series.h"
#include "files/monitor_data_file.h"
#include "monitor/monitor_measurement.h"
#include "monitor/monitor_screen.h"
#include "screen/beep.h"
#include "screen/catalogue.h"
#include "screen/key_bar.h"
#include "screen/keys.h"
#include "screen/message_box.h"

// Drives the monitor menu one key at a time. The series blocks are allocated before anything is
// drawn, so a failed allocation shows just a message, and F8 erases the panels before freeing the
// blocks.
void RunMonitorMode() {
  if (AllocMonitorSeries() != 0) {
    ShowMessage("", "  メモリ不足です", "");
    return;
  }
  DrawKeyBar(kMonitorIdleKeys);
  DrawMonitorScreen(1);
  for (;;) {
    switch (PollKey()) {
      case kKeyF1:
        Beep(1);
        // Cleared before a run rather than after it, which leaves the finished run's series for
        // F5.
        ClearMonitorSeries();
        RunMonitorMeasurement();
        DrawKeyBar(kMonitorIdleKeys);
        break;
      case kKeyF5:
        Beep(1);
        SaveMonitorData();
        break;
      case kKeyF8:
        Beep(1);
        DrawMonitorScreen(0);
        FreeMonitorSeries();
        return;
      default:
        break;
    }
  }
}
