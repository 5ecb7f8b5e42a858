// The paced file source: a capture replayed on the driver's thread, frame i
// due (its time stamp - the stamp of the frame play started at) / the speed
// factor after the start of play. After the last frame the wire stays idle.
#include <algorithm>
#include <chrono>

#include "platform/net/frame_delivery.h"
#include "platform/net/frame_source.h"
#include "platform/net/source_file.h"

namespace {

using Clock = std::chrono::steady_clock;

// Where the replay stands. "Afresh": play stopped since the run of play
// under way was anchored, and the next run starts at that frame.
enum class PacedState : uint8_t {
  kUnread,        // the current frame is handed on; the next record is still to be read
  kUnreadAfresh,  // the same, and the next frame starts a run of play
  kTimed,         // the current frame is read and waits for its time in the run under way
  kAfresh,        // the current frame is read and starts a run of play (it is due at once)
  kReady,         // the current frame is due: it goes at the next chance
  kEnded,         // played out
};

struct PacedFile {
  PacedState state = PacedState::kEnded;
  double speed = 1.0;
  int64_t anchor_stamp_ns = 0;  // the stamp of the frame the run of play started at
  Clock::time_point anchor_wall;
};

PacedFile paced;

int OpenPaced(const std::string& path, SourceIdentity& identity, std::string& error) {
  paced = PacedFile{};
  int got = OpenReplay(path, identity, error);
  if (got < 0) return -1;
  paced.state = got == 1 ? PacedState::kAfresh : PacedState::kEnded;
  double speed = CurrentSourceOptions().speed_factor;
  paced.speed = speed > 0 ? speed : 1.0;
  return 0;
}

void ClosePaced() {
  CloseReplay();
  paced = PacedFile{};
}

void ApplyPacedMode(int mode) {
  // Every start of play counts the capture's time afresh from the next frame,
  // also from one that was due when play stopped.
  if (mode == 6) return;
  switch (paced.state) {
    case PacedState::kUnread:
      paced.state = PacedState::kUnreadAfresh;
      break;
    case PacedState::kTimed:
    case PacedState::kReady:
      paced.state = PacedState::kAfresh;
      break;
    default:
      break;
  }
}

FrameReady ReadyPacedFrame(SourceFrame& frame, bool may_wait) {
  if (paced.state == PacedState::kEnded) return FrameReady::kNoMore;
  if (paced.state == PacedState::kUnread || paced.state == PacedState::kUnreadAfresh) {
    if (!ReadNextFrame()) {
      paced.state = PacedState::kEnded;
      EndReplay();
      return FrameReady::kNoMore;
    }
    paced.state = paced.state == PacedState::kUnread ? PacedState::kTimed : PacedState::kAfresh;
  }
  if (paced.state != PacedState::kReady) {
    if (paced.state == PacedState::kAfresh) {
      paced.anchor_stamp_ns = replay.stamp_ns;
      paced.anchor_wall = Clock::now();
      paced.state = PacedState::kTimed;
    }
    auto offset = std::chrono::nanoseconds(static_cast<int64_t>(
        static_cast<double>(std::max<int64_t>(0, replay.stamp_ns - paced.anchor_stamp_ns)) /
        paced.speed));
    if (!DriverWaitUntil(paced.anchor_wall + offset, may_wait)) return FrameReady::kNotYet;
    paced.state = PacedState::kReady;
  }
  frame = replay.current;
  return FrameReady::kReady;
}

// Moves past the frame just handed on (due, unless play stopped since).
void ConsumePacedFrame() {
  replay.last_stamp_ns = replay.stamp_ns;
  paced.state = paced.state == PacedState::kReady ? PacedState::kUnread : PacedState::kUnreadAfresh;
}

SourcePlay PlayPaced(int count, bool may_wait) {
  return PlayReadyFrames<DeliveryKind{6, true, false}>(count, may_wait, ReadyPacedFrame,
                                                       ConsumePacedFrame);
}

}  // namespace

const FrameSourceOps kPacedFileSource = {
    .prefix = "file:",
    .play_mode = 6,
    .open = OpenPaced,
    .close = ClosePaced,
    .apply_mode = ApplyPacedMode,
    .play = PlayPaced,
    .read_statistics = nullptr,
    .played_out = ReplayPlayedOut,
};
