// PC speaker and millisecond delay.
#pragma once
#include <cstdint>

void SpeakerOn(unsigned hz);
void SpeakerOff();
void DelayMs(unsigned ms);
