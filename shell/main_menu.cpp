// The main menu's loop: one keyboard byte per pass.
#include "shell/main_menu.h"

#include <cstdint>

#include "analysis/analysis_mode.h"
#include "files/vendor_table.h"
#include "monitor/monitor_mode.h"
#include "pktdrv/packet_driver.h"
#include "platform/dos/dos.h"
#include "screen/beep.h"
#include "screen/catalogue.h"
#include "screen/graphics.h"
#include "screen/keys.h"
#include "shell/driver_panels.h"

void RunExitSequence() {
  release_type();
  Beep(3);
  FreeVendorTable();
  CloseGraphics();
  ExitProgram(0);
}

void RunMainMenu() {
  for (;;) {
    DrawKeyBar(kMainMenuKeys);
    DrawDriverInfo(1);
    // A function key's leading 0 matches nothing and is dropped here.
    for (;;) {
      // Bytes are compared as they come: ';', '<' and 'B' act as F1, F2, F8.
      const uint8_t key = PollKey();
      if (key == kKeyF1) {
        Beep(1);
        DrawDriverInfo(0);
        RunMonitorMode();
        break;
      }
      if (key == kKeyF2) {
        Beep(1);
        DrawDriverInfo(0);
        RunAnalysisMode();
        break;
      }
      if (key == kKeyF8) RunExitSequence();
    }
  }
}
