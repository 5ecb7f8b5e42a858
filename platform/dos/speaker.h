// PC speaker and millisecond delay.
#pragma once
#include <cstdint>

void SpeakerOn(unsigned hz);
void SpeakerOff();
// Waits ms milliseconds, keeping the display serviced meanwhile.
void DelayMs(unsigned ms);

// Host side: ends a tone still sounding and closes the audio device.
void CloseSpeaker();
// Host side: where tones are heard, told by the display as it opens and
// closes. Not `audible` (no display, or the headless one): nowhere. Else
// through `bell` where the display has one of its own, called as a tone
// starts with ms 0 (the length is not known yet), or else the host's audio.
void SetSpeakerOutput(bool audible, void (*bell)(unsigned hz, unsigned ms));
// Host side: delays take no wall time (a headless lockstep replay, where they
// would only pace a person who neither watches nor listens). Tones are logged
// with the lengths the system gave them, as before.
void SetDelaysTakeNoTime(bool no_time);
