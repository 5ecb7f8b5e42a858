// The date and time that DOS reports.
#pragma once
#include <cstdint>

// Real time runs on from `epoch_seconds` (--clock).
void SetWallClockStart(int64_t epoch_seconds);
// Time stands at exactly this instant until set again (lockstep replay).
void SetWallClockExact(int64_t epoch_microseconds);
// Now, in microseconds since the epoch.
int64_t WallClockMicroseconds();
