// The main menu's loop: one keyboard byte per pass.
#include "shell/main_menu.h"

#include <cstdint>

#include "analysis/analysis_mode.h"
#include "files/vendor_table.h"
#include "monitor/monitor_mode.h"
#include "pktdrv/packet_driver.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "screen/beep.h"
#include "screen/catalogue.h"
#include "screen/graphics.h"
#include "shell/driver_panels.h"

namespace {
constexpr uint8_t kNoKey = 0xFF;
// Scan codes; the plain characters ';', '<' and 'B' compare equal.
constexpr uint8_t kF1 = 0x3B;
constexpr uint8_t kF2 = 0x3C;
constexpr uint8_t kF8 = 0x42;

uint8_t PollKey() { return KeyWaiting() ? ReadKey() : kNoKey; }
}  // namespace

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
      const uint8_t key = PollKey();
      if (key == kF1) {
        Beep(1);
        DrawDriverInfo(0);
        RunMonitorMode();
        break;
      }
      if (key == kF2) {
        Beep(1);
        DrawDriverInfo(0);
        RunAnalysisMode();
        break;
      }
      if (key == kF8) RunExitSequence();
    }
  }
}
