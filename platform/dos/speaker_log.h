// The speaker's log of tones, for tests: every tone with its frequency and
// the milliseconds the machine delayed while it sounded. With the
// environment variable TORMA_SPEAKER_LOG naming a file, each tone is also
// appended there as a line "hz ms".
#pragma once
#include <vector>

struct ToneRecord {
  unsigned hz;
  unsigned ms;
};

const std::vector<ToneRecord>& SpeakerLog();
void ClearSpeakerLog();
