// The replay's progress line on standard error.
#include "platform/net/replay_progress.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRedrawEvery = std::chrono::milliseconds(250);

bool shown = false;  // progress wanted and standard error a terminal
bool drawn = false;  // the line is on the terminal now
Clock::time_point started;
Clock::time_point next_redraw;

}  // namespace

void StartReplayProgress(bool wanted) {
  // Takes away a line left by an earlier replay while `drawn` still tells of it.
  StopReplayProgress();
  shown = wanted && isatty(STDERR_FILENO) == 1;
  started = Clock::now();
  next_redraw = started;  // the first note draws
}

void NoteReplayProgress(uint64_t frames, int64_t capture_ns, uint64_t offset, uint64_t size) {
  if (!shown) return;
  Clock::time_point now = Clock::now();
  if (now < next_redraw) return;
  // Counted from now rather than from the missed deadline, so a long pause isn't followed by a run
  // of catch-up redraws.
  next_redraw = now + kRedrawEvery;
  double wall = std::chrono::duration<double>(now - started).count();
  int64_t seconds = capture_ns > 0 ? capture_ns / 1000000000 : 0;
  long long days = static_cast<long long>(seconds / 86400);
  // 90061 seconds come out as 1 day, 1 hour, 1 minute and 1 second: "1d 01:01:01".
  int hours = static_cast<int>(seconds / 3600 % 24);
  int minutes = static_cast<int>(seconds / 60 % 60);
  int secs = static_cast<int>(seconds % 60);
  char played[48];
  if (days > 0) {
    std::snprintf(played, sizeof played, "%lldd %02d:%02d:%02d", days, hours, minutes, secs);
  } else {
    std::snprintf(played, sizeof played, "%d:%02d:%02d", hours, minutes, secs);
  }
  char share[16] = "";
  // With a size of 0 the share stays empty, which also avoids dividing by zero; offset 50 of 200
  // gives 25 %.
  if (size > 0) {
    std::snprintf(share, sizeof share, ", %3u %%",
                  static_cast<unsigned>(offset >= size ? 100 : offset * 100 / size));
  }
  // The return goes back over the old line and the escape erases what a longer one left; without a
  // newline the next redraw lands on the same row.
  std::fprintf(stderr, "\rtorma: replaying: %llu frames, %s of capture%s, %.0f frames/s\x1b[K",
               static_cast<unsigned long long>(frames), played, share,
               wall > 0 ? static_cast<double>(frames) / wall : 0.0);
  std::fflush(stderr);
  drawn = true;
}

// Leaves `shown` and the redraw time alone, which is what lets a later note draw the line again.
void ClearReplayProgress() {
  if (!drawn) return;
  std::fputs("\r\x1b[K", stderr);
  std::fflush(stderr);
  drawn = false;
}

void StopReplayProgress() {
  // Clearing goes by `drawn`, so it works whatever `shown` holds.
  ClearReplayProgress();
  shown = false;
}
