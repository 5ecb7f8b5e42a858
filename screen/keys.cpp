// The keyboard poll that every screen's loop makes, one byte a pass.
#include "screen/keys.h"

#include "platform/dos/keyboard.h"

uint8_t PollKey() { return KeyWaiting() ? ReadKey() : kNoKey; }

void DrainKeys() {
  while (KeyWaiting()) ReadKey();
}
