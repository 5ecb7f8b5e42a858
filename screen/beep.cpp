// The beep through the PC speaker.
#include "screen/beep.h"

#include "platform/dos/speaker.h"

void Beep(int16_t n) {
  SpeakerOn(880);
  DelayMs(n > 0 ? unsigned(n) * 100u : 1u);
  SpeakerOff();
}
