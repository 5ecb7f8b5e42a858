// The keyboard poll's idle wait, as the host and its devices set it up.
#pragma once
// std::chrono's clocks and durations; not <chrono>, whose printing of units
// can't be compiled for the PC's character set.
#include <thread>

// The longest idle wait; 0: none, for a host where everything the foreground
// waits for wakes it.
void SetLongestIdle(std::chrono::nanoseconds longest);
// The display's part of the idle wait, called on the foreground before it
// idles: the descriptor that turns readable when the display has events
// (-1: none), or kDisplayEventsWaiting when some wait already. nullptr: none.
constexpr int kDisplayEventsWaiting = -2;
void SetDisplayWatch(int (*watch)());
// Foreground only: the next poll comes by `deadline` at the latest, even with
// nothing to wake it (a frame to show later, a scripted wait). Holds for the
// next idle wait only.
void PollAgainBy(std::chrono::steady_clock::time_point deadline);
