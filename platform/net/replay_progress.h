// A progress line for a long replay that nobody watches (--display none):
// frames and capture time played, the share of the file read, the rate. It
// is kept on one line of standard error, redrawn a few times a second, and
// only when standard error is a terminal.
#pragma once
#include <cstdint>

// At the start of a replay: shows progress from now on when `wanted` and
// standard error is a terminal; otherwise every call below does nothing.
void StartReplayProgress(bool wanted);
// Cheap when called often: redraws at most four times a second.
void NoteReplayProgress(uint64_t frames, int64_t capture_ns, uint64_t offset, uint64_t size);
// Takes the line away (before another line goes to standard error, and at the
// end of the replay). It comes back at the next redraw, if still shown.
void ClearReplayProgress();
// Ends the progress for good, the line taken away.
void StopReplayProgress();
