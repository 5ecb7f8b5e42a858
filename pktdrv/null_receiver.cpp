// The receiver that refuses every frame.
#include "pktdrv/packet_driver.h"

void NullReceiver(Regs& regs) {
  if (regs.ax == 0) {
    // First call: ES:DI = 0:0 tells the driver to drop the frame.
    regs.es_di = nullptr;
    regs.di = 0;
  }
  // Second call: never comes, nothing to do.
}
