// PC speaker and millisecond delay.
#pragma once
#include <cstdint>

void SpeakerOn(unsigned hz);
void SpeakerOff();
// Waits ms milliseconds, keeping the display serviced meanwhile.
void DelayMs(unsigned ms);

// Host side: ends a tone still sounding and closes the audio device.
void CloseSpeaker();
