// The monitor mode menu: start a measurement, save it, go back.
#include "monitor/monitor_mode.h"

#include <cstdint>

#include "accounting/monitor_series.h"
#include "files/monitor_data_file.h"
#include "monitor/monitor_measurement.h"
#include "monitor/monitor_screen.h"
#include "platform/keyboard.h"
#include "screen/beep.h"
#include "screen/catalogue.h"
#include "screen/key_bar.h"
#include "screen/message_box.h"

namespace {
constexpr uint8_t kKeyF1 = 0x3B;
constexpr uint8_t kKeyF5 = 0x3F;
constexpr uint8_t kKeyF8 = 0x42;
}  // namespace

void RunMonitorMode() {
  if (AllocMonitorSeries() != 0) {
    ShowMessage("", "  メモリ不足です", "");
    return;
  }
  DrawKeyBar(kMonitorIdleKeys);
  DrawMonitorScreen(1);
  for (;;) {
    if (!KeyWaiting()) continue;
    switch (ReadKey()) {
      case kKeyF1:
        Beep(1);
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
