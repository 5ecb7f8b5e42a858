// The DOS date and time: the host's real time, optionally shifted to a start
// given on the command line, or held at a replay's own timestamps.
#include "platform/dos/wall_clock.h"

#include <atomic>
#include <chrono>

namespace {
std::atomic<int64_t> offset_us{0};  // added to real time
std::atomic<bool> exact{false};
std::atomic<int64_t> exact_us{0};

int64_t RealMicroseconds() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

void SetWallClockStart(int64_t epoch_seconds) {
  offset_us.store(epoch_seconds * 1000000 - RealMicroseconds());
}

void SetWallClockExact(int64_t epoch_microseconds) {
  exact_us.store(epoch_microseconds);
  exact.store(true);
}

int64_t WallClockMicroseconds() {
  if (exact.load()) return exact_us.load();
  return RealMicroseconds() + offset_us.load();
}
